/*
 * Holds which tab is current and what its header shows, and passes version-check events on to the
 * attached delegate. Every tab has a stored header and the state carries a copy of the current
 * tab's one, so switching tabs swaps the header, and a header change is written to both places.
 * The feed flag and the two version streams come in through subscriptions whose callbacks use this
 * object, so close() cancels them before the base closes.
 */
#include "ui/screen_layout/screen_cubit.h"

#include "shared/logging/logger_factory_instance.h"
#include "ui/common/exit_app.h"

namespace halvex::ui {

TabList ScreenState::visibleTabs() const {
  TabList visible;
  for (const auto& t : tabs) {
    if (t->kind() == TabKind::feed && !feedTabVisible) continue;
    visible.push_back(t);
  }
  return visible;
}

TabPtr ScreenState::tabOf(TabKind kind) const {
  for (const auto& t : tabs) {
    if (t->kind() == kind) return t;
  }
  return nullptr;
}

namespace {
// The first tab starts as the current one, so the list must not be empty.
ScreenState initialState(const TabList& tabs, bool feedEnabled) {
  ScreenState state;
  state.tabs = tabs;
  state.tab = tabs.front();
  state.feedTabVisible = feedEnabled;
  return state;
}
}  // namespace

// The base is built before the members, so the flag is read through featureFlags before the
// pointer is moved from.
ScreenCubit::ScreenCubit(std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags,
                         std::shared_ptr<cloud::VersionCheckerService> versionChecker, TabList tabs)
    : SafeCubit(initialState(tabs, featureFlags->isEnabled(feature_flags::FeatureFlagName::feedEnabled))),
      featureFlags_(std::move(featureFlags)),
      versionChecker_(std::move(versionChecker)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("ScreenCubit")) {
  // Later lookups use at(), which throws for a tab without an entry. The keys are raw pointers,
  // kept valid by the tab list in the state.
  for (const auto& t : state().tabs) headers_[t.get()] = HeaderState{};

  feedFeatureToggleStreamSubscription_ =
      featureFlags_->getFeatureFlagStream(feature_flags::FeatureFlagName::feedEnabled)
          .listen([this](const feature_flags::FeatureFlagPtr& flag) {
            auto next = state();
            next.feedTabVisible = flag->isEnabled();
            emitState(next);
          });
  appVersionCheckerStateStreamSubscription_ =
      versionChecker_->appVersionCheckerStateStream().listen([this](const cloud::AppVersionCheckerState& value) {
        logger_->debug(std::string("Received appVersionCheckerStateStream: ") + versionCheckerStateText(value));
        // Without a delegate the event is dropped; it is not kept for one attached later.
        if (delegate_ == nullptr || value == cloud::AppVersionCheckerState::upToDate) return;
        delegate_->showVersionCheckerScreen(!delegate_->isMobile());
      });
  appVersionUpdateActionsStreamSubscription_ =
      versionChecker_->appVersionUpdateActionsStream().listen([this](const cloud::AppVersionUpdateActions& action) {
        logger_->debug(std::string("Received appVersionUpdateActionsStream: ") + versionUpdateActionText(action));
        if (delegate_ == nullptr) return;
        switch (action) {
          case cloud::AppVersionUpdateActions::skip:
            // The version screen is asked for as a dialog only off mobile, so on mobile a skip
            // dismisses nothing here.
            if (!delegate_->isMobile()) delegate_->dismissVersionCheckerScreen();
            break;
          case cloud::AppVersionUpdateActions::exit:
            exitApp();
            break;
          case cloud::AppVersionUpdateActions::update:
            break;  // the version view opens the download page itself
        }
      });
}

ScreenCubit::~ScreenCubit() { ScreenCubit::close(); }

// Tab and header go out in one emission, so listeners do not see the new tab with the old header.
// A null tab or one outside this cubit's set makes at() throw.
void ScreenCubit::setTab(const TabPtr& tab) {
  auto next = state();
  next.tab = tab;
  next.headerState = headers_.at(tab.get());
  emitState(next);
}

// The change lands on whichever tab is current at the call, not on the tab the caller's screen
// belongs to.
void ScreenCubit::updateHeader(const HeaderState::Change& change) {
  auto& stored = headers_.at(state().tab.get());
  stored = stored.copyWith(change);
  auto next = state();
  next.headerState = stored;
  emitState(next);
}

// Setting none clears the field.
void ScreenCubit::setMobileLeftWidget(HeaderTitlePtr title) {
  // Null alone would mean keep, so it also sets the clear flag.
  updateHeader({.mobileLeftWidget = title, .clearMobileLeftWidget = title == nullptr});
}

void ScreenCubit::setMobileRightWidget(HeaderButtonPtr button) {
  updateHeader({.mobileRightWidget = button, .clearMobileRightWidget = button == nullptr});
}

void ScreenCubit::setTabletRightButton(HeaderButtonPtr button) {
  updateHeader({.tabletRightButton = button, .clearTabletRightButton = button == nullptr});
}

void ScreenCubit::setConnectDeviceButtonVisibleOnHomeTab(bool visible) {
  // While locked, requests are dropped, not remembered: the flag still has its old value after
  // unlocking.
  if (!state().connectDeviceButtonVisibilityCanBeChanged) return;
  auto next = state();
  next.connectDeviceButtonVisibleOnHomeTab = visible;
  emitState(next);
}

void ScreenCubit::setConnectDeviceButtonVisibilityCanBeChanged(bool canBeChanged) {
  auto next = state();
  next.connectDeviceButtonVisibilityCanBeChanged = canBeChanged;
  emitState(next);
}

void ScreenCubit::close() {
  feedFeatureToggleStreamSubscription_.cancel();
  appVersionCheckerStateStreamSubscription_.cancel();
  appVersionUpdateActionsStreamSubscription_.cancel();
  SafeCubit::close();
}

const char* versionCheckerStateText(cloud::AppVersionCheckerState state) {
  switch (state) {
    case cloud::AppVersionCheckerState::upToDate: return "AppVersionCheckerState.upToDate";
    case cloud::AppVersionCheckerState::updateAvailable: return "AppVersionCheckerState.updateAvailable";
    case cloud::AppVersionCheckerState::updateRequired: return "AppVersionCheckerState.updateRequired";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

const char* versionUpdateActionText(cloud::AppVersionUpdateActions action) {
  switch (action) {
    case cloud::AppVersionUpdateActions::skip: return "AppVersionUpdateActions.skip";
    case cloud::AppVersionUpdateActions::exit: return "AppVersionUpdateActions.exit";
    case cloud::AppVersionUpdateActions::update: return "AppVersionUpdateActions.update";
  }
  return "";
}

}  // namespace halvex::ui
