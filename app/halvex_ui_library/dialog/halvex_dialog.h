#pragma once
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexButton;
class StyledText;

struct HalvexDialogOptions {
  QWidget* icon = nullptr;  // as a rule a HalvexIcon at 36 in the kind's colour
  HalvexButton* primaryButton = nullptr;
  HalvexButton* secondaryButton = nullptr;
  std::function<void()> onCloseButtonPressed;
  std::optional<QMargins> insetPadding;
  double textScaleFactor = 1.0;
};

// The message dialog: a white card framed in its kind's colour, centred in the window, with a
// title row, free content and up to two buttons (side by side when the window is wide enough).
class HalvexDialog : public QWidget {
  Q_OBJECT
public:
  static HalvexDialog* warning(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions options = {});
  static HalvexDialog* error(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions options = {});
  static HalvexDialog* info(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions options = {});

  HalvexDialog(const Theme& theme, QString title, QWidget* content, QColor kindColor, HalvexDialogOptions options,
               QWidget* parent = nullptr);

  QColor kindColor() const { return kindColor_; }
  QWidget* card() const { return card_; }
  QWidget* actions() const { return actions_; }
  QWidget* closeButton() const { return closeButton_; }
  bool buttonsInRow() const;
  // Side insets for a window width (16 below 392, else centring a 360-wide card).
  static int horizontalInset(int windowWidth);
  // The window width from which the buttons stand side by side.
  static int rowThreshold(double textScaleFactor);

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  void placeButtons();

  QColor kindColor_;
  HalvexDialogOptions options_;
  QWidget* card_;
  QWidget* actions_ = nullptr;
  QWidget* closeButton_ = nullptr;
};

}  // namespace halvex::ui_library
