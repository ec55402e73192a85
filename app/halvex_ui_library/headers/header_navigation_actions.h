#pragma once
#include <QScrollArea>

#include <vector>

#include "halvex_ui_library/headers/navigation_bar_item.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// One navigation entry: glyph at 32 beside (desktop) or above (tablet) its label.
class HeaderNavigationEntry : public QWidget {
  Q_OBJECT
public:
  HeaderNavigationEntry(const HeaderNavigationActionsLook& look, NavigationBarItem item, bool selected, bool stacked,
                        bool disabled, QWidget* parent = nullptr);
  const NavigationBarItem& item() const { return item_; }
  QColor iconColor() const { return selected_ ? look_.selectedColor : look_.unselectedColor; }
  TextStyle labelStyle() const { return selected_ ? look_.selectedLabelStyle : look_.unselectedLabelStyle; }
  // Width of the label box of a stacked entry (the painted width of its longest word, at least 32).
  int labelBoxWidth() const;
  QString shownLabel() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  HeaderNavigationActionsLook look_;
  NavigationBarItem item_;
  bool selected_, stacked_, disabled_;
};

// The desktop header's tabs: one scrolling row, glyph and label side by side.
class DesktopHeaderNavigationActions : public QScrollArea {
  Q_OBJECT
public:
  DesktopHeaderNavigationActions(const Theme& theme, std::vector<NavigationBarItem> items, int selectedIndex,
                                 bool disabled, QWidget* parent = nullptr);
  std::vector<HeaderNavigationEntry*> entries() const;
};

// The tablet-landscape header's tabs: glyph above label, 32 apart.
class TabletHeaderNavigationActions : public QScrollArea {
  Q_OBJECT
public:
  TabletHeaderNavigationActions(const Theme& theme, std::vector<NavigationBarItem> items, int selectedIndex,
                                bool disabled, QWidget* parent = nullptr);
  std::vector<HeaderNavigationEntry*> entries() const;
};

}  // namespace halvex::ui_library
