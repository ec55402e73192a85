#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/error_log/error_log_handler.h"

namespace halvex::ui {

struct MainState {
  bool debugModeEnabled = false;
  bool demoModeEnabled = false;
  bool removeDemoModeBanner = false;
  bool externalQvBusMasterActive = false;
  std::optional<ErrorLogData> errorLogs;  // never set back to none
  bool operator==(const MainState&) const = default;
};

// Follows the settings and the bus for the main screen's banners, toast and error log.
class MainCubit final : public SafeCubit<MainState> {
public:
  MainCubit(std::shared_ptr<settings::DebugSettingsService> debugSettings, std::shared_ptr<ErrorLogHandler> errorLogs,
            std::shared_ptr<usb::ExternalQvBusMasterListener> busMaster,
            std::shared_ptr<settings::GeneralSettingsServices> generalSettings);
  // The streams it follows, each optional (the gallery and screen tests set the state directly).
  struct Sources {
    Stream<bool> debugModeActive, demoModeEnabled, removeDemoModeBanner;
    Stream<ErrorLogData> errorLogs;
    Stream<bool> externalQvBusMasterActive;
  };
  explicit MainCubit(Sources sources);
  ~MainCubit() override;
  void close() override;

private:
  template <typename F>
  void update(F change) {
    auto next = state();
    change(next);
    emitState(next);
  }

  Subscription debugModeEnabledStreamSubscription_;
  Subscription demoModeEnabledStreamSubscription_;
  Subscription removeDemoModeBannerStreamSubscription_;
  Subscription errorLogStreamSubscription_;
  Subscription externalQvBusMasterSubscription_;
};

// One banner of the top-right corner.
struct BannerModel {
  std::string text;
  std::uint32_t argb = 0;
  bool curvedBottomLeft = false;
  bool curvedBottomRight = false;
  bool tapTogglesStatistics = false;
  bool operator==(const BannerModel&) const = default;
};

// DEMO left of DEBUG; where they meet, the corners are square.
std::vector<BannerModel> bannersOf(const MainState& state);

}  // namespace halvex::ui
