/*
 * Merges five independent streams into one MainState and derives the banners from it. Each
 * listener copies the current state, changes its own field and emits the copy, so the other fields
 * keep their last values. The banners are a pure function of the state and can be worked out again
 * after any emission.
 */
#include "ui/main/main_cubit.h"

namespace halvex::ui {

// The four services are dereferenced at once for their streams, so none may be null; they are not
// stored.
MainCubit::MainCubit(std::shared_ptr<settings::DebugSettingsService> debugSettings,
                     std::shared_ptr<ErrorLogHandler> errorLogs,
                     std::shared_ptr<usb::ExternalQvBusMasterListener> busMaster,
                     std::shared_ptr<settings::GeneralSettingsServices> generalSettings)
    : MainCubit(Sources{debugSettings->debugModeActiveStream(), generalSettings->demoModeEnabledStream(),
                        generalSettings->removeDemoModeBannerStream(), errorLogs->errorLogStream(),
                        busMaster->externalQvBusMasterActive()}) {}

MainCubit::MainCubit(Sources sources) : SafeCubit(MainState{}) {
  debugModeEnabledStreamSubscription_ = sources.debugModeActive.listen(
      [this](const bool& on) { update([&](MainState& s) { s.debugModeEnabled = on; }); });
  demoModeEnabledStreamSubscription_ = sources.demoModeEnabled.listen(
      [this](const bool& on) { update([&](MainState& s) { s.demoModeEnabled = on; }); });
  removeDemoModeBannerStreamSubscription_ = sources.removeDemoModeBanner.listen(
      [this](const bool& on) { update([&](MainState& s) { s.removeDemoModeBanner = on; }); });
  errorLogStreamSubscription_ = sources.errorLogs.listen(
      [this](const ErrorLogData& log) { update([&](MainState& s) { s.errorLogs = log; }); });
  externalQvBusMasterSubscription_ = sources.externalQvBusMasterActive.listen(
      [this](const bool& active) { update([&](MainState& s) { s.externalQvBusMasterActive = active; }); });
}

// The listeners capture this and must end before the members do. After an explicit close() this
// runs the cancellations a second time.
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
  // A hidden demo banner counts as absent: with debug on, DEBUG then stands alone and has both
  // lower corners curved. With both shown, each keeps only its outer corner curved.
  const bool demo = state.demoModeEnabled && !state.removeDemoModeBanner;
  const bool debug = state.debugModeEnabled;
  std::vector<BannerModel> banners;
  if (demo) banners.push_back({"DEMO", 0xFF437FA3, true, !debug, false});
  if (debug) banners.push_back({"DEBUG", 0xFF9747FF, !demo, true, true});
  return banners;
}

}  // namespace halvex::ui
