/*
 * Turns a device profile into a simulated bus device and later changes or reads back the values it
 * holds. installProfileDevice prepares a local device with the standard commands, gives the data
 * points their places, adds the MID meter and only then moves the result onto the bus. A pool wins
 * over a memory address, and that over a command's own answer; setProfileValue and
 * heldProfileValueBytes follow the same order, so the three must change together. Command answers
 * live in the shared ProfileDeviceState, which the handlers look up on each call.
 */
#include "qvbus_simulator/profile_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/device_profile/device_property_extensions.h"

namespace halvex::simulation {
namespace {

namespace ops = usb::PredefinedQvOperations;

constexpr int64_t kTypeAddress = 0xFA68;
constexpr int64_t kTypePool = 50003;
constexpr uint32_t kDeviceVersionPool = 50006;
// The answer's first byte carries the data length from bit 4 upwards. A length of 8 would set
// 0x80, the bit that tells an error answer (0x8D) from a good one (0x0D).
constexpr size_t kMaxAnswerBytes = 7;

// The kind of value has to suit the property's type, since it goes to the same serializer as a
// given value. Both number types leave the switch and share the last return.
DevicePropertyValue blankValue(const DeviceProperty& property) {
  switch (property.type) {
    case PropertyType::string:
      return StringPropertyValue{};
    case PropertyType::serial:
      return SerialNumberPropertyValue{SerialNumber(0, 0, 0, 0, 0, 0, 0, 0)};
    case PropertyType::integer:
    case PropertyType::real:
      break;
  }
  return NumberPropertyValue{};
}

// The data-layout version the bus side reads to find the profile: "PROFILE_DDV_HH_DDDDDD".
std::optional<qvbus::Bytes> deviceVersionBytes(const std::string& profileName) {
  unsigned header = 0, data = 0;
  char end = 0;
  // The final %c is there to fail: exactly two conversions mean the name ends after the data part,
  // while a longer name gives three and is refused. PROFILE_DDV_12_010203 yields the bytes 12 01
  // 02 03 (hex).
  if (std::sscanf(profileName.c_str(), "PROFILE_DDV_%2X_%6X%c", &header, &data, &end) != 2) return std::nullopt;
  return qvbus::Bytes{static_cast<uint8_t>(header), static_cast<uint8_t>(data >> 16), static_cast<uint8_t>(data >> 8),
                      static_cast<uint8_t>(data)};
}

}  // namespace

qvbus::Bytes profileValueBytes(const DeviceProperty& property, const std::optional<DevicePropertyValue>& value) {
  const auto chosen = value ? *value : property.defaultValue ? *property.defaultValue : blankValue(property);
  qvbus::Bytes bytes;
  try {
    bytes = DevicePropertySerializeExtension::serialize(property, chosen);
  } catch (const std::exception&) {
    bytes.clear();
  }
  // Reached with no bytes both after a failed encoding and when the serializer returns nothing. A
  // two-byte data point then holds 00 00, and a negative size counts as 0.
  if (bytes.empty()) bytes.assign(static_cast<size_t>(std::max<int64_t>(0, property.numberOfBytes)), 0);
  return bytes;
}

std::shared_ptr<ProfileDeviceState> installProfileDevice(qvbus::Simulator& bus, uint8_t busCode, const DeviceProfile& profile,
                                                         const ProfileDeviceSettings& settings) {
  qvbus::Device device;
  device.busCode = busCode;
  const auto serialBytes = SerialNumberSerializer::serialize(settings.serialNumber);
  std::array<uint8_t, 7> serial{};
  // A shorter serial number leaves zeros at the end, a longer one is cut to seven bytes.
  std::copy_n(serialBytes.begin(), std::min(serialBytes.size(), serial.size()), serial.begin());
  auto state = std::make_shared<ProfileDeviceState>();
  // A real device accepts the bus login with the unlock value the system is built with.
  state->standard = qvbus::makeStandardDevice(device, serial, settings.type, usb::QvLoginValue::configured());
  // Stored before the loop, so a data point that itself uses this pool replaces it.
  if (auto version = deviceVersionBytes(profile.name())) device.pools[kDeviceVersionPool] = *version;

  for (const auto& property : profile.properties()) {
    std::optional<DevicePropertyValue> value;
    if (auto given = settings.values.find(property.name); given != settings.values.end()) value = given->second;
    const auto& read = property.readOperation;
    // The type text answers where the bus scan reads it: the type's memory address or its data pool.
    const bool typeText = (read && read->opCode == ops::peek(0).opCode && read->address == kTypeAddress) ||
                          (property.poolId && *property.poolId == kTypePool);
    if (!value && typeText) value = StringPropertyValue{settings.type};
    if (property.poolId) {
      device.pools[static_cast<uint32_t>(*property.poolId)] = profileValueBytes(property, value);
      continue;
    }
    if (!read) continue;
    if (read->opCode == ops::peek(0).opCode && read->address) {
      const auto bytes = profileValueBytes(property, value);
      // One byte per address, counting up: two bytes read from 0xFA68 lie at 0xFA68 and 0xFA69.
      for (size_t i = 0; i < bytes.size(); ++i) device.memory[static_cast<uint32_t>(*read->address + static_cast<int64_t>(i))] = bytes[i];
      continue;
    }
    if (read->opCode == ops::getQvAddress().opCode) {
      // The bus code is taken from the device at the time of the call, so the answer stays right
      // after an address assignment has moved it.
      device.onCommand(static_cast<uint8_t>(ops::getQvAddress().opCode), [](qvbus::Device& d, const qvbus::Bytes&) { return qvbus::Answer::ok({d.busCode}); });
      continue;
    }
    if (read->opCode == ops::getSeriesNo().opCode) continue;  // the standard command answers it
    const auto opCode = read->opCode;
    const auto start = static_cast<size_t>(std::max<int64_t>(0, read->startResponseParameterBytes));
    state->commandData[opCode] = profileValueBytes(property, value);
    device.onCommand(static_cast<uint8_t>(opCode), [state, opCode, start](qvbus::Device&, const qvbus::Bytes&) {
      // The data follows `start` zero bytes. With start 2, four data bytes make an answer of six,
      // while six data bytes would make eight and lose the last one.
      qvbus::Bytes answer(start, 0);
      const auto& data = state->commandData[opCode];
      answer.insert(answer.end(), data.begin(), data.end());
      answer.resize(std::min(answer.size(), kMaxAnswerBytes));  // what one answer telegram carries
      return qvbus::Answer::ok(answer);
    });
    const auto& write = property.writeOperation;
    // No handler is added for these two op codes, so one the device already has for them stays in
    // place.
    if (!write || write->opCode == ops::poke(0).opCode || write->opCode == ops::setQvAddress().opCode) continue;
    const bool fromTemplate = write->parameterTemplate.has_value() && write->lengthRequestParameterBytes > 0;
    const auto from = static_cast<size_t>(std::max<int64_t>(0, write->startRequestParameterBytes));
    const auto length = static_cast<size_t>(std::max<int64_t>(0, write->lengthRequestParameterBytes));
    // Written data is stored under the op code of the read command, so the next read answers with
    // it. With from 1 and length 2, the parameters 05 06 07 store 06 07, and fewer than three
    // bytes get error 14. Without a template the whole parameter block becomes the value.
    device.onCommand(static_cast<uint8_t>(write->opCode),
                     [state, opCode, fromTemplate, from, length](qvbus::Device&, const qvbus::Bytes& p) {
                       if (!fromTemplate) {
                         state->commandData[opCode] = p;
                       } else {
                         if (from + length > p.size()) return qvbus::Answer::error(14);
                         state->commandData[opCode].assign(p.begin() + static_cast<std::ptrdiff_t>(from),
                                                           p.begin() + static_cast<std::ptrdiff_t>(from + length));
                       }
                       return qvbus::Answer::ok({});
                     });
  }
  // Wraps the pool write handlers the device has at this moment, so it must follow everything that
  // registers commands.
  state->midMeter = installMidMeter(device, state->standard, profile);
  bus.addDevice(busCode);
  // The move overwrites the whole placed device, so the identity the simulator gave it is copied
  // over first; without that, withDeviceOf could not find it. The swap runs inside withDevice
  // because the simulator's thread uses the same devices under that lock.
  bus.withDevice(busCode, [&device, &state](qvbus::Device& placed) {
    device.identity = placed.identity;
    state->identity = placed.identity;
    placed = std::move(device);
  });
  return state;
}

void setProfileValue(qvbus::Device& device, ProfileDeviceState& state, const DeviceProperty& property,
                     const DevicePropertyValue& value) {
  const auto bytes = profileValueBytes(property, value);
  if (property.poolId) {
    // Goes straight into the pool and not through the write commands, so a locked MID meter does
    // not stop it.
    device.pools[static_cast<uint32_t>(*property.poolId)] = bytes;
    return;
  }
  const auto& read = property.readOperation;
  if (!read) return;
  if (read->opCode == ops::peek(0).opCode && read->address) {
    for (size_t i = 0; i < bytes.size(); ++i) device.memory[static_cast<uint32_t>(*read->address + static_cast<int64_t>(i))] = bytes[i];
    return;
  }
  // Only op codes that installProfileDevice entered are updated; a data point answered by the bus
  // code or serial number command is left unchanged.
  if (auto data = state.commandData.find(read->opCode); data != state.commandData.end()) data->second = bytes;
}

std::optional<qvbus::Bytes> heldProfileValueBytes(const qvbus::Device& device, const ProfileDeviceState& state,
                                                  const DeviceProperty& property) {
  if (property.poolId) {
    const auto pool = device.pools.find(static_cast<uint32_t>(*property.poolId));
    return pool == device.pools.end() ? std::nullopt : std::optional<qvbus::Bytes>(pool->second);
  }
  const auto& read = property.readOperation;
  if (!read) return std::nullopt;
  if (read->opCode == ops::peek(0).opCode && read->address) {
    qvbus::Bytes bytes;
    // The length comes from the profile, and an address that was never filled reads as 0, so the
    // result always has numberOfBytes bytes.
    for (int64_t i = 0; i < std::max<int64_t>(0, property.numberOfBytes); ++i) {
      const auto at = device.memory.find(static_cast<uint32_t>(*read->address + i));
      bytes.push_back(at == device.memory.end() ? 0 : at->second);
    }
    return bytes;
  }
  const auto data = state.commandData.find(read->opCode);
  return data == state.commandData.end() ? std::nullopt : std::optional<qvbus::Bytes>(data->second);
}

void wander(qvbus::Simulator& bus, const std::vector<WanderingValue>& values, double seconds, double periodSeconds) {
  // Runs smoothly from 0 to 1 and back within one period, which must not be zero. Between 20 and
  // 60 with a period of 90 s, the value is 20 at the start, 40 after 22.5 s, 60 after 45 s and 20
  // again after 90 s.
  const double share = 0.5 - 0.5 * std::cos(2 * M_PI * seconds / periodSeconds);
  for (const auto& w : values) {
    const DevicePropertyValue value = NumberPropertyValue{std::round(w.low + (w.high - w.low) * share)};
    // Looked up by identity because the bus code may have changed. When the device has been
    // removed, nothing is set and the loop goes on.
    bus.withDeviceOf(w.state->identity, [&](qvbus::Device& device) { setProfileValue(device, *w.state, w.property, value); });
  }
}

std::optional<DeviceProfile> loadProfileFile(const std::string& folder, const std::string& name) {
  std::ifstream in(folder + "/" + name + ".xml");
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // The loader gets the bare name, without folder or extension, beside the whole text.
  return loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
}

}  // namespace halvex::simulation
