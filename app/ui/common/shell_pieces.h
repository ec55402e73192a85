#pragma once
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {
class HalvexSpinner;
}

// Small screen pieces the device, workflow and settings screens share: an icon that explains
// itself in a popup, the Escape key that closes a dialog, a page whose footer gives way to the
// on-screen keyboard, and a scroll area that refreshes when pulled down.
namespace halvex::ui {

enum class HalvexDialogType { info, warning, error };

// An icon; a click shows an information dialog with the title and the content column through the
// window's popup; its close button removes it.
class IconPopup final : public QWidget {
  Q_OBJECT
public:
  IconPopup(const ui_library::Theme& theme, ui_library::Glyph icon, HalvexDialogType type, QString title,
            std::function<std::vector<QWidget*>()> content, QWidget* parent = nullptr);
  ~IconPopup() override;
  void open();
  bool isOpen() const { return popup_ && popup_->isShown(); }
  QSize sizeHint() const override { return {24, 24}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  ui_library::Theme theme_;
  ui_library::Glyph icon_;
  HalvexDialogType type_;
  QString title_;
  std::function<std::vector<QWidget*>()> content_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
};

// Closes a dialog on the Escape key (no modifier) from the moment it opens, wherever the focus is
// inside it: it takes the keyboard focus once shown.
class DismissOnKeyboardPressListener final : public QWidget {
  Q_OBJECT
public:
  DismissOnKeyboardPressListener(QWidget* child, std::function<void()> onDismiss, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

protected:
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent*) override;

private:
  QWidget* child_;
  std::function<void()> onDismiss_;
};

// Builds its content from the size it is given, only while that is at least
// kMinimumHeightForPictures high; lower, it is an empty box. It asks for `preferredHeight`, gives
// way down to nothing and takes the free height of its column, so a picture in it disappears in
// a low window (a scrolling page squeezes it before it scrolls).
class RemoveWidgetOnConstraints final : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(QSize available)>;
  explicit RemoveWidgetOnConstraints(Builder builder, int preferredHeight = 0, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  QSize sizeHint() const override { return {0, preferredHeight_}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  Builder builder_;
  int preferredHeight_;
  QWidget* content_ = nullptr;
};

// The workflow pages' frame: while no on-screen keyboard shows, the content keeps 48 free at the
// bottom and the footer lies over it; while one shows, the footer is left out.
class DeviceViewContentAndFooter final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kFooterSpace = 48;
  DeviceViewContentAndFooter(QWidget* content, QWidget* footer, QWidget* parent = nullptr);
  void setKeyboardVisible(bool visible);
  bool isKeyboardVisible() const { return keyboardVisible_; }
  QWidget* footer() const { return footer_; }
  QWidget* content() const { return content_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void place();
  QWidget* content_;
  QWidget* footer_;
  bool keyboardVisible_ = false;
};

// A scroll area that runs `onRefresh` when pulled down at its top (a drag or the wheel beyond
// kTrigger) and shows a spinner until the refresh ends; a pull during a refresh starts none.
class PullToRefreshArea final : public QScrollArea {
  Q_OBJECT
public:
  static constexpr int kTrigger = 80;
  PullToRefreshArea(const ui_library::Theme& theme, std::function<QCoro::Task<void>()> onRefresh, QWidget* parent = nullptr);
  bool isRefreshing() const { return refreshing_; }
  ui_library::HalvexSpinner* spinner() const { return spinner_; }
  // A pull of that many pixels at the top, then its release (what drags and the wheel come to).
  void pull(double distance);
  void release();

protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QCoro::Task<void> refresh();
  void placeSpinner();

  std::function<QCoro::Task<void>()> onRefresh_;
  ui_library::HalvexSpinner* spinner_;
  double pulled_ = 0;
  std::optional<double> pressY_;
  bool refreshing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
  ~PullToRefreshArea() override { *alive_ = false; }
};

}  // namespace halvex::ui
