#pragma once
#include <deque>
#include <memory>

#include "usb_plugin/win32_apis.h"
#include "usb_plugin/ykn_serial_types.h"

namespace halvex::usb_plugin {

// The serial worker of one open channel. It owns all traffic on the port: writes one telegram at
// a time, skips the echo of the two-wire bus, frames the answer by its header, and keeps the read
// time-out, per-byte extension and quiet time with two waitable timers. It blocks in one native
// wait on several handles and talks to the channel only through the start arguments' ports.
// Its diagnostics (dropped telegrams, line errors) are at a level that is never emitted, so the
// worker needs no logging of its own.
class YknSerialCommunicationHandler {
public:
  enum class MasterControlState { commandIdle, commandEcho, slaveAnswer, slaveAnswerExtended, commandDelay };

  // The worker entry: runs until worker-close (or a failure) and then sends its exit word.
  static void run(SerialCommunicationStartArgs args);

private:
  friend class YknSerialCommunicationHandlerProbe;  // tests drive the handlers one by one
  explicit YknSerialCommunicationHandler(SerialCommunicationStartArgs args);
  ~YknSerialCommunicationHandler();
  void createResources();
  void releaseResources();
  void loop();
  bool serveNormal(uint32_t result, const platform::HANDLE* handles);  // false when the loop ends
  bool serveRaw(uint32_t result, const platform::HANDLE* handles);
  void pumpMessages();
  void armCommWait();
  void clearTimer(platform::HANDLE timer);
  void armTimer(platform::HANDLE timer, int milliseconds);
  void holdQuietTime();
  void startQuietTime(SteadyTime until);
  void endQuietTime();

  void onWrite();
  bool prepareWrite();  // false when no telegram waits
  void onWriteCompleted();
  void onDataReceived();
  void onRawData();
  void onReadTimeout();
  void onCommandDelay();
  bool onControlMessage();  // true when the mode switched
  void onExit();
  void fail(int code, std::exception_ptr error);

  Bytes readAvailable();
  void readPacketData();
  int processPacketData();
  void returnToIdle();
  void sendReadFailure();

  SerialCommunicationStartArgs args_;
  std::shared_ptr<Win32IoApis> io_;
  std::shared_ptr<Win32SynchronizationApis> sync_;

  platform::HANDLE readerWait_ = nullptr, overlappedRead_ = nullptr, overlappedWrite_ = nullptr,
                   overlappedCancel_ = nullptr, receiveTimeoutTimer_ = nullptr, commandDelayTimer_ = nullptr;
  platform::OVERLAPPED readRecord_{}, writeRecord_{}, waitRecord_{}, cancelRecord_{};
  uint8_t writeBuffer_[10]{};
  uint8_t readBuffer_[1]{};
  uint32_t bytesWritten_ = 0, bytesRead_ = 0, commEventMask_ = 0;
  std::unique_ptr<ReceivePort> writerData_;
  std::unique_ptr<ReceivePort> control_;
  std::deque<Bytes> writerQueue_;
  std::deque<ControlMessage> controlQueue_;

  MasterControlState masterState_ = MasterControlState::commandIdle;
  Bytes currentWrite_;
  bool prepared_ = false;  // currentWrite_ sits in the write buffer, ready to leave
  int packetWriteCount_ = 0;
  Bytes partial_;
  size_t currentReadPacketLength_ = 0;
  bool currentReadPacketError_ = false;
  std::deque<Bytes> completePackets_;
  bool analyzing_ = false;
  bool inputLeft_ = false;   // the last read stopped with bytes still in the port
  bool lineEchoes_ = false;  // an echo of a command has come back on this line
  SteadyTime quietUntil_{};  // end of the quiet time after the last answer
};

}  // namespace halvex::usb_plugin
