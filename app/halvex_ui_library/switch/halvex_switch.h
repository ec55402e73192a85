/*
 * Declares an on/off switch that stores the value it shows but leaves changes to its owner,
 * through the callback and setValue.
 */
#pragma once
#include <QWidget>

#include <functional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// An on/off switch; without a change callback it is disabled.
class HalvexSwitch : public QWidget {
  Q_OBJECT
public:
  HalvexSwitch(const Theme& theme, bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  bool value() const { return value_; }
  void setValue(bool value);
  // Follows from the callback given at construction, so it does not change later.
  bool isDisabled() const { return !onChanged_; }
  QColor trackColor() const;
  QColor thumbColor() const;
  QSize sizeHint() const override { return {52, 32}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

private:
  ControlStates states() const;
  SwitchTheme look_;
  bool value_;
  std::function<void(bool)> onChanged_;
};

}  // namespace halvex::ui_library
