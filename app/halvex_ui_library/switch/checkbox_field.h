#pragma once
#include <QWidget>

#include <functional>
#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// The box alone (18 wide): value true, false or mixed (none).
class HalvexCheckbox : public QWidget {
  Q_OBJECT
public:
  HalvexCheckbox(const Theme& theme, std::optional<bool> value, std::function<void(bool)> onChanged,
                 QWidget* parent = nullptr);
  std::optional<bool> value() const { return value_; }
  // The owner shows the value it keeps; a tap only reports the wish.
  void setValue(std::optional<bool> value);
  QColor fillColor() const;
  QColor outlineColor() const;
  QSize sizeHint() const override { return {18, 18}; }
  // What a tap reports: true from the mixed state, else the opposite value.
  bool nextValue() const { return !value_ || !*value_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  ControlStates states() const;
  CheckboxTheme look_;
  std::optional<bool> value_;
  std::function<void(bool)> onChanged_;
  bool hovered_ = false;
};

// The label of a checkbox field: rich text (with links) when given, else plain text.
struct CheckboxFieldLabel {
  std::optional<QString> text;
  std::optional<QString> richText;  // HTML
};

// A checkbox, 8 of space and a label that toggles the value when tapped.
class CheckboxField : public QWidget {
  Q_OBJECT
public:
  CheckboxField(const Theme& theme, bool value, std::function<void(bool)> onChanged, CheckboxFieldLabel label,
                QWidget* parent = nullptr);
  HalvexCheckbox* checkbox() const { return box_; }
  void setValue(std::optional<bool> value) { box_->setValue(value); }
  QWidget* label() const { return label_; }
  QString shownLabel() const;
  // Links (<a href>) of a rich-text label open through this instead of toggling the mark.
  void setOnLinkActivated(std::function<void(const QString&)> onLink);

private:
  HalvexCheckbox* box_;
  QWidget* label_;
};

}  // namespace halvex::ui_library
