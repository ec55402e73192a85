#pragma once
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexButton;
class StyledText;

enum class ToastKind { info, success, warning, error };

struct ToastContent {
  std::optional<QString> title;
  std::optional<QString> content;
  std::optional<Glyph> icon;
  std::function<void()> onClosePressed;
  HalvexButton* primaryButton = nullptr;
  HalvexButton* secondaryButton = nullptr;
};

// The notification card: accent bar, header (icon, title, close), content, buttons.
class Toast : public QWidget {
  Q_OBJECT
public:
  Toast(const Theme& theme, ToastKind kind, ToastContent content, QWidget* parent = nullptr);
  ~Toast() override;

  // The card's own removal timer, so that it leaves on time whoever holds its handle.
  void removeAfter(std::chrono::milliseconds delay);
  // Takes the card off the window; harmless when it is already gone.
  void dismiss();
  bool isDismissed() const { return dismissed_; }
  // Its handle is gone, and with it whatever the callbacks captured: from now on the close and
  // action buttons only take the card away.
  void releaseOwner();

  ToastKind kind() const { return kind_; }
  QColor backgroundColor() const { return background_; }
  QColor accentColor() const { return accent_; }
  QColor foregroundColor() const { return foreground_; }
  QWidget* header() const { return header_; }
  QWidget* contentRow() const { return contentRow_; }
  QWidget* buttonRow() const { return buttonRow_; }
  QWidget* closeButton() const { return closeButton_; }
  StyledText* titleText() const { return title_; }
  StyledText* contentText() const { return contentText_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void cancelTimer();

  ToastKind kind_;
  QColor background_, accent_, foreground_;
  double radius_;
  QWidget* header_ = nullptr;
  QWidget* contentRow_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  QWidget* closeButton_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* contentText_ = nullptr;
  std::function<void()> onClosePressed_;
  std::vector<class HalvexButton*> actions_;
  std::function<void()> cancelTimer_;
  bool dismissed_ = false;
};

// Where a toast stands in a window: bottom left, 360 wide, above 480; across the top below.
QRect toastPlacement(const QSize& window, int cardHeightForWidth360, int cardHeightForMobileWidth, int topInset = 0);

// The handle that shows one toast at a time. The toast removes itself after its time; a handle
// destroyed earlier leaves it to that.
class HalvexToast {
public:
  static std::unique_ptr<HalvexToast> of(QWidget* context, const Theme& theme);
  HalvexToast(QWidget* context, const Theme& theme);
  ~HalvexToast();

  // Title only, removed after 1 s.
  void showInfoToast(const QString& title);
  void showSuccessToast(ToastContent content, std::optional<int> seconds = std::nullopt);
  void showWarningToast(ToastContent content, std::optional<int> seconds = std::nullopt);
  void showErrorToast(ToastContent content, std::optional<int> seconds = std::nullopt);
  void show(ToastKind kind, ToastContent content, std::optional<long long> seconds);
  void remove();
  // The toast shown through this handle, while it is on screen.
  Toast* toast() const;

private:
  Theme theme_;
  std::unique_ptr<class HalvexOverlay> overlay_;
};

}  // namespace halvex::ui_library
