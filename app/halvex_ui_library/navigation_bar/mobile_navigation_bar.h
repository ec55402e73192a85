#pragma once
#include <QWidget>

#include <vector>

#include "halvex_ui_library/headers/navigation_bar_item.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// The bottom tab bar of mobile widths: equally wide entries, glyph at 36 above the label; a label
// too long for one line takes two under a glyph at 28.
class MobileNavigationBar : public QWidget {
  Q_OBJECT
public:
  MobileNavigationBar(const Theme& theme, std::vector<NavigationBarItem> items, int currentIndex, bool disabled,
                      double textScaleFactor = 1.0, QWidget* parent = nullptr);
  int currentIndex() const { return current_; }
  const std::vector<NavigationBarItem>& items() const { return items_; }
  QRect entryRect(int index) const;
  QColor entryColor(int index) const;
  TextStyle labelStyle(int index) const;
  // The label as drawn (lines joined by a line break), and the glyph's square above it.
  QString shownLabel(int index) const;
  QRectF glyphRect(int index) const;
  // The label font size: the theme's (10 when none) times the text scale.
  static double labelFontSize(std::optional<double> themeSize, double textScaleFactor);
  QSize sizeHint() const override { return {400, 72}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  Theme theme_;
  BottomNavigationBarTheme look_;
  std::vector<NavigationBarItem> items_;
  int current_;
  bool disabled_;
  double textScale_;
};

}  // namespace halvex::ui_library
