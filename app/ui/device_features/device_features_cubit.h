#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/device_data/device_info.h"
#include "application/log_search/log_search_events_service.h"
#include "application/services/internet/internet_connection_services.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/device/halvex_device.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

using ButtonPropertyUiModel = DisplayParameterUiModel;

struct DeviceFeaturesState {
  std::optional<ButtonPropertyUiModel> currentButton;  // the button whose checks or workflow run: the panel's lock
  std::optional<cloud::HalvexCloudUserDto> user;
  std::optional<device_data::DeviceInfo> deviceInfo;
  // One-shot flags: set in one emission, cleared in the next.
  bool showDeviceReadUnpoweredWarning = false;
  bool showNoInternetConnectionWarning = false;
  bool showCloudConnectionDisabledWarning = false;
  bool showSomethingWentWrongWarning = false;
  bool showNotSupportedOverUsbWarning = false;
  bool showUnauthorizedWarning = false;
  bool showLiveTrendNotSupportingIosNfcWarning = false;
  bool logInRequired = false;
  bool shouldNavigate = false;
  std::optional<std::chrono::steady_clock::time_point> performingChecksSince;
  bool showLoader = false;
  std::optional<std::string> configuredWorkflowName;

  bool operator==(const DeviceFeaturesState& other) const;
};

struct DeviceFeaturesDependencies {
  std::shared_ptr<cloud::AuthenticationService> authentication;
  std::shared_ptr<InternetConnectionServices> internet;
  std::shared_ptr<settings::GeneralSettingsServices> settings;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch;
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
};

// Checks a feature button's requirements in a fixed order (powered device, cloud identity,
// internet, cloud connection, signed-in user, role), stops at the first that fails with its
// warning, and lets the panel open the workflow when all pass. While a button's run is under way
// the panel takes no other button.
class DeviceFeaturesCubit : public SafeCubit<DeviceFeaturesState>, public std::enable_shared_from_this<DeviceFeaturesCubit> {
public:
  static std::shared_ptr<DeviceFeaturesCubit> create(DeviceFeaturesDependencies dependencies);

  struct ActionOptions {
    bool isRetry = false;
    std::optional<bool> configuredWorkflowIsExpectingPoweredDevice;
    std::optional<bool> configuredWorkflowIsExpectingCloudConnectivity;
  };
  QCoro::Task<void> onButtonAction(ButtonPropertyUiModel button, ActionOptions options);
  QCoro::Task<void> onButtonAction(ButtonPropertyUiModel button) { return onButtonAction(std::move(button), ActionOptions{}); }
  void onConfiguredWorkflowButton(std::string name);
  void onCompleted();
  void onCanceled(std::string place);
  QCoro::Task<void> onRetry();
  QCoro::Task<void> onRetryIfAuthenticated();

  const DeviceFeaturesDependencies& dependencies() const { return d_; }
  // The loader shows once the checks took this long.
  static constexpr std::chrono::milliseconds kLoaderDelay{250};

private:
  explicit DeviceFeaturesCubit(DeviceFeaturesDependencies dependencies);
  DeviceFeaturesState next() const;
  void raise(bool DeviceFeaturesState::*flag);
  QCoro::Task<void> runChecks(ButtonPropertyUiModel button, ActionOptions options);
  QCoro::Task<std::optional<std::optional<cloud::HalvexCloudUserDto>>> fetchUser();
  QCoro::Task<void> watchLoader();
  std::optional<std::string> workflowOf(const ButtonPropertyUiModel& button) const;

  DeviceFeaturesDependencies d_;
};

}  // namespace halvex::ui
