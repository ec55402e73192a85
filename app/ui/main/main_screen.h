#pragma once
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/platform/window_manager.h"
#include "ui/main/main_cubit.h"
#include "ui/navigation/navigator_view.h"
#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

class ScreenLayoutView;

// A small label at the top edge: DEMO or DEBUG.
class HalvexBanner final : public QWidget {
  Q_OBJECT
public:
  HalvexBanner(const ui_library::Theme& theme, BannerModel model, std::function<void()> onTap, QWidget* parent = nullptr);
  const BannerModel& model() const { return model_; }
  QSize sizeHint() const override { return {48, 20}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  ui_library::TextStyle style_;
  BannerModel model_;
  std::function<void()> onTap_;
};

// What the main screen needs; the root gives the application's own, tests and the gallery their own.
struct MainScreenDependencies {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::shared_ptr<ScreenCubit> screen;
  std::shared_ptr<NavigationCubit> navigation;
  std::shared_ptr<MainCubit> main;
  std::shared_ptr<WindowManager> windowManager;       // may be null (no window events)
  std::shared_ptr<usb::UsbConnectionCloser> usb;      // closed when the window closes
  // The pages of each tab's routes.
  std::map<TabKind, RouteBuilder> routes;
  // The version check: the dialog's content (made when it opens) and the full-page route.
  std::function<QWidget*(std::function<void()> close)> versionCheckerDialog;
  std::function<void()> showVersionCheckerRoute;
  // The connect-device button's reset; null: only the tab reset.
  std::function<void()> onConnectDevice;
  std::function<void()> toggleStatistics;
};

// The page of the route "/": the tab stacks inside the screen layout, the DEMO and DEBUG banners,
// the foreign-bus-master toast, the error log and the version check. Closing the window closes
// the USB connection.
class MainScreen final : public QWidget, public ScreenCubitDelegate, public WindowManagerEventListener {
  Q_OBJECT
public:
  explicit MainScreen(MainScreenDependencies dependencies, QWidget* parent = nullptr);
  ~MainScreen() override;

  // ScreenCubitDelegate
  void showVersionCheckerScreen(bool asDialog) override;
  void dismissVersionCheckerScreen() override;
  bool isMobile() const override;
  // WindowManagerEventListener
  void onWindowClose() override;

  ScreenLayoutView* layoutView() const { return layout_; }
  const MainScreenDependencies& dependencies() const { return d_; }
  NavigatorView* navigatorOf(TabKind kind) const { return navigators_.at(kind); }
  QWidget* shownTabPage() const { return tabStack_->currentWidget(); }
  std::vector<HalvexBanner*> banners() const;
  ui_library::Toast* toast() const { return toast_ ? toast_->toast() : nullptr; }
  bool isErrorLogOpen() const { return errorLogOpen_; }
  bool isVersionCheckerDialogOpen() const { return versionDialogOpen_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void showCurrentTab();
  void rebuildBanners();
  void placeBanners();
  void updateBusMasterToast();
  void showErrorLog(const ErrorLogData& log);
  ui_library::HalvexToast& toastHandle();

  MainScreenDependencies d_;
  ScreenLayoutView* layout_ = nullptr;
  QStackedWidget* tabStack_ = nullptr;
  std::map<TabKind, NavigatorView*> navigators_;
  QWidget* bannerRow_ = nullptr;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  std::unique_ptr<ui_library::HalvexPopup> errorLogPopup_;
  std::unique_ptr<ui_library::HalvexPopup> versionPopup_;
  bool errorLogOpen_ = false;
  bool versionDialogOpen_ = false;
  MainState lastMain_;
  TabPtr lastTab_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
