/*
 * Declares the object that answers a UI profile's questions about one device configuration, and
 * helpers that reduce its answers to plain values. Everything the rules depend on is passed to the
 * constructor, and the const methods then only read it, so a change of the powered flag or debug
 * mode needs a new object.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "application/javascript/javascript_context_factory.h"
#include "application/javascript/javascript_executor.h"
#include "shared/results/result.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/profiles/ui_profile/ui_profile.h"
#include "domain/workflows/device_configuration.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Answers a profile's rules for one device configuration: visibility, values, health, parameter ids
// and the device image. A failing rule gives a failure, never an exception.
class DeviceConfigurationPresentation {
public:
  // The executor is used without a null check whenever a rule runs, so it must be set. A null
  // logger is replaced by one looked up by name.
  DeviceConfigurationPresentation(DeviceConfiguration configuration, bool isPowered, bool debugModeActive,
                                  std::shared_ptr<IJavaScriptExecutor> executor, std::optional<JsUserIdentity> user,
                                  logging::LoggerPtr logger = nullptr);

  // The reference points into this object and must not outlive it.
  const DeviceConfiguration& deviceConfiguration() const { return configuration_; }
  bool isPowered() const { return isPowered_; }

  PotentialResult<bool> isVisible(const std::optional<std::string>& rule) const;
  // A success can still hold no value, so callers have to test both before using it.
  PotentialResult<ParameterValue> getParameterValue(const DisplayParameter& parameter) const;
  // `displayValue` is handed to the script as it is; the caller has to determine it first.
  PotentialResult<ParameterHealthState> getHealthStatus(const DisplayParameter& parameter,
                                                        const std::string& displayValue) const;
  PotentialResult<std::string> getParameterId(const std::string& rule) const;
  PotentialResult<std::string> getDeviceImage(const JavascriptFunctionData& rule) const;

private:
  std::optional<DevicePropertyValue> valueByName(const std::string& name) const;
  PotentialResult<std::string> textRule(const std::string& rule, const std::string& what) const;

  DeviceConfiguration configuration_;
  bool isPowered_;
  bool debugModeActive_;
  std::shared_ptr<IJavaScriptExecutor> executor_;
  std::optional<JsUserIdentity> user_;
  logging::LoggerPtr logger_;
};

// The presentation's answers with their fall-backs: hidden, empty id, no image.
namespace MapperHelper {
bool isVisible(const std::optional<std::string>& rule, const DeviceConfigurationPresentation& presentation);
std::string getParameterId(const std::string& rule, const DeviceConfigurationPresentation& presentation);
std::optional<std::string> getDeviceImage(const DataWidget& widget, const DeviceConfigurationPresentation& presentation);
}  // namespace MapperHelper

}  // namespace halvex
