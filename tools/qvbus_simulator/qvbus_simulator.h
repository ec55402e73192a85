#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A line of QV-Bus devices behind a pseudo-terminal. The program under test opens slavePath() as
// its serial port. Like the two-wire bus, every byte the master sends comes straight back (the
// echo); a command telegram addressed to a device is answered with a correctly framed answer.
//
//   qvbus::Simulator bus;
//   auto& dev = bus.addDevice(0x00);                        // bus code of QV1
//   dev.pools[1] = {0x12, 0x34};
//   dev.onCommand(0x71, [](qvbus::Device& d, const qvbus::Bytes& p) {
//     return qvbus::Answer::ok(d.pools[p.at(0)]);
//   });
//   bus.injectFault(0x00, qvbus::Fault::silent());          // next answer never comes
//
// The simulator frames and checks telegrams with its own code, independent of the application.
namespace qvbus {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// What a device says to a command: data bytes (OK answer), an error code (error answer), or
// nothing at all.
struct Answer {
  enum class Kind { ok, error, none } kind = Kind::none;
  Bytes data;  // for ok: 0 to 7 bytes; for error: the error code
  static Answer ok(Bytes bytes) { return {Kind::ok, std::move(bytes)}; }
  static Answer error(uint8_t code) { return {Kind::error, {code}}; }
  static Answer none() { return {}; }
};

struct Device;
using CommandHandler = std::function<Answer(Device& device, const Bytes& parameters)>;

// One bus device: its address and its data. Memory is a byte map by address, pools are byte
// lists by pool number; command handlers read and write them.
struct Device {
  uint8_t busCode = 0x01;  // pp until addressed; a broadcast handler that changes it moves the device
  // Given by the simulator when the device is added; it stays the device's wherever it moves.
  uint64_t identity = 0;
  // The line speeds (baud) the device understands; empty: every speed. Devices on a bus line
  // know the bus speeds, not the service plug's fast one.
  std::vector<int> speeds;
  std::map<uint32_t, uint8_t> memory;
  std::map<uint32_t, Bytes> pools;
  std::map<uint8_t, CommandHandler> handlers;
  // Answer to a command without a handler: by default the "unknown command" error answer (11).
  Answer unknownCommand = Answer::error(11);

  Device& onCommand(uint8_t opCode, CommandHandler handler) {
    handlers[opCode] = std::move(handler);
    return *this;
  }
};

// A misbehaviour for the next answers of one device.
struct Fault {
  enum class Kind { silent, corruptCheckByte, late, lateAside, secondDeviceAnswers } kind;
  std::chrono::milliseconds delay{0};  // late, lateAside: answer this much later
  Bytes otherAnswer;                   // secondDeviceAnswers: the other device's answer data

  static Fault silent() { return {Kind::silent, {}, {}}; }
  static Fault corruptCheckByte() { return {Kind::corruptCheckByte, {}, {}}; }
  // The line waits for the late answer: commands sent meanwhile are carried after it.
  static Fault late(std::chrono::milliseconds by) { return {Kind::late, by, {}}; }
  // The late answer comes on its own while the line goes on carrying (and answering) the next
  // commands, so it lands in whatever exchange is on the line by then.
  static Fault lateAside(std::chrono::milliseconds by) { return {Kind::lateAside, by, {}}; }
  // Another device answers at the same moment: the line carries the AND of both answers.
  static Fault secondDeviceAnswers(Bytes otherData) { return {Kind::secondDeviceAnswers, {}, std::move(otherData)}; }
};

// A command telegram the bus carried, with when its first and last byte arrived. With wire time,
// the first byte's time is when it started across the wire and the last byte's when it had crossed.
struct ReceivedCommand {
  Bytes telegram;
  Clock::time_point firstByte;
  Clock::time_point lastByte;
  // When the answer's last byte went to the line: taken just before it is written, so that no
  // reader can have it earlier.
  std::optional<Clock::time_point> answered;
};

// The line settings the program under test chose for its port.
struct LineSettings {
  int baud = 0;
  int dataBits = 0;
  int stopBits = 0;
  char parity = 'N';
};

class Simulator {
public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The port name for the program under test.
  const std::string& slavePath() const { return slavePath_; }

  // Devices are kept by bus code; adding one at a taken code replaces it. Devices that move to
  // the same code (addressing, de-addressing) all stay there and answer together.
  Device& addDevice(uint8_t busCode);
  // Runs fn with the device under the simulator's lock (for changes while the bus runs).
  void withDevice(uint8_t busCode, const std::function<void(Device&)>& fn);
  // The same for a device by its identity, wherever it sits now; false when it is gone.
  bool withDeviceOf(uint64_t identity, const std::function<void(Device&)>& fn);
  // What the device at the bus code answers to a command reaching it another way than this line
  // (through a device's NFC tag); none when no device is there.
  std::optional<Answer> command(uint8_t busCode, uint8_t opCode, const Bytes& parameters);
  void removeDevice(uint8_t busCode);

  // Applies to the next `count` answers of the device (count < 0: until cleared).
  void injectFault(uint8_t busCode, Fault fault, int count = 1);
  void clearFaults();
  void setEcho(bool on);
  // Time from the end of a command to the start of the answer.
  void setTurnaround(std::chrono::microseconds turnaround);
  // Emulates the wire's time: each byte takes its bits at the line's speed (from the settings the
  // program chose), the echo and the answer come back byte by byte as each one has crossed the
  // wire, and a device answers only after the command's last byte has left it. Off by default:
  // then everything crosses at once.
  void setWireTime(bool on);
  // A command put on the line by another master: the listener sees it and the addressed device's
  // answer, as on a bus with two masters.
  void injectCommand(const Bytes& telegram);
  // Writes raw bytes to the line, as a foreign talker would.
  void sendRaw(const Bytes& bytes);
  // Closes the line, as pulling out the gateway does: the port fails and its device node goes
  // away, while the line's number stays taken until the simulator ends.
  void unplug();

  LineSettings lineSettings() const;
  std::vector<ReceivedCommand> received() const;
  // Waits until n commands have been answered or skipped; false on time-out.
  bool waitForCommands(size_t n, std::chrono::milliseconds timeout) const;

  // Frame helpers (own implementation of the bus's check bytes).
  static uint8_t crossParity(const Bytes& block);
  static uint8_t lengthParity(const Bytes& block);
  // [header, data..., CP, LP] of an OK or error answer.
  static Bytes answerTelegram(const Answer& answer);
  // [header, op code, parameters..., CP, LP] of a command to a bus code.
  static Bytes commandTelegram(uint8_t busCode, uint8_t opCode, const Bytes& parameters);
  // Time one byte takes on the wire at these settings.
  static std::chrono::nanoseconds byteTime(const LineSettings& settings);

private:
  void run();
  // Answers a command that has crossed; with wire time the answer crosses byte by byte too.
  void handleTelegram(const Bytes& telegram, Clock::time_point first, Clock::time_point last, bool wire);
  // The answer of the addressed device, or nothing; records the command.
  std::optional<Bytes> answerFor(const Bytes& telegram, Clock::time_point first, Clock::time_point last,
                                 size_t* index, std::chrono::microseconds* delay, bool* aside);
  // Writes a late answer from its own thread once its time has come.
  void answerAside(Bytes answer, size_t index, Clock::time_point at);
  void writeAll(const Bytes& bytes);
  // With wire time: writes the bytes one by one as each crosses the wire from `start` on; returns
  // the time the last one went to the line.
  Clock::time_point writeAcrossWire(const Bytes& bytes, Clock::time_point start);
  std::chrono::nanoseconds currentByteTime() const;

  int master_ = -1;
  int slaveKeepAlive_ = -1;
  bool unplugged_ = false;  // under mutex_
  int wake_ = -1;
  std::string slavePath_;
  mutable std::mutex mutex_;
  std::mutex writeMutex_;
  mutable std::condition_variable changed_;
  std::multimap<uint8_t, Device> devices_;
  uint64_t identities_ = 0;  // under mutex_
  struct PendingFault {
    Fault fault;
    int remaining;
  };
  std::map<uint8_t, std::vector<PendingFault>> faults_;
  bool echo_ = true;
  std::chrono::microseconds turnaround_{500};
  bool wireTime_ = false;
  Clock::time_point lineFree_{};  // with wire time: when the wire is free for the next byte (run thread only)
  std::vector<ReceivedCommand> received_;
  bool stopping_ = false;                // under mutex_: the simulator ends (run thread, late answers)
  std::vector<std::thread> asideAnswers_;  // run thread only, joined at destruction
  std::thread thread_;
};

}  // namespace qvbus
