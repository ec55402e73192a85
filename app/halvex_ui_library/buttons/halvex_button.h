#pragma once
#include <QAbstractButton>

#include <functional>
#include <optional>

#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// How a button looks in one state.
struct ButtonLook {
  QColor background;
  QColor foreground;
  QColor border = palette::transparent;
  double borderWidth = 0;
  bool operator==(const ButtonLook&) const = default;
};

// Inputs shared by every button of the library.
struct ButtonOptions {
  std::function<void()> onPressed;
  QString text;
  std::optional<Glyph> icon;
  QWidget* leading = nullptr;  // shown before the label when there is no glyph (a busy indicator)
  bool isDisabled = false;
};

// Base of every button: states (disabled, pressed, hovered) and the content row
// (glyph 32 · 4 · label, or 12 · leading · label, or 12 · label) in a 36-high rounded box.
class HalvexButton : public QAbstractButton {
  Q_OBJECT
public:
  HalvexButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);

  // Disabled when asked to be or when there is nothing to run.
  bool isButtonDisabled() const { return options_.isDisabled || !options_.onPressed; }
  bool isHovered() const { return hovered_; }
  ControlStates states() const;
  ButtonLook currentLook() const { return look(states()); }
  virtual ButtonLook look(const ControlStates& states) const = 0;
  const ButtonOptions& options() const { return options_; }
  // Runs `onPressed` from now on instead of the action it was made with.
  void replaceAction(std::function<void()> onPressed);
  // Geometry of the content row, for the label and glyph (widget coordinates).
  QRectF glyphRect() const;
  QRectF labelRect() const;
  // The label is cut with an ellipsis at the button's width.
  bool isLabelElided() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  virtual bool isIconButton() const { return false; }
  virtual double cornerRadius() const { return 10; }
  virtual double startPadding() const { return 4; }
  virtual double endPadding() const { return 16; }
  virtual double labelGap() const { return 12; }  // before a label or leading element without glyph

  Theme theme_;
  ButtonOptions options_;
  bool hovered_ = false;

private:
  double contentStart() const;
  void placeLeading();
};

}  // namespace halvex::ui_library
