/*
 * Shows an HTML asset as text in a QTextBrowser, with a turning ring above it until the read has
 * ended. The constructor builds both child widgets and starts a detached coroutine, which awaits
 * loadAsset(), passes the text to setHtml() and then hides the ring through loadEnded(). The
 * coroutine holds the view only through a QPointer, so the view may be destroyed while a load is
 * pending. Views share the texts through one static cache, keyed by full path and used without a
 * lock.
 */
#include "halvex_ui_library/web_view/halvex_web_view.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shared/assets/assets_directory.h"
#include "shared/async/completer.h"
#include "shared/async/post.h"
#include "shared/async/tasks.h"

namespace halvex::ui_library {

namespace {

constexpr int kBusySide = 36;

// The round busy indicator of the platform: an arc, 4 wide, turning.
class BusyIndicator : public QWidget {
public:
  BusyIndicator(QColor color, QWidget* parent) : QWidget(parent), color_(color), turn_(new QVariantAnimation(this)) {
    setObjectName("htmlBusyIndicator");
    setFixedSize(kBusySide, kBusySide);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

protected:
  // The animation runs only while the ring is shown, so a hidden one asks for no repaints.
  void showEvent(QShowEvent*) override { turn_->start(); }
  void hideEvent(QHideEvent*) override { turn_->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 4, Qt::SolidLine, Qt::RoundCap));
    // The inset of 2 is half the pen width and keeps the stroke inside the widget: a side of 36
    // leaves a ring of 32.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so
    // the minus sign turns the arc clockwise. At value 90 the start is -1440, and the added 1440
    // makes it 0: the arc begins at three o'clock and runs 270 degrees clockwise.
    const int start = static_cast<int>(-turn_->currentValue().toDouble() * 16);
    painter.drawArc(ring, start + 90 * 16, -270 * 16);
  }

private:
  QColor color_;
  QVariantAnimation* turn_;
};

// The asset bundle's cache: delivered assets do not change while the program runs.
QHash<QString, QString>& assetCache() {
  static QHash<QString, QString> cache;
  return cache;
}

}  // namespace

AssetLoadFailure::AssetLoadFailure(const QString& path)
    : std::runtime_error("Unable to load asset: \"" + path.toStdString() + "\"") {}

QCoro::Task<QString> loadAsset(QString assetPath) {
  const QString path = QString::fromStdString((assetsDirectory() / assetPath.toStdString()).string());
  // Awaited before the cache lookup, so a cached asset takes the same asynchronous path as one
  // read from disk.
  Completer<void> nextTurn;
  postToCurrentThread([nextTurn]() mutable { nextTurn.complete(); });
  co_await nextTurn.future();
  if (const auto cached = assetCache().constFind(path); cached != assetCache().cend()) co_return *cached;
  QFile file(path);
  // Thrown before the insert, so a failure is not cached and the next load tries the file again.
  if (!file.open(QIODevice::ReadOnly)) throw AssetLoadFailure(assetPath);
  const QString text = QString::fromUtf8(file.readAll());
  assetCache().insert(path, text);
  co_return text;
}

HalvexWebView::HalvexWebView(const Theme& theme, QString assetPath, std::function<void(const QUrl&)> onTapUrl,
                             QWidget* parent)
    : QWidget(parent), browser_(new QTextBrowser(this)), busy_(new BusyIndicator(theme.colorScheme.primary, this)) {
  browser_->setObjectName("htmlText");
  // A click then only emits anchorClicked, and the browser stays on the loaded document.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setFrameShape(QFrame::NoFrame);
  // Only what the document carries: nothing is fetched for images or style sheets.
  browser_->setSearchPaths({});
  const TextStyle base = theme.extension<WebViewTheme>().textStyle;
  browser_->document()->setDefaultFont(base.font());
  // Must be set before setHtml(), because a default style sheet does not restyle text already in
  // the document.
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
  // The ring is outside the layout and overlaps the browser, so it has to be on top.
  busy_->raise();
  // Loaded after the view is made; a view gone by then drops the text.
  // A failed load leaves the view empty and goes on to the program's error handling.
  fireAndForget([](QPointer<HalvexWebView> self, QString path) -> QCoro::Task<void> {
    // The view and the path are parameters because those live in the coroutine's frame; captures
    // would go with the temporary lambda while the load is still suspended.
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
      text = co_await loadAsset(std::move(path));
    } catch (...) {
      failure = std::current_exception();
    }
    if (self) {
      if (text) self->setHtml(*text);
      self->loadEnded();
    }
    // Rethrown only after loadEnded(), so the ring also disappears when the load fails.
    if (failure) std::rethrow_exception(failure);
  }(QPointer<HalvexWebView>(this), std::move(assetPath)));
}

void HalvexWebView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Centred by hand since no layout places the ring: a width of 400 gives x = (400 - 36) / 2 =
  // 182.
  busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
}

void HalvexWebView::setHtml(const QString& html) {
  html_ = html;
  // Set only here, so isLoaded() stays false after a failed load although the ring is gone.
  loaded_ = true;
  browser_->setHtml(html);
}

void HalvexWebView::loadEnded() { busy_->hide(); }

}  // namespace halvex::ui_library
