#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::hostlink {

// A named manual-reset event shared between programs. The handle is kept for the life of the
// process.
class Event {
public:
  // Creates or opens the event (an existing one as it is); WindowsError with the HRESULT when the
  // plug-in gives no handle.
  static Event create(const std::string& name);
  // True when the event is set within the time, false on time-out; WindowsError when the wait fails.
  bool waitSync(uint32_t milliseconds) const;
  void reset() const;
  void set() const;
  intptr_t handle() const { return handle_; }

private:
  explicit Event(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// Timed waits on an event, off the calling worker.
class EventSingleLock {
public:
  explicit EventSingleLock(Event event) : event_(event) {}
  // Waits on a short-lived thread of its own; the caller's loop keeps running.
  QCoro::Task<bool> lock(uint32_t milliseconds) const;
  bool lockSync(uint32_t milliseconds) const { return event_.waitSync(milliseconds); }

private:
  Event event_;
};

// Raised when the other program did not signal in time.
class TimeoutException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The background agent's ready signal.
class WindowsProcessReadySignal {
public:
  explicit WindowsProcessReadySignal(const std::string& eventName) : event_(Event::create(eventName)) {}
  // Completes when the event is set within the time; TimeoutException "Process did not signal
  // ready within <n> ms" otherwise.
  QCoro::Task<void> waitForReady(uint32_t milliseconds) const;
  void reset() const { event_.reset(); }

private:
  Event event_;
};

}  // namespace halvex::hostlink
