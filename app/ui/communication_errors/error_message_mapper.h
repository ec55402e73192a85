#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "device_communication/device/device_communication_error.h"
#include "domain/device/connection_type.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

// The one sentence an error view shows for a failure of a device link. The class of the failure
// is matched exactly: a subclass that is not listed gets the general text, like any other value.
class ErrorMessageMapper {
public:
  // The app name for the unsupported-device text; none: the app information service of the locator.
  using AppNameSource = std::function<std::string()>;

  static std::string getDeviceCommunicationErrorMessage(const l10n::AppLocalizations& t, const std::exception_ptr& error,
                                                        ConnectionType connectionType,
                                                        const std::optional<std::string>& addressMode = std::nullopt,
                                                        const AppNameSource& appName = {});
  static std::string getDeviceCommunicationErrorMessage(const l10n::AppLocalizations& t,
                                                        const DeviceCommunicationError& error,
                                                        ConnectionType connectionType,
                                                        const std::optional<std::string>& addressMode = std::nullopt,
                                                        const AppNameSource& appName = {}) {
    return getDeviceCommunicationErrorMessage(t, error.pointer(), connectionType, addressMode, appName);
  }

  // What the device itself gave as the reason when the failure is its error answer on the bus
  // ("Command Not Permitted"); none for every other failure. The general sentence does not say it.
  static std::optional<std::string> busErrorAnswerCause(const std::exception_ptr& error);

  // The text of a USB page: the sentence for the failure, and the device's own refusal under it.
  static std::string getUsbPageMessage(const l10n::AppLocalizations& t, const std::exception_ptr& error,
                                       const std::optional<std::string>& addressMode, const AppNameSource& appName);
};

}  // namespace halvex::ui
