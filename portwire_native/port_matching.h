#pragma once
#include <optional>
#include <string>
#include <vector>

#include "portwire_native/device_source.h"
#include "portwire_native/port_notification.h"

// Matching serial devices against the callers' filters by Windows-style hardware ids, so the
// filters (vendor id, product id, kind) mean what they mean on Windows.
namespace halvex::portwire {

struct PortFilter {
  std::string pattern;
  int32_t tag;
};

struct PortRecord {
  int32_t event;
  int32_t tag;
  std::string portName;
  std::string friendlyName;
  std::string deviceIdPart;
};

// kind 1: "FTDIBUS\COMPORT&VID_" + vendor + "&PID_" + product; else "USB\VID_" ... "&MI_00".
std::string hardwareIdPattern(const std::string& vendorId, const std::string& productId, int32_t kind);
std::vector<PortFilter> copyFilters(uint32_t count, const PortNotificationFilter* filters);
// The hardware ids Windows lists for the device (upper-case hexadecimal).
std::vector<std::string> hardwareIds(const DeviceProperties& device);
// The device instance id Windows would give it.
std::string deviceInstanceId(const DeviceProperties& device);
// Text after the first "+" up to the next backslash when the id holds two or more "+"; else the id.
std::string deviceIdPart(const std::string& instanceId);
// Tag of the first filter (in the caller's order) one of whose ids equals the pattern exactly.
std::optional<int32_t> matchTag(const std::vector<PortFilter>& filters, const DeviceProperties& device);
// The record reported for the device; removal records carry only the port name.
PortRecord makeRecord(bool arrival, int32_t tag, const DeviceProperties& device);

}  // namespace halvex::portwire
