#pragma once
#include <map>
#include <memory>
#include <optional>

#include "application/cloud_communication/cloud_services.h"
#include "application/feature_flags/feature_flag_repository.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/screen_layout/header_state.h"
#include "ui/screen_layout/navigation_tab.h"

namespace halvex::ui {

struct ScreenState {
  TabList tabs;
  TabPtr tab;
  HeaderState headerState;
  bool connectDeviceButtonVisibleOnHomeTab = false;
  bool connectDeviceButtonVisibilityCanBeChanged = true;
  bool feedTabVisible = false;

  // The tabs without the feed tab while the feed is off. The version-checker tab is among them
  // (it owns a stack) but never gets a navigation item.
  TabList visibleTabs() const;
  TabPtr tabOf(TabKind kind) const;
  TabPtr homeTab() const { return tabOf(TabKind::home); }
  TabPtr feedTab() const { return tabOf(TabKind::feed); }
  TabPtr helpTab() const { return tabOf(TabKind::help); }
  TabPtr settingsTab() const { return tabOf(TabKind::settings); }
  TabPtr manufacturingToolTab() const { return tabOf(TabKind::manufacturingTool); }
  TabPtr versionCheckerTab() const { return tabOf(TabKind::versionChecker); }

  bool operator==(const ScreenState&) const = default;
};

// What the main screen does for the screen state holder while it is attached.
class ScreenCubitDelegate {
public:
  virtual ~ScreenCubitDelegate() = default;
  virtual void showVersionCheckerScreen(bool asDialog) = 0;
  virtual void dismissVersionCheckerScreen() = 0;
  virtual bool isMobile() const = 0;
};

// The current tab, each tab's header and the connect-device button, for the whole run.
class ScreenCubit final : public SafeCubit<ScreenState> {
public:
  ScreenCubit(std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags,
              std::shared_ptr<cloud::VersionCheckerService> versionChecker, TabList tabs = allTabs());
  ~ScreenCubit() override;

  void setTab(const TabPtr& tab);
  void setMobileLeftWidget(HeaderTitlePtr title);
  void setMobileRightWidget(HeaderButtonPtr button);
  void setTabletRightButton(HeaderButtonPtr button);
  void setConnectDeviceButtonVisibleOnHomeTab(bool visible);
  void setConnectDeviceButtonVisibilityCanBeChanged(bool canBeChanged);

  void setDelegate(ScreenCubitDelegate* delegate) { delegate_ = delegate; }
  ScreenCubitDelegate* delegate() const { return delegate_; }
  const HeaderState& headerStateOf(const TabPtr& tab) const { return headers_.at(tab.get()); }

  void close() override;

private:
  void updateHeader(const HeaderState::Change& change);

  std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags_;
  std::shared_ptr<cloud::VersionCheckerService> versionChecker_;
  logging::LoggerPtr logger_;
  std::map<const NavigationTab*, HeaderState> headers_;
  Subscription feedFeatureToggleStreamSubscription_;
  Subscription appVersionCheckerStateStreamSubscription_;
  Subscription appVersionUpdateActionsStreamSubscription_;
  ScreenCubitDelegate* delegate_ = nullptr;
};

const char* versionCheckerStateText(cloud::AppVersionCheckerState state);
const char* versionUpdateActionText(cloud::AppVersionUpdateActions action);

}  // namespace halvex::ui
