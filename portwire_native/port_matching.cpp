/*
 * Translates udev properties into the id strings Windows would use and picks the caller's filter
 * that fits. copyFilters turns the filters into patterns; matchTag then builds a device's ids and
 * compares them as plain text, so hardwareIdPattern and hardwareIds must keep the same spelling.
 * makeRecord combines such a tag with the device's names. Devices on the ftdi_sio driver take a
 * separate id form in both the hardware and the instance ids.
 */
#include "portwire_native/port_matching.h"

#include <algorithm>
#include <cctype>

#include "platform/utf16.h"

namespace halvex::portwire {
namespace {

std::string property(const DeviceProperties& device, const std::string& key) {
  auto it = device.find(key);
  return it == device.end() ? std::string() : it->second;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool isFtdi(const DeviceProperties& device) { return property(device, "ID_USB_DRIVER") == "ftdi_sio"; }

// udev's product text: ID_MODEL_ENC with its \xNN escapes decoded, else ID_MODEL with its
// underscores (udev's stand-in for spaces) turned back.
std::string productName(const DeviceProperties& device) {
  const std::string encoded = property(device, "ID_MODEL_ENC");
  std::string out;
  if (!encoded.empty()) {
    for (size_t i = 0; i < encoded.size(); ++i) {
      // "USB\x20UART" gives "USB UART": the escape is four characters long, so i moves on by three
      // and the loop adds the fourth.
      if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
        out += static_cast<char>(std::stoi(encoded.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        out += encoded[i];
      }
    }
  } else {
    out = property(device, "ID_MODEL");
    std::replace(out.begin(), out.end(), '_', ' ');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string hardwareIdPattern(const std::string& vendorId, const std::string& productId, int32_t kind) {
  // The ids are used as given, while hardwareIds upper-cases its own, so a filter for "10c4" does
  // not match a device that "10C4" would.
  if (kind == 1) return "FTDIBUS\\COMPORT&VID_" + vendorId + "&PID_" + productId;
  return "USB\\VID_" + vendorId + "&PID_" + productId + "&MI_00";
}

std::vector<PortFilter> copyFilters(uint32_t count, const PortNotificationFilter* filters) {
  std::vector<PortFilter> copies;
  for (uint32_t i = 0; i < count; ++i)
    copies.push_back({hardwareIdPattern(platform::utf16ToUtf8(filters[i].vendorId),
                                        platform::utf16ToUtf8(filters[i].productId), filters[i].kind),
                      filters[i].tag});
  return copies;
}

std::vector<std::string> hardwareIds(const DeviceProperties& device) {
  const std::string vid = upper(property(device, "ID_VENDOR_ID")), pid = upper(property(device, "ID_MODEL_ID"));
  if (vid.empty() || pid.empty()) return {};
  if (isFtdi(device)) return {"FTDIBUS\\COMPORT&VID_" + vid + "&PID_" + pid};
  std::string interface = property(device, "ID_USB_INTERFACE_NUM");
  // A missing interface number counts as 00, the interface hardwareIdPattern asks for, so such a
  // device can still match.
  if (interface.empty()) interface = "00";
  std::vector<std::string> ids;
  const std::string revision = property(device, "ID_REVISION");
  if (!revision.empty()) ids.push_back("USB\\VID_" + vid + "&PID_" + pid + "&REV_" + upper(revision) + "&MI_" + interface);
  ids.push_back("USB\\VID_" + vid + "&PID_" + pid + "&MI_" + interface);
  return ids;
}

std::string deviceInstanceId(const DeviceProperties& device) {
  const std::string vid = upper(property(device, "ID_VENDOR_ID")), pid = upper(property(device, "ID_MODEL_ID"));
  const std::string serial = property(device, "ID_SERIAL_SHORT");
  if (isFtdi(device)) return "FTDIBUS\\VID_" + vid + "+PID_" + pid + "+" + serial + "\\0000";
  std::string interface = property(device, "ID_USB_INTERFACE_NUM");
  if (interface.empty()) interface = "00";
  return "USB\\VID_" + vid + "&PID_" + pid + "&MI_" + interface + "\\" + serial;
}

std::string deviceIdPart(const std::string& instanceId) {
  // "FTDIBUS\VID_0403+PID_6001+AB12\0000" gives "PID_6001+AB12". An id with fewer than two plus
  // signs, such as a USB one whose serial has none, comes back whole. The count also guarantees
  // that the find below succeeds.
  if (std::count(instanceId.begin(), instanceId.end(), '+') < 2) return instanceId;
  const size_t start = instanceId.find('+') + 1;
  const size_t end = instanceId.find('\\', start);
  return instanceId.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<int32_t> matchTag(const std::vector<PortFilter>& filters, const DeviceProperties& device) {
  const std::vector<std::string> ids = hardwareIds(device);
  // Filters form the outer loop so that their order decides when several match, not the order of
  // the device's ids.
  for (const auto& filter : filters)
    for (const auto& id : ids)
      if (id == filter.pattern) return filter.tag;
  return std::nullopt;
}

PortRecord makeRecord(bool arrival, int32_t tag, const DeviceProperties& device) {
  const std::string port = property(device, "DEVNAME");
  if (!arrival) return {0, tag, port, "", ""};
  std::string friendly = productName(device);
  // Product "USB UART" on /dev/ttyUSB0 reads "USB UART (/dev/ttyUSB0)"; with no product name the
  // port stands alone.
  friendly = friendly.empty() ? port : friendly + " (" + port + ")";
  return {1, tag, port, friendly, deviceIdPart(deviceInstanceId(device))};
}

}  // namespace halvex::portwire
