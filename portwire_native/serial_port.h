#pragma once
#include <termios.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/handles.h"
#include "portwire_native/line_mark_decoder.h"

namespace halvex::portwire {

using namespace halvex::platform;

// An open serial port with the overlapped behaviour of a Windows comm handle. A monitor thread
// moves received bytes into a buffer (decoding the kernel's in-band marks of framing errors and
// breaks), and completes the pending comm-event wait and read by setting their callers' events.
class SerialPort : public HandleObject {
public:
  // The input queue holds at most this many bytes, as the Windows drivers' receive buffers do; what
  // comes while it is full is lost and reported as CE_RXOVER.
  static constexpr size_t kReceiveQueueSize = 4096;

  // Opens the device node; on failure returns null and a Win32 error.
  static SerialPort* open(const std::string& path, int32_t* error);
  ~SerialPort() override;

  int32_t read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead, OVERLAPPED* overlapped);
  int32_t write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten, OVERLAPPED* overlapped);
  int32_t waitCommEvent(uint32_t* mask, OVERLAPPED* overlapped);
  int32_t setCommMask(uint32_t mask);
  uint32_t commMask() const { return eventMask_.load(); }
  int32_t cancel(OVERLAPPED* overlapped);  // null = every pending operation
  int32_t getState(DCB* dcb) const;
  int32_t setState(const DCB* dcb);
  int32_t setTimeouts(const COMMTIMEOUTS* timeouts);
  int32_t clearCommError(uint32_t* errors, COMSTAT* stat);
  int32_t escape(uint32_t function);
  int32_t purge(uint32_t flags);
  // When bytes last came in from the line (the epoch when none have): a reader that has emptied the
  // buffer knows that its last byte had arrived by then.
  int32_t lastReceiveTime(std::chrono::steady_clock::time_point* at);

private:
  explicit SerialPort(int fd);
  void monitor();
  uint32_t pendingEvents() const;               // under mutex_
  void serviceLocked();                          // completes what can complete, under mutex_
  static void complete(OVERLAPPED* overlapped, int32_t status, uintptr_t bytes);
  int32_t modemLine(int request, int bits);

  int fd_;
  int wakeFd_;
  std::thread monitor_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> eventMask_{0};
  // How long, in ns, the monitor listens actively after a byte: one and a half byte times at the
  // line's speed, 0 where that would be long.
  std::atomic<int64_t> activeListen_{0};

  mutable std::mutex mutex_;
  std::deque<uint8_t> received_;
  std::chrono::steady_clock::time_point lastReceived_{};
  uint32_t commErrors_ = 0;
  int32_t deviceError_ = 0;  // the device is gone: every operation fails with this
  LineMarkDecoder marks_;
  COMMTIMEOUTS timeouts_{};
  uint32_t* waitMask_ = nullptr;
  OVERLAPPED* waitOverlapped_ = nullptr;
  uint8_t* readBuffer_ = nullptr;
  uint32_t readCount_ = 0;
  OVERLAPPED* readOverlapped_ = nullptr;
};

}  // namespace halvex::portwire
