#pragma once
#include <QTextBrowser>
#include <QWidget>

#include <functional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// Shows a delivered HTML asset as native text: no scripts, nothing loaded from a network; links go
// to the owner. The asset is read after the view is made; until then the view is empty.
class HalvexWebView : public QWidget {
  Q_OBJECT
public:
  HalvexWebView(const Theme& theme, QString assetPath, std::function<void(const QUrl&)> onTapUrl,
                QWidget* parent = nullptr);
  QString html() const { return html_; }
  QTextBrowser* browser() const { return browser_; }
  bool isLoaded() const { return loaded_; }

private:
  void setHtml(const QString& html);

  QTextBrowser* browser_;
  QString html_;
  bool loaded_ = false;
};

// Reads a delivered asset as text (relative to the assets folder); empty when it is missing.
std::optional<QString> loadAsset(const QString& assetPath);

}  // namespace halvex::ui_library
