#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "domain/profiles/ui_profile/ui_profile.h"
#include "halvex_logging/logger.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::copy_paste {

// Why a target device was refused for pasting.
class CopyPasteConfigurationException : public HalvexException {
public:
  using HalvexException::HalvexException;
};
// The target has another data profile than the source.
class DdvMismatchException : public CopyPasteConfigurationException {
public:
  DdvMismatchException() = default;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::ddvMismatch; }
};
// A value that must be equal on both devices differs.
class DevicesIncompatibleException : public CopyPasteConfigurationException {
public:
  explicit DevicesIncompatibleException(std::string message) : CopyPasteConfigurationException(std::move(message)) {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::devicesIncompatible; }
};

struct DevicePropertyByName {
  bool operator()(const DeviceProperty& a, const DeviceProperty& b) const { return a.name < b.name; }
};
using DevicePropertySet = std::set<DeviceProperty, DevicePropertyByName>;

// Which data points the copyable parameters of a profile depend on: their own inputs, the data
// points their visibility rule names and those their sections' visibility rules name.
class CopyPasteWorkflowHelper {
public:
  CopyPasteWorkflowHelper(const UiProfile& uiProfile, DeviceProfilePtr deviceProfile, logging::LoggerPtr logger);

  // Display parameter name -> data points, for copyable parameters with any.
  std::map<std::string, DevicePropertySet> calculateDisplayParameterToDeviceProperties() const;
  std::map<std::string, std::set<std::string>, std::less<>> calculateDevicePropertyToDisplayParameters() const;
  DevicePropertySet calculateReadOnlyDeviceProperties() const;

private:
  bool isCopyable(const DisplayParameter& parameter) const;
  std::vector<DeviceProperty> namedInRule(const std::optional<std::string>& rule) const;

  const UiProfile& uiProfile_;
  DeviceProfilePtr deviceProfile_;
  logging::LoggerPtr logger_;
};

// The data points that must be equal on source and target: the profile's named list (names the
// device profile does not know are skipped) or, without one, the read-only dependencies.
std::vector<DeviceProperty> forcedEqualProperties(const std::optional<std::vector<std::string>>& namedList,
                                                  const UiProfile& uiProfile, DeviceProfilePtr deviceProfile,
                                                  logging::LoggerPtr logger);

// The first forced-equal data point whose values differ, as the refusal's message; none when all
// agree. A value missing on one side differs ("null"); missing on both is equal.
std::optional<std::string> firstForcedEqualDifference(const std::vector<DeviceProperty>& forcedEqual,
                                                      const PropertyToValueMap& source, const PropertyToValueMap& target);

bool sameDataProfile(const DeviceProfile& source, const DeviceProfile& target);

}  // namespace halvex::copy_paste
