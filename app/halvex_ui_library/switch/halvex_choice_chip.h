#pragma once
#include <QWidget>

#include <functional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

struct ChipLook {
  QColor background, border;
  TextStyle text;
};

// A pill with a label; the active look shows when exactly one of selected and pressed holds.
class HalvexChoiceChip : public QWidget {
  Q_OBJECT
public:
  HalvexChoiceChip(const Theme& theme, QString label, bool isSelected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
  ChipLook currentLook() const;
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  ChoiceChipTheme look_;
  QString label_;
  bool selected_;
  std::function<void()> onTap_;
  bool hovered_ = false, pressed_ = false;
};

}  // namespace halvex::ui_library
