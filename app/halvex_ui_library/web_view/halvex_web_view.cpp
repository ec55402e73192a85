#include "halvex_ui_library/web_view/halvex_web_view.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/assets/assets_directory.h"

namespace halvex::ui_library {

std::optional<QString> loadAsset(const QString& assetPath) {
  QFile file(QString::fromStdString((assetsDirectory() / assetPath.toStdString()).string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

HalvexWebView::HalvexWebView(const Theme& theme, QString assetPath, std::function<void(const QUrl&)> onTapUrl,
                             QWidget* parent)
    : QWidget(parent), browser_(new QTextBrowser(this)) {
  browser_->setObjectName("htmlText");
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setFrameShape(QFrame::NoFrame);
  // Only what the document carries: nothing is fetched for images or style sheets.
  browser_->setSearchPaths({});
  const TextStyle base = theme.extension<WebViewTheme>().textStyle;
  browser_->document()->setDefaultFont(base.font());
  browser_->document()->setDefaultStyleSheet(QStringLiteral(".title { font-size: 16px; font-weight: 700; }"));
  QPalette p = browser_->palette();
  p.setColor(QPalette::Text, base.resolvedColor());
  p.setColor(QPalette::Base, Qt::transparent);
  browser_->setPalette(p);
  connect(browser_, &QTextBrowser::anchorClicked, this, [onTapUrl = std::move(onTapUrl)](const QUrl& url) {
    if (onTapUrl) onTapUrl(url);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  // Loaded after the view is made; a view gone by then drops the text.
  QPointer<HalvexWebView> self(this);
  QTimer::singleShot(0, this, [self, assetPath] {
    const auto text = loadAsset(assetPath);
    if (self && text) self->setHtml(*text);
  });
}

void HalvexWebView::setHtml(const QString& html) {
  html_ = html;
  loaded_ = true;
  browser_->setHtml(html);
}

}  // namespace halvex::ui_library
