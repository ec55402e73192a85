#pragma once
#include <QWidget>

#include <functional>
#include <optional>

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
  ToastKind kind_;
  QColor background_, accent_, foreground_;
  double radius_;
  QWidget* header_ = nullptr;
  QWidget* contentRow_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  QWidget* closeButton_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* contentText_ = nullptr;
};

// Where a toast stands in a window: bottom left, 360 wide, above 480; across the top below.
QRect toastPlacement(const QSize& window, int cardHeightForWidth360, int cardHeightForMobileWidth, int topInset = 0);

// The handle that shows one toast at a time and removes it after its time.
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
  Toast* toast() const;

private:
  Theme theme_;
  QWidget* window_;
  std::unique_ptr<class HalvexOverlay> overlay_;
  std::function<void()> cancelTimer_;
};

}  // namespace halvex::ui_library
