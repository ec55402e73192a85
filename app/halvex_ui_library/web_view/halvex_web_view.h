#pragma once
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// Shows a delivered HTML asset as native text: no scripts, nothing loaded from a network; links go
// to the owner. The asset is read after the view is made; until then the view is empty and a
// busy indicator turns in its centre.
class HalvexWebView : public QWidget {
  Q_OBJECT
public:
  HalvexWebView(const Theme& theme, QString assetPath, std::function<void(const QUrl&)> onTapUrl,
                QWidget* parent = nullptr);
  QString html() const { return html_; }
  QTextBrowser* browser() const { return browser_; }
  bool isLoaded() const { return loaded_; }
  QWidget* busyIndicator() const { return busy_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void setHtml(const QString& html);
  void loadEnded();

  QTextBrowser* browser_;
  QWidget* busy_;
  QString html_;
  bool loaded_ = false;
};

// A delivered asset that is missing or cannot be read.
class AssetLoadFailure : public std::runtime_error {
public:
  explicit AssetLoadFailure(const QString& path);
};

// Reads a delivered asset as text (relative to the assets folder), resuming on a later turn of the
// event loop; AssetLoadFailure when it is missing or unreadable. Each asset is read once: later
// loads come from a cache.
QCoro::Task<QString> loadAsset(QString assetPath);

}  // namespace halvex::ui_library
