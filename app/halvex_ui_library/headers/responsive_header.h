#pragma once
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/headers/navigation_bar_item.h"
#include "halvex_ui_library/helpers/screen_type.h"

namespace halvex::ui_library {

// The wide header's frame: white with a soft shadow, an 8-high accent stripe on top.
class Header : public QWidget {
  Q_OBJECT
public:
  Header(const Theme& theme, QWidget* row, QWidget* parent = nullptr);
  QWidget* row() const { return row_; }
  // Side padding of the row for an available width (lines up with content at most 1664 wide).
  static int horizontalPadding(int availableWidth);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  HeaderTheme look_;
  QWidget* row_;
};

struct ResponsiveHeaderOptions {
  std::vector<NavigationBarItem> items;
  int selectedIndex = 0;
  QString menuTitle;
  std::optional<ButtonOptions> primaryButton;
  bool disabled = false;
  QWidget* logo = nullptr;
};

// The main window's header for every width class but mobile: logo, tabs drawn by width class,
// optional primary button. It rebuilds its tabs when the window changes class.
class ResponsiveHeader : public QWidget {
  Q_OBJECT
public:
  ResponsiveHeader(const Theme& theme, ResponsiveHeaderOptions options, QWidget* parent = nullptr);
  ~ResponsiveHeader() override;
  std::optional<ScreenType> builtFor() const { return builtFor_; }
  // Desktop widths too narrow for the tabs side by side with their labels stack them.
  bool tabsStacked() const { return builtStacked_; }
  QWidget* navigation() const { return navigation_; }
  HalvexButton* primaryButton() const { return primary_; }
  Header* frame() const { return frame_; }
  QSize sizeHint() const override { return {1024, 96}; }

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

private:
  void rebuild(ScreenType type, bool stacked);
  void followWindow();
  // Whether the desktop tabs (glyph beside label) fit a window of that width beside the logo and
  // the button; when not, the tabs stack their labels under the glyphs.
  bool desktopTabsFit(int windowWidth);

  Theme theme_;
  ResponsiveHeaderOptions options_;
  Header* frame_ = nullptr;
  QWidget* navigation_ = nullptr;
  HalvexButton* primary_ = nullptr;
  std::optional<ScreenType> builtFor_;
  bool builtStacked_ = false;
  std::optional<int> desktopRowWidth_;  // logo, tabs and button side by side
  QPointer<QWidget> watched_;
};

}  // namespace halvex::ui_library
