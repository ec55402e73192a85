#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qvbus_simulator/qvbus_simulator.h"

// The RS-485 communication module that some bus devices carry, behind the device's info-block
// commands (op code 53 reads a block, 52 writes one; five data bytes each), as the real module
// behaves:
// - block 0 is the control block: byte 1 the module code (10 when the module is ready), byte 2 the
//   command. Writing it clears the module code (it holds what was written) until a command ends;
// - blocks 1, 2, 3 and 7 hold the settings the master stages or the module reports;
// - setting the execute bit (0x08) in block 7 runs the command of block 0: 2 takes the staged
//   blocks over as the module's settings, 3 reports the module's settings into the blocks; the
//   module is busy for `busyReads` reads of block 7, then clears the bit and shows its code again.
// A device that has no module answers both commands with "unknown command".
namespace qvbus {

// The settings as the module holds them, in the wire values of the info blocks.
struct CommunicationModuleSettings {
  bool terminationResistor = false;
  uint8_t address = 0;
  uint8_t baseAddress = 0;
  uint8_t baudrate = 0;  // 0 9600, 1 19200, 2 38400, 3 76800, 4 115200
  uint8_t format = 0;    // 0 8N2, 1 8N1, 2 8E1, 3 8O1
  uint8_t sourcePoint = 0;  // 0 analogue, 1 bus
  uint8_t mode = 0;         // 0 QV-Bus, 1 BACnet MS/TP, 2 Modbus RTU
  uint8_t maxMaster = 0;
  uint32_t instanceNumber = 0;
  bool operator==(const CommunicationModuleSettings&) const = default;
};

struct CommunicationModuleState {
  CommunicationModuleSettings settings;         // what the module works with
  CommunicationModuleSettings factoryDefault;   // what a reset to factory default brings back
  // The code the module shows when ready; a module of another kind shows its own and runs none of
  // these commands.
  uint8_t moduleCode = 10;
  // Reads of block 7 a command takes before it has run (at least 1).
  int busyReads = 1;
  // A module built without a termination resistor: it takes over everything but that, which it
  // keeps off.
  bool withoutTerminationResistor = false;
  // The factory-default bits (1 reset, 2 keep as default) of the last take-over, which the
  // settings block reports as written.
  uint8_t defaultFlags = 0;
  // The control and settings blocks as they read now.
  Bytes blocks[8] = {};
  int busyLeft = 0;  // > 0 while a command runs
  int takeOvers = 0;  // commands 2 that have run
  int reports = 0;    // commands 3 that have run
};

// Gives the device the module with these settings (also its factory default).
std::shared_ptr<CommunicationModuleState> installCommunicationModule(Device& device,
                                                                     const CommunicationModuleSettings& settings);

// The module of a device on a running bus, reached under the simulator's lock wherever the device
// moves (addressing takes it to another bus code).
struct CommunicationModuleOnBus {
  Simulator* bus = nullptr;
  uint64_t deviceIdentity = 0;
  std::shared_ptr<CommunicationModuleState> state;
  // What the module holds now.
  CommunicationModuleState read() const;
  // Changes the module between two commands, as its own hardware might.
  void change(const std::function<void(CommunicationModuleState&)>& fn) const;
};

// Gives the device at the bus code the module with these settings (also its factory default).
CommunicationModuleOnBus installCommunicationModule(Simulator& bus, uint8_t busCode,
                                                    const CommunicationModuleSettings& settings);

// "qv", "bacnet" or "modbus": a module speaking that protocol with its factory settings; none
// for another text.
std::optional<CommunicationModuleSettings> communicationModuleFactorySettings(const std::string& protocol);

// One line that says what the module holds, e.g. "mode Modbus RTU, address 17, baud rate 19200,
// format 8E1, termination on, source point bus, max master 1, instance 1, base address 0".
std::string describeCommunicationModule(const CommunicationModuleSettings& settings);

}  // namespace qvbus
