/*
 * Declares the header's menu button and the tiles of the menu it opens. The tiles know nothing of
 * the menu: they paint themselves from a theme look and report a click through a function given at
 * construction. The menu widget keeps the items and the overlay, and builds new tiles from the
 * items at each opening.
 */
#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/headers/navigation_bar_item.h"

namespace halvex::ui_library {

class HalvexOverlay;

// An entry of the header's menu: glyph at 36, 16 of space, label; primary when current.
class PopupMenuTile : public QWidget {
  Q_OBJECT
public:
  PopupMenuTile(const Theme& theme, bool selected, QString label, Glyph icon, bool divider, std::function<void()> onChosen,
                QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  bool hasDivider() const { return divider_; }
  QString label() const { return label_; }
  QColor backgroundColor() const { return selected_ ? look_.selectedBackgroundColor : look_.backgroundColor; }
  TextStyle textStyle() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  PopupMenuTileTheme look_;
  bool selected_;
  QString label_;
  Glyph icon_;
  bool divider_;
  std::function<void()> onChosen_;
  bool hovered_ = false;
};

// The menu's last entry standing for the header's primary button.
class PopupMenuPrimaryTile : public QWidget {
  Q_OBJECT
public:
  PopupMenuPrimaryTile(const Theme& theme, QString label, Glyph icon, std::function<void()> onChosen,
                       QWidget* parent = nullptr);
  QString label() const { return label_; }
  QColor backgroundColor() const { return hovered_ ? look_.hoveredBackgroundColor : look_.backgroundColor; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  PopupMenuPrimaryTileTheme look_;
  QString label_;
  Glyph icon_;
  std::function<void()> onChosen_;
  bool hovered_ = false;
};

// The tablet header's menu button: it opens the tabs (and the primary button) as a menu.
class HeaderActionsPopUpMenu : public QWidget {
  Q_OBJECT
public:
  HeaderActionsPopUpMenu(const Theme& theme, QString title, std::vector<NavigationBarItem> items, int selectedIndex,
                         std::optional<ButtonOptions> primaryButton, bool disabled, QWidget* parent = nullptr);
  ~HeaderActionsPopUpMenu() override;

  bool isOpen() const { return open_; }
  HalvexButton* menuButton() const { return button_; }
  // Null until the first opening creates the overlay; afterwards whatever entry the overlay
  // reports.
  QWidget* menu() const;
  void openMenu();
  void closeMenu();
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Theme theme_;
  std::vector<NavigationBarItem> items_;
  // Compared with each item's position; a value outside the list, such as -1, leaves no tile
  // selected.
  int selectedIndex_;
  std::optional<ButtonOptions> primary_;
  // Null when the item list is empty; otherwise a child widget, deleted by Qt along with this one.
  HalvexButton* button_ = nullptr;
  // HalvexOverlay is only declared in this header, so the destructor has to be defined where the
  // type is complete.
  std::unique_ptr<HalvexOverlay> overlay_;
  // Becomes null by itself if the window is destroyed first, which the checks before
  // removeEventFilter() rely on.
  QPointer<QWidget> watchedWindow_;
  QSize lastWindowSize_;
  bool open_ = false;
};

}  // namespace halvex::ui_library
