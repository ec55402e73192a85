#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <variant>

#include <QCoro/QCoroTask>

#include "shared/async/worker.h"
#include "usb_plugin/win32_apis.h"
#include "usb_plugin/ykn_serial_types.h"

namespace halvex::usb_plugin {

// The application's handle on one YKN gateway port. Opens and configures the port on the main
// worker and starts one serial worker per open port, which owns all reads, writes and timers.
// One operation at a time: the bus client queues its requests.
//
//   YknSerialChannel channel("/dev/ttyUSB0");
//   co_await channel.open(38400);
//   co_await channel.sendPacket(telegram);           // completes once written
//   ReadResult answer = co_await channel.readPacket(); // the answer, or timeout / collision
//   co_await channel.close();
//
// Native failures surface as Win32Exception; a call on a closed channel is a StateError
// "Channel must be open."; a read or send still waiting when the channel closes fails with
// Win32Exception "Channel closed" (995).
class YknSerialChannel {
public:
  explicit YknSerialChannel(std::string portName);
  ~YknSerialChannel();
  YknSerialChannel(const YknSerialChannel&) = delete;
  YknSerialChannel& operator=(const YknSerialChannel&) = delete;

  QCoro::Task<void> open(int baud);
  QCoro::Task<void> change(int baud, ChannelOperatingMode mode);
  // A telegram of 4 to 10 bytes.
  QCoro::Task<void> sendPacket(Bytes commandPacket);
  QCoro::Task<ReadResult> readPacket();
  QCoro::Task<QvBusState> getQvBusState(std::chrono::milliseconds listenTime);
  QCoro::Task<void> close();

  bool isOpen() const { return port_ != platform::INVALID_HANDLE_VALUE; }
  int baudRate() const { return baud_; }
  ChannelOperatingMode mode() const { return mode_; }
  const std::string& portName() const { return portName_; }

private:
  struct Worker;
  void configurePort(int baud, const YknSerialChannelParameters& parameters, ChannelOperatingMode mode);
  void configureTimeouts();
  void purgeData();
  QCoro::Task<void> startCommWorker(YknSerialChannelParameters parameters);
  QCoro::Task<void> stopCommWorker();
  void checkReady(bool forAnalysis) const;
  void closeHandles();
  void setLineMode(ChannelOperatingMode mode);
  QCoro::Task<void> sendControl(ControlMessage message);
  QCoro::Task<int> probeBusLevel(bool firstProbe);
  std::deque<std::any> takeRawQueue();

  std::string portName_;
  std::shared_ptr<Win32IoApis> io_;
  std::shared_ptr<Win32SynchronizationApis> sync_;
  platform::HANDLE port_ = platform::INVALID_HANDLE_VALUE;
  int baud_ = 1200;
  ChannelOperatingMode mode_ = ChannelOperatingMode::master;
  platform::HANDLE writerDataReady_ = nullptr, controlMessage_ = nullptr, workerClose_ = nullptr;
  int lastWorkerError_ = 0;
  bool analyzingBusState_ = false;
  std::deque<std::any> rawQueue_;
  std::shared_ptr<Worker> worker_;
  SteadyTime quietUntil_{};  // the quiet time after the last answer, kept for the next worker
};

}  // namespace halvex::usb_plugin
