/*
 * Simulates the module with two command handlers on a bus device that share one
 * CommunicationModuleState. Writes stage blocks, and a write of block 7 with the execute bit
 * starts the command held in block 0, so the other blocks have to be written first. Time passes
 * through reads of block 7: each one lowers busyLeft, and the last calls finish, which runs the
 * command and rewrites the blocks from the settings. A master that stops reading block 7 therefore
 * never sees the command end.
 */
#include "qvbus_simulator/communication_module.h"

#include <array>

namespace qvbus {
namespace {

constexpr uint8_t kGetInfofield = 53;
constexpr uint8_t kSetInfofield = 52;
constexpr uint8_t kExecuteBit = 0x08;
constexpr uint8_t kTakeOver = 2;
constexpr uint8_t kReport = 3;
// A block number the module has not, or a block that is not five bytes.
constexpr uint8_t kParameterOutOfRange = 17;
constexpr uint8_t kModuleCodeValid = 10;

bool isSettingsBlock(int block) { return block == 1 || block == 2 || block == 3 || block == 7; }

// The blocks as the module reports the settings.
void report(CommunicationModuleState& m) {
  const auto& s = m.settings;
  m.blocks[1] = {s.sourcePoint, s.mode, s.maxMaster, 0, 0};
  // High byte first: instance 300 becomes 0, 0, 1, 44.
  m.blocks[2] = {static_cast<uint8_t>(s.instanceNumber >> 24), static_cast<uint8_t>(s.instanceNumber >> 16),
                 static_cast<uint8_t>(s.instanceNumber >> 8), static_cast<uint8_t>(s.instanceNumber), 0};
  m.blocks[3] = {0, 0, 0, 0, 0};
  // The execute bit is left out here, which is how the master sees it cleared when a command ends.
  m.blocks[7] = {static_cast<uint8_t>((s.terminationResistor ? 0x01 : 0x00) | m.defaultFlags), s.address, s.baseAddress, s.baudrate, s.format};
}

void takeOver(CommunicationModuleState& m) {
  const Bytes& b1 = m.blocks[1];
  const Bytes& b2 = m.blocks[2];
  const Bytes& b7 = m.blocks[7];
  const uint8_t flags = b7[0];
  // Keeps the two factory-default bits without the execute bit, so 0x0D is stored as 0x04 and
  // report can show it.
  m.defaultFlags = flags & 0x06;
  if (flags & 0x02) {  // reset to factory default wins over the staged values
    m.settings = m.factoryDefault;
    // Leaving here also keeps factoryDefault unchanged when bit 0x04 is set as well.
    return;
  }
  CommunicationModuleSettings s;
  s.terminationResistor = (flags & 0x01) != 0 && !m.withoutTerminationResistor;
  s.address = b7[1];
  s.baseAddress = b7[2];
  s.baudrate = b7[3];
  s.format = b7[4];
  s.sourcePoint = b1[0];
  s.mode = b1[1];
  s.maxMaster = b1[2];
  s.instanceNumber = (static_cast<uint32_t>(b2[0]) << 24) | (static_cast<uint32_t>(b2[1]) << 16) |
                     (static_cast<uint32_t>(b2[2]) << 8) | b2[3];
  m.settings = s;
  // Stores the settings after the resistor rule above, so a module without one never gets it on
  // through a later reset.
  if (flags & 0x04) m.factoryDefault = s;
}

// The command of block 0 has run: the module shows its settings and its code again.
void finish(CommunicationModuleState& m) {
  // With another module code the command counts as 0: nothing is taken over or counted, but the
  // blocks are still rewritten and the busy time ends.
  const uint8_t command = m.moduleCode == kModuleCodeValid ? m.blocks[0][1] : 0;
  if (command == kTakeOver) {
    takeOver(m);
    ++m.takeOvers;
  } else if (command == kReport) {
    ++m.reports;
  }
  // Has to follow takeOver, because it overwrites the staged blocks that takeOver reads. After any
  // other command the staged values are lost. Block 0 keeps its command byte, so setting the
  // execute bit again repeats that command.
  report(m);
  m.blocks[0][0] = m.moduleCode;
  m.busyLeft = 0;
}

}  // namespace

std::shared_ptr<CommunicationModuleState> installCommunicationModule(Device& device,
                                                                     const CommunicationModuleSettings& settings) {
  auto module = std::make_shared<CommunicationModuleState>();
  module->settings = settings;
  module->factoryDefault = settings;
  // Gives the settings blocks their five bytes before the first command; takeOver indexes them
  // without checking their size.
  report(*module);
  module->blocks[0] = {module->moduleCode, 0, 0, 0, 0};

  device.onCommand(kGetInfofield, [module](Device&, const Bytes& p) {
    auto& m = *module;
    if (p.size() != 1 || (p[0] != 0 && !isSettingsBlock(p[0]))) return Answer::error(kParameterOutOfRange);
    if (p[0] == 0) {
      Bytes control = m.blocks[0];
      // A zero stays zero, so a control block that the master cleared still reads as cleared. The
      // change is made to the copy, not to the stored block.
      if (m.busyLeft == 0 && control[0] != 0) control[0] = m.moduleCode;  // a changed code shows at once
      return Answer::ok(control);
    }
    // With busyReads at 3, two reads still show the execute bit; the third runs the command and
    // already returns the rewritten block.
    if (p[0] == 7 && m.busyLeft > 0 && --m.busyLeft == 0) finish(m);
    return Answer::ok(m.blocks[p[0]]);
  });

  device.onCommand(kSetInfofield, [module](Device&, const Bytes& p) {
    auto& m = *module;
    if (p.size() != 6 || (p[0] != 0 && !isSettingsBlock(p[0]))) return Answer::error(kParameterOutOfRange);
    const Bytes data(p.begin() + 1, p.end());
    // The write is acknowledged but its data is dropped.
    if (m.busyLeft > 0) return Answer::ok({});  // a running command is not disturbed
    m.blocks[p[0]] = data;
    if (p[0] == 7 && (data[0] & kExecuteBit)) {
      // At least one read is needed, since finish is reached just when the count falls from 1 to
      // 0.
      m.busyLeft = m.busyReads < 1 ? 1 : m.busyReads;
      m.blocks[0][0] = 0;  // busy: no valid code until the command has run
    }
    return Answer::ok({});
  });
  return module;
}

CommunicationModuleOnBus installCommunicationModule(Simulator& bus, uint8_t busCode,
                                                    const CommunicationModuleSettings& settings) {
  // Identity 0 and a null state remain if the callback below isn't run.
  CommunicationModuleOnBus installed{&bus, 0, nullptr};
  bus.withDevice(busCode, [&](Device& device) {
    installed.deviceIdentity = device.identity;
    installed.state = installCommunicationModule(device, settings);
  });
  return installed;
}

CommunicationModuleState CommunicationModuleOnBus::read() const {
  CommunicationModuleState copy;
  // Copied inside the callback, so the caller gets a snapshot that later commands don't alter;
  // without a call it is a default state.
  bus->withDeviceOf(deviceIdentity, [&](Device&) { copy = *state; });
  return copy;
}

void CommunicationModuleOnBus::change(const std::function<void(CommunicationModuleState&)>& fn) const {
  // Changed settings don't reach the blocks until a command finishes, whereas a changed module
  // code shows at the next read of block 0 while the module is ready.
  bus->withDeviceOf(deviceIdentity, [&](Device&) { fn(*state); });
}

std::optional<CommunicationModuleSettings> communicationModuleFactorySettings(const std::string& protocol) {
  // Fields not set below keep the defaults of the struct, such as termination off and, for "qv",
  // address 0.
  CommunicationModuleSettings s;
  s.baudrate = 0;
  s.maxMaster = 1;
  s.instanceNumber = 1;
  if (protocol == "qv") {
    s.mode = 0;
    s.format = 0;
  } else if (protocol == "bacnet") {
    s.mode = 1;
    s.address = 1;
    s.format = 1;
    s.baudrate = 2;
    s.maxMaster = 127;
  } else if (protocol == "modbus") {
    s.mode = 2;
    s.address = 1;
    s.format = 2;
    s.baudrate = 1;
  } else {
    return std::nullopt;
  }
  return s;
}

std::string describeCommunicationModule(const CommunicationModuleSettings& s) {
  static const std::array<const char*, 3> modes{"QV-Bus", "BACnet MS/TP", "Modbus RTU"};
  static const std::array<const char*, 5> rates{"9600", "19200", "38400", "76800", "115200"};
  static const std::array<const char*, 4> formats{"8N2", "8N1", "8E1", "8O1"};
  const auto pick = [](const auto& names, uint8_t value) {
    // A value beyond the list is printed as a number, e.g. "value 7" for baud rate 7, instead of
    // indexing past the end.
    return static_cast<size_t>(value) < names.size() ? std::string(names[value]) : "value " + std::to_string(value);
  };
  return "mode " + pick(modes, s.mode) + ", address " + std::to_string(s.address) + ", baud rate " + pick(rates, s.baudrate) +
         ", format " + pick(formats, s.format) + ", termination " + (s.terminationResistor ? "on" : "off") +
         ", source point " + (s.sourcePoint == 0 ? "analogue" : s.sourcePoint == 1 ? "bus" : "value " + std::to_string(s.sourcePoint)) +
         ", max master " + std::to_string(s.maxMaster) + ", instance " + std::to_string(s.instanceNumber) +
         ", base address " + std::to_string(s.baseAddress);
}

}  // namespace qvbus
