#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/win32/win32_types.h"

// Waitable handles on Linux: an event is an eventfd, a waitable timer a timerfd; waiting on several
// is one poll. A HANDLE is the address of a HandleObject, so handles made by the native library
// can be waited on and closed by the application (both link this code).
namespace halvex::platform {

class EventObject;
class TimerObject;

class HandleObject {
public:
  virtual ~HandleObject() = default;
  // The descriptor that is readable while the object is signalled; -1 when it cannot be waited on.
  virtual int waitFd() const { return -1; }
  // Called once a wait was satisfied by this object: an auto-reset event takes its signal back.
  // False when another waiter took it first (the wait then goes on).
  virtual bool acquire() { return true; }

  virtual EventObject* asEvent() { return nullptr; }
  virtual TimerObject* asTimer() { return nullptr; }

  static HandleObject* from(HANDLE handle);  // null for null, invalid or foreign handles
  HANDLE handle() { return this; }

protected:
  HandleObject();

private:
  uint32_t magic_;
};

class EventObject : public HandleObject {
public:
  EventObject(bool manualReset, bool initialState);
  ~EventObject() override;
  int waitFd() const override { return fd_; }
  bool acquire() override;
  EventObject* asEvent() override { return this; }
  void set();
  void reset();
  bool isSet() const;
  bool ok() const { return fd_ >= 0; }

private:
  int fd_;
  bool manualReset_;
};

class TimerObject : public HandleObject {
public:
  explicit TimerObject(bool manualReset);
  ~TimerObject() override;
  int waitFd() const override { return fd_; }
  bool acquire() override;
  TimerObject* asTimer() override { return this; }
  // dueTime in 100 ns units: negative = relative to now, positive = absolute system time since
  // 1601-01-01. Setting makes the timer non-signalled until it expires.
  int32_t set(int64_t dueTime, int32_t periodMs);
  // Expires at an instant of the steady clock, to the nanosecond (at once when it has passed).
  int32_t setDeadline(std::chrono::steady_clock::time_point deadline);
  // Stops the timer and takes it out of the signalled state, so a cleared timer never fires late.
  int32_t cancel();
  bool ok() const { return fd_ >= 0; }

private:
  int fd_;
  bool manualReset_;
};

// Due time of SetWaitableTimer: milliseconds widened with their sign and scaled to 100 ns units.
inline int64_t waitableTimerDueTime(int32_t milliseconds) { return static_cast<int64_t>(milliseconds) * 10000; }

// errno of a failed call on a serial device as the Win32 code a Windows caller would see: a
// device that went away is ERROR_BAD_COMMAND, a port in use ERROR_ACCESS_DENIED.
int32_t serialErrorFromErrno(int error);

// Arms a waitable timer for an instant of the steady clock, finer than the whole milliseconds of
// SetWaitableTimer; ERROR_INVALID_HANDLE for a handle that is no timer.
int32_t SetWaitableTimerDeadline(HANDLE timer, std::chrono::steady_clock::time_point deadline);

// kernel32 stand-ins.
bool CloseHandle(HANDLE handle);
uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, int32_t waitAll, uint32_t milliseconds);
uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds);

}  // namespace halvex::platform
