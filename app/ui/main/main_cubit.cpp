#include "ui/main/main_cubit.h"

namespace halvex::ui {

MainCubit::MainCubit(std::shared_ptr<settings::DebugSettingsService> debugSettings,
                     std::shared_ptr<ErrorLogHandler> errorLogs,
                     std::shared_ptr<usb::ExternalQvBusMasterListener> busMaster,
                     std::shared_ptr<settings::GeneralSettingsServices> generalSettings)
    : SafeCubit(MainState{}) {
  debugModeEnabledStreamSubscription_ = debugSettings->debugModeActiveStream().listen(
      [this](const bool& on) { update([&](MainState& s) { s.debugModeEnabled = on; }); });
  demoModeEnabledStreamSubscription_ = generalSettings->demoModeEnabledStream().listen(
      [this](const bool& on) { update([&](MainState& s) { s.demoModeEnabled = on; }); });
  removeDemoModeBannerStreamSubscription_ = generalSettings->removeDemoModeBannerStream().listen(
      [this](const bool& on) { update([&](MainState& s) { s.removeDemoModeBanner = on; }); });
  errorLogStreamSubscription_ = errorLogs->errorLogStream().listen(
      [this](const ErrorLogData& log) { update([&](MainState& s) { s.errorLogs = log; }); });
  externalQvBusMasterSubscription_ = busMaster->externalQvBusMasterActive().listen(
      [this](const bool& active) { update([&](MainState& s) { s.externalQvBusMasterActive = active; }); });
}

MainCubit::~MainCubit() { MainCubit::close(); }

void MainCubit::close() {
  debugModeEnabledStreamSubscription_.cancel();
  demoModeEnabledStreamSubscription_.cancel();
  removeDemoModeBannerStreamSubscription_.cancel();
  errorLogStreamSubscription_.cancel();
  externalQvBusMasterSubscription_.cancel();
  SafeCubit::close();
}

std::vector<BannerModel> bannersOf(const MainState& state) {
  const bool demo = state.demoModeEnabled && !state.removeDemoModeBanner;
  const bool debug = state.debugModeEnabled;
  std::vector<BannerModel> banners;
  if (demo) banners.push_back({"DEMO", 0xFF437FA3, true, !debug, false});
  if (debug) banners.push_back({"DEBUG", 0xFF9747FF, !demo, true, true});
  return banners;
}

}  // namespace halvex::ui
