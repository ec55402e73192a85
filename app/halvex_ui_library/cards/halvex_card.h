#pragma once
#include <QWidget>

#include <functional>
#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

enum class HalvexCardType { primary, secondary, success, warning, error, info };

QColor cardTypeColor(const Theme& theme, HalvexCardType type);
// The theme's card: white, radius 10, a soft shadow and a border.
void paintCard(QPainter& painter, const QRectF& box, const Theme& theme, const QColor& border, double borderWidth);

// A card whose 2-wide frame takes the colour of its type.
class HalvexCard : public QWidget {
  Q_OBJECT
public:
  HalvexCard(const Theme& theme, QWidget* child, HalvexCardType type, QWidget* parent = nullptr);
  QColor borderColor() const { return cardTypeColor(theme_, type_); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Theme theme_;
  HalvexCardType type_;
};

// A label row (optional three-state checkbox, label, trailing element) above a plain card.
class LabeledCard : public QWidget {
  Q_OBJECT
public:
  LabeledCard(const Theme& theme, QString label, QWidget* child, QWidget* trailing = nullptr,
              std::optional<bool> checkboxValue = false, std::function<void(bool)> onCheckboxChanged = nullptr,
              QWidget* parent = nullptr);
  QWidget* checkbox() const { return checkbox_; }
  QWidget* labelWidget() const { return label_; }

private:
  QWidget* checkbox_ = nullptr;
  QWidget* label_ = nullptr;
};

}  // namespace halvex::ui_library
