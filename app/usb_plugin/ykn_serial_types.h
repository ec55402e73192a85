#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/win32/win32_types.h"
#include "shared/async/ports.h"

// Values shared by the YKN serial channel (main worker) and its serial worker.
namespace halvex::usb_plugin {

using Bytes = std::vector<uint8_t>;

enum class BaudRate { cbr_1200 = 1200, cbr_9600 = 9600, cbr_38400 = 38400 };

// Timing of the link at one speed: answer time-out from the write, extension per missing answer
// byte, quiet time after an answer, and the DCB stop bits.
struct YknSerialChannelParameters {
  int stopBit;
  int readTimeout;   // ms
  int frameTime;     // ms
  int commandDelay;  // ms

  static const YknSerialChannelParameters lowSpeed;
  static const YknSerialChannelParameters mediumSpeed;
  static const YknSerialChannelParameters highSpeed;
  // RangeError "Invalid baudRate, supported are 1200, 9600, 38400" for other rates.
  static YknSerialChannelParameters forBaudRate(int baud);
  // "{stopBit=2, readTimeout=160, frameTime=2, commandDelay=2}"
  std::string toString() const;
  bool operator==(const YknSerialChannelParameters&) const = default;
};

enum class ChannelOperatingMode { disabled = 0, master = 1 };

enum class ReadFailure { timeout = 0, collision = 1 };

using SteadyTime = std::chrono::steady_clock::time_point;

// One answer telegram or why none came. An answer also says until when the bus must stay quiet
// after it, so that a worker started afresh (at a new speed) keeps that time.
struct ReadResult {
  std::optional<Bytes> packet;
  std::optional<ReadFailure> failure;
  SteadyTime quietUntil{};
  static ReadResult ofPacket(Bytes bytes, SteadyTime quietUntil = {}) {
    return {std::move(bytes), std::nullopt, quietUntil};
  }
  static ReadResult ofFailure(ReadFailure f) { return {std::nullopt, f, {}}; }
};

// Raw-mode reception: a byte, the comm error bits of a line error, or the code the worker stopped with.
struct RawData {
  bool isLineError = false;
  bool isFailure = false;
  int value = 0;
};

enum class ControlMessage { startAnalyzingBusState = 0, stopAnalyzingBusState = 1 };

struct QvBusState {
  bool busLevelOk = false;
  bool comBreak = false;
  bool busActivity = false;
  bool framingErrors = false;
};

// Sent on writer-done when a telegram was written.
struct WriteDone {};
// The end marker of the raw queue.
struct RawDataEnd {};

struct SerialCommunicationStartArgs {
  platform::HANDLE port;
  YknSerialChannelParameters parameters;
  platform::HANDLE workerClose;
  platform::HANDLE writerDataReady;
  platform::HANDLE controlMessage;
  SendPort startCompleted;
  SendPort writerDone;
  SendPort readerData;
  SendPort rawData;
  SendPort controlDone;
  SendPort workerException;
  SendPort workerExit;
  // The end of the quiet time after the last answer on this line; the worker starts in its
  // command delay until then.
  SteadyTime quietUntil{};
};

struct SerialCommunicationStartCompleted {
  SendPort writerData;
  SendPort control;
};

// The worker's last word on worker-exit.
inline constexpr const char* kSerialCommExited = "Serial COMM exited";

}  // namespace halvex::usb_plugin
