// qvbus_simulator [bus code in hex]...: a line of bus devices on a pseudo-terminal. Prints the
// port name to open, then answers until interrupted. Each device answers op code 0x71 (read
// block) with its pool of that number, and every other command with "unknown command".
//
// qvbus_simulator --profile NAME [--address pp|qv1..qv16] [--profiles FOLDER] [--serial SERIAL]
//                 [--type TEXT] [--set DATAPOINT=VALUE]... [--profile NAME ...]...: devices made from
// delivered device profiles, each holding the profile's default values except those set; every
// "--profile" starts another device on the same line. "--wander DATAPOINT=LOW:HIGH" makes a
// measured number swing slowly between the two values (as --set gives them), so a demo's live
// values and trends move. The line "press" on standard input presses the button of every MID
// meter that waits for it, as the installer does to confirm an activation. A VAV compact controller
// (PROFILE_DDV_01_000002) answers as on a test rig and tells its changes; the line "values" prints
// what each one holds.
// "--memory ADDRESS=BYTES" (both hex, e.g. FA14=2000) puts bytes into a device's memory; the line
// "peek ADDRESS HEX COUNT" (e.g. "peek qv4 FB28 42") prints what the device at that bus address
// holds there, as "peek qv4 FB28: 0 0 1 244 ..." (decimal bytes), for a test to check a write;
// the line "value ADDRESS DATAPOINT" (e.g. "value qv4 SetPoint") prints the data point's value.
// "ask qv1 7A" prints the device's answer to that command ("ask qv1 7A: 1"), for values a
// command holds.
// "--communication-module qv|bacnet|modbus" gives the device an RS-485 communication module with
// that protocol's factory settings; the line "module" prints what every module holds. The line
// "where SERIAL" prints the bus address the device with that serial number answers at now, as
// "where SERIAL: QV4" ("PP" once de-addressed, "none" for no such device).
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <string>
#include <thread>
#include <utility>

#include <QCoreApplication>

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/device/image/eeprom_data.h"
#include "qvbus_simulator/communication_module.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/vav_controller.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

// The devices of the line, for their buttons, and the profile each was made from.
std::vector<std::shared_ptr<halvex::simulation::ProfileDeviceState>> gDevices;
std::map<uint64_t, halvex::DeviceProfile> gProfiles;
std::vector<std::shared_ptr<halvex::simulation::VavControllerState>> gVavControllers;

void printLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void printVavControllers(qvbus::Simulator& bus) {
  for (const auto& vav : gVavControllers)
    bus.withDeviceOf(vav->device->identity, [&](qvbus::Device& device) {
      std::printf("the VAV controller at bus code 0x%02X holds %s\n", device.busCode,
                  halvex::simulation::describeVavController(device, *vav).c_str());
    });
  if (gVavControllers.empty()) std::printf("no VAV controller on the line\n");
}

void pressButtons(qvbus::Simulator& bus) {
  bool pressed = false;
  for (const auto& state : gDevices) {
    if (!state->midMeter) continue;
    bus.withDeviceOf(state->identity, [&](qvbus::Device& device) {
      if (!halvex::simulation::pressMidMeterButton(device, *state->midMeter)) return;
      std::printf("the MID meter at bus code 0x%02X is activated\n", device.busCode);
      pressed = true;
    });
  }
  if (!pressed) std::printf("no MID meter waits for its button (write its activation first)\n");
  std::fflush(stdout);
}

// The RS-485 modules of the line, by the identity of the device that carries each.
std::vector<std::pair<uint64_t, std::shared_ptr<qvbus::CommunicationModuleState>>> gModules;

void printModules(qvbus::Simulator& bus) {
  for (const auto& carried : gModules)
    bus.withDeviceOf(carried.first, [&](qvbus::Device& device) {
      std::printf("the communication module at bus code 0x%02X: %s\n", device.busCode,
                  qvbus::describeCommunicationModule(carried.second->settings).c_str());
    });
  if (gModules.empty()) std::printf("no device carries a communication module\n");
  std::fflush(stdout);
}

std::optional<uint8_t> busCodeOf(const std::string& text);

// The addresses a device of the line can be given: PP and QV1 to QV16.
bool isAddressable(halvex::usb::AddressMode mode) {
  return mode == halvex::usb::AddressMode::pp ||
         (mode >= halvex::usb::AddressMode::qv_1 && mode <= halvex::usb::AddressMode::qv_16);
}

// The serial numbers of the line's devices, by their identity.
std::vector<std::pair<uint64_t, std::string>> gSerials;

// "where 12233-45679-090-013": the bus address that device answers at now.
void printWhere(qvbus::Simulator& bus, const std::string& command) {
  const std::string serial = command.substr(std::strlen("where "));
  std::string address = "none";
  for (const auto& [identity, own] : gSerials) {
    if (own != serial) continue;
    bus.withDeviceOf(identity, [&](qvbus::Device& device) {
      for (int position = 0; position < halvex::usb::addressModeCount; ++position) {
        const auto mode = *halvex::usb::addressModeAt(position);
        if (isAddressable(mode) && halvex::usb::busCode(mode) == device.busCode) address = halvex::usb::displayName(mode);
      }
    });
  }
  std::printf("where %s: %s\n", serial.c_str(), address.c_str());
}

// Runs `use` on the device that answers at that bus address now ("qv4"), inside the simulator;
// says so when none does.
void withDeviceAt(qvbus::Simulator& bus, const char* address,
                  const std::function<void(qvbus::Device&, const halvex::simulation::ProfileDeviceState&)>& use) {
  const auto code = busCodeOf(address);
  bool found = false;
  for (const auto& state : gDevices) {
    bus.withDeviceOf(state->identity, [&](qvbus::Device& device) {
      if (!code || device.busCode != *code || found) return;
      found = true;
      use(device, *state);
    });
  }
  if (!found) std::printf("no device at %s\n", address);
}

// "peek qv4 FB28 42": the memory bytes of the device that answers at that bus address now.
void peekMemory(qvbus::Simulator& bus, const std::string& command) {
  char address[16] = {0};
  unsigned start = 0, count = 0;
  if (std::sscanf(command.c_str(), "peek %15s %x %u", address, &start, &count) != 3) {
    std::printf("expected: peek ADDRESS HEX COUNT\n");
    return;
  }
  withDeviceAt(bus, address, [&](qvbus::Device& device, const halvex::simulation::ProfileDeviceState&) {
    std::printf("peek %s %X:", address, start);
    for (unsigned i = 0; i < count; ++i) {
      auto at = device.memory.find(start + i);
      std::printf(" %u", at == device.memory.end() ? 0u : static_cast<unsigned>(at->second));
    }
    std::printf("\n");
  });
}

// "value qv4 SetPoint": the value the device at that bus address holds for the data point now,
// decoded as the application reads it, e.g. "value qv4 SetPoint: 4450.0" (44.50 %).
void printValue(qvbus::Simulator& bus, const std::string& command) {
  char address[16] = {0}, name[128] = {0};
  if (std::sscanf(command.c_str(), "value %15s %127s", address, name) != 2) {
    std::printf("expected: value ADDRESS DATAPOINT\n");
    return;
  }
  withDeviceAt(bus, address, [&](qvbus::Device& device, const halvex::simulation::ProfileDeviceState& state) {
    const auto profile = gProfiles.find(state.identity);
    const auto property = profile == gProfiles.end() ? std::nullopt : profile->second.getDevicePropertyByName(name);
    const auto bytes = property ? halvex::simulation::heldProfileValueBytes(device, state, *property) : std::nullopt;
    if (!bytes) {
      std::printf("value %s %s: none\n", address, name);
      return;
    }
    try {
      std::printf("value %s %s: %s\n", address, name,
                  halvex::toString(halvex::DevicePropertyValueSerializer::deserialize(*bytes, *property)).c_str());
    } catch (const std::exception&) {
      std::printf("value %s %s: undecodable\n", address, name);
    }
  });
}

// "ask qv1 7A": the answer of the device at that bus address now to that command without
// parameters, as "ask qv1 7A: 0 1" (decimal bytes) or "ask qv1 7A: error 11".
void askDevice(qvbus::Simulator& bus, const std::string& command) {
  char address[16] = {0};
  unsigned opCode = 0;
  if (std::sscanf(command.c_str(), "ask %15s %x", address, &opCode) != 2 || opCode > 0xFF) {
    std::printf("expected: ask ADDRESS HEX\n");
    return;
  }
  withDeviceAt(bus, address, [&](qvbus::Device& device, const halvex::simulation::ProfileDeviceState&) {
    auto handler = device.handlers.find(static_cast<uint8_t>(opCode));
    const auto answer = handler == device.handlers.end() ? device.unknownCommand : handler->second(device, {});
    std::printf("ask %s %X:", address, opCode);
    if (answer.kind == qvbus::Answer::Kind::error) std::printf(" error");
    for (const auto byte : answer.data) std::printf(" %u", static_cast<unsigned>(byte));
    std::printf("\n");
  });
}

// The installer's commands, one a line on standard input: waits up to `timeoutMs` for them. False
// once the input has ended (or there is none), so the caller stops asking.
bool readCommands(qvbus::Simulator& bus, std::string& pending, int timeoutMs) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, timeoutMs) <= 0 || (input.revents & (POLLIN | POLLHUP)) == 0) return true;
  char buffer[256];
  const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) return false;
  pending.append(buffer, static_cast<size_t>(got));
  for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    std::string command = pending.substr(0, end);
    pending.erase(0, end + 1);
    while (!command.empty() && (command.back() == '\r' || command.back() == ' ')) command.pop_back();
    if (command == "press") pressButtons(bus);
    else if (command == "values") printVavControllers(bus);
    else if (command.starts_with("peek ")) peekMemory(bus, command);
    else if (command.starts_with("value ")) printValue(bus, command);
    else if (command.starts_with("ask ")) askDevice(bus, command);
    else if (command == "module") printModules(bus);
    else if (command.starts_with("where ")) printWhere(bus, command);
    else if (!command.empty())
      std::printf("unknown command \"%s\" (known: press, values, peek, value, ask, module, where)\n", command.c_str());
    std::fflush(stdout);
  }
  return true;
}

std::vector<halvex::simulation::WanderingValue> gWandering;

int usage(const char* message) {
  std::fprintf(stderr, "%s\nusage: qvbus_simulator [BUS CODE (hex)]...\n"
                       "       qvbus_simulator --profile NAME [--address pp|qv1..qv16] [--profiles FOLDER]\n"
                       "                       [--serial SERIAL] [--type TEXT] [--set DATAPOINT=VALUE]...\n"
                       "                       [--wander DATAPOINT=LOW:HIGH]... [--communication-module qv|bacnet|modbus]\n",
               message);
  return 2;
}

// "pp", "qv1" ... "qv16", as the address is shown, in any case.
std::optional<uint8_t> busCodeOf(const std::string& text) {
  for (int position = 0; position < halvex::usb::addressModeCount; ++position) {
    const auto mode = *halvex::usb::addressModeAt(position);
    if (isAddressable(mode) && strcasecmp(halvex::usb::displayName(mode).c_str(), text.c_str()) == 0)
      return halvex::usb::busCode(mode);
  }
  return std::nullopt;
}

std::optional<halvex::DevicePropertyValue> parseValue(const halvex::DeviceProperty& property, const std::string& text) {
  switch (property.type) {
    case halvex::PropertyType::string:
      return halvex::StringPropertyValue{text};
    case halvex::PropertyType::serial: {
      auto serial = halvex::SerialNumberStringParser::parse(text);
      if (!serial) return std::nullopt;
      return halvex::SerialNumberPropertyValue{*serial};
    }
    case halvex::PropertyType::integer:
    case halvex::PropertyType::real:
      break;
  }
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return std::nullopt;
  return halvex::NumberPropertyValue{number};
}

// One device of the line: "--profile NAME" and the options after it up to the next "--profile".
int serveProfileDevice(qvbus::Simulator& bus, const std::vector<std::string>& options, std::set<uint8_t>& used) {
  std::string name, folder = HALVEX_DEVICE_PROFILES_DIR, address = "pp";
  halvex::simulation::ProfileDeviceSettings settings{halvex::SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12), "Simulated device", {}};
  std::map<std::string, std::string> texts;
  std::map<std::string, std::pair<std::string, std::string>> wandering;
  std::optional<qvbus::CommunicationModuleSettings> module;
  std::map<uint32_t, uint8_t> memory;
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string& option = options[i];
    if (i + 1 >= options.size()) return usage(("missing value after " + option).c_str());
    const std::string& value = options[++i];
    if (option == "--profile") {
      name = value;
    } else if (option == "--address") {
      address = value;
    } else if (option == "--profiles") {
      folder = value;
    } else if (option == "--type") {
      settings.type = value;
    } else if (option == "--serial") {
      auto serial = halvex::SerialNumberStringParser::parse(value);
      if (!serial) return usage(("not a serial number: " + value).c_str());
      settings.serialNumber = *serial;
    } else if (option == "--set") {
      const auto equals = value.find('=');
      if (equals == std::string::npos) return usage(("expected DATAPOINT=VALUE: " + value).c_str());
      texts[value.substr(0, equals)] = value.substr(equals + 1);
    } else if (option == "--wander") {
      const auto equals = value.find('=');
      const auto colon = value.find(':', equals == std::string::npos ? 0 : equals);
      if (equals == std::string::npos || colon == std::string::npos) return usage(("expected DATAPOINT=LOW:HIGH: " + value).c_str());
      wandering[value.substr(0, equals)] = {value.substr(equals + 1, colon - equals - 1), value.substr(colon + 1)};
    } else if (option == "--communication-module") {
      module = qvbus::communicationModuleFactorySettings(value);
      if (!module) return usage(("not a protocol of the communication module: " + value).c_str());
    } else if (option == "--memory") {
      const auto equals = value.find('=');
      const std::string bytes = equals == std::string::npos ? std::string() : value.substr(equals + 1);
      char* end = nullptr;
      const unsigned long start = std::strtoul(value.c_str(), &end, 16);
      if (equals == std::string::npos || end != value.c_str() + equals || bytes.empty() || bytes.size() % 2 ||
          bytes.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return usage(("expected ADDRESS=BYTES in hex: " + value).c_str());
      for (size_t b = 0; b < bytes.size(); b += 2)
        memory[static_cast<uint32_t>(start + b / 2)] = static_cast<uint8_t>(std::stoul(bytes.substr(b, 2), nullptr, 16));
    } else {
      return usage(("unknown option " + option).c_str());
    }
  }
  const auto code = busCodeOf(address);
  if (!code) return usage(("not a bus address: " + address).c_str());
  if (!used.insert(*code).second) return usage(("two devices at " + address).c_str());
  const auto profile = halvex::simulation::loadProfileFile(folder, name);
  if (!profile) return usage(("no usable profile " + name + " in " + folder).c_str());
  for (const auto& [point, text] : texts) {
    const auto property = profile->getDevicePropertyByName(point);
    if (!property) return usage(("the profile has no data point " + point).c_str());
    const auto value = parseValue(*property, text);
    if (!value) return usage(("not a value for " + point + ": " + text).c_str());
    settings.values[point] = *value;
  }
  std::vector<halvex::simulation::WanderingValue> moving;
  for (const auto& [point, range] : wandering) {
    const auto property = profile->getDevicePropertyByName(point);
    if (!property) return usage(("the profile has no data point " + point).c_str());
    const auto low = parseValue(*property, range.first), high = parseValue(*property, range.second);
    const auto* lowNumber = low ? std::get_if<halvex::NumberPropertyValue>(&*low) : nullptr;
    const auto* highNumber = high ? std::get_if<halvex::NumberPropertyValue>(&*high) : nullptr;
    if (!lowNumber || !highNumber) return usage(("not a number range for " + point).c_str());
    moving.push_back({nullptr, *property, lowNumber->value, highNumber->value});
  }
  std::shared_ptr<halvex::simulation::ProfileDeviceState> state;
  if (halvex::simulation::isVavControllerProfile(*profile)) {
    gVavControllers.push_back(halvex::simulation::installVavController(bus, *code, *profile, settings, 150, printLine));
    state = gVavControllers.back()->device;
  } else {
    state = halvex::simulation::installProfileDevice(bus, *code, *profile, settings);
  }
  // A device of this line knows the bus speeds, not the service plug's.
  bus.withDeviceOf(state->identity, [&memory](qvbus::Device& device) {
    device.speeds = {1200, 9600};
    for (const auto& [at, byte] : memory) device.memory[at] = byte;
  });
  gDevices.push_back(state);
  gSerials.emplace_back(state->identity, settings.serialNumber.representation());
  gProfiles.emplace(state->identity, *profile);
  if (module)
    bus.withDeviceOf(state->identity, [&](qvbus::Device& device) {
      gModules.emplace_back(state->identity, qvbus::installCommunicationModule(device, *module));
    });
  for (auto& w : moving) {
    w.state = state;
    gWandering.push_back(std::move(w));
  }
  std::printf("%s at %s (bus code 0x%02X)%s\n", name.c_str(), address.c_str(), *code,
              module ? " with a communication module" : "");
  return 0;
}

// Each "--profile" starts the options of another device on the same line.
int serveProfile(qvbus::Simulator& bus, int argc, char** argv) {
  std::vector<std::vector<std::string>> devices;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--profile" || devices.empty()) devices.emplace_back();
    devices.back().push_back(arg);
  }
  std::set<uint8_t> used;
  for (const auto& options : devices) {
    if (std::find(options.begin(), options.end(), "--profile") == options.end()) return usage("missing --profile");
    if (const int failed = serveProfileDevice(bus, options, used)) return failed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  QCoreApplication application(argc, argv);  // the profile loader logs through the main worker
  qvbus::Simulator bus;
  if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    if (const int failed = serveProfile(bus, argc, argv)) return failed;
  } else {
    for (int i = 1; i < argc || i == 1; ++i) {
      const uint8_t code = i < argc ? static_cast<uint8_t>(std::strtoul(argv[i], nullptr, 16)) : 0x01;
      auto& device = bus.addDevice(code);
      device.pools[1] = {0x12, 0x34};
      device.onCommand(0x71, [](qvbus::Device& d, const qvbus::Bytes& p) {
        if (p.empty() || !d.pools.count(p[0])) return qvbus::Answer::error(17);
        return qvbus::Answer::ok(d.pools[p[0]]);
      });
      std::printf("device at bus code 0x%02X\n", code);
    }
  }
  std::printf("%s\n", bus.slavePath().c_str());
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  int tick = 0;
  bool commands = true;
  std::string pending;
  while (!gStop) {
    if (commands) commands = readCommands(bus, pending, 100);
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (++tick % 10 == 0)
      halvex::simulation::wander(bus, gWandering, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  return 0;
}
