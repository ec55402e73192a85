/*
 * Gives Linux eventfd and timerfd descriptors the behaviour of Windows handles. A raw handle goes
 * through HandleObject::from, which checks the magic word, before CloseHandle or a wait touches
 * the object. Waits poll the descriptors and then call acquire() on a ready object, so polling
 * only notices a signal and acquire() is what consumes it. The descriptors are non-blocking
 * because that consuming read may find the signal already taken.
 */
#include "platform/win32/handles.h"

#include "platform/win32_errors.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace halvex::platform {
namespace {
constexpr uint32_t kHandleMagic = 0x48414E44;  // "HAND"
// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

HandleObject::HandleObject() : magic_(kHandleMagic) {}

// Reads magic_ at the given address, so a handle other than null or INVALID_HANDLE_VALUE must
// point at readable memory. The cast is exact because handle() hands out the HandleObject base
// pointer.
HandleObject* HandleObject::from(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  auto* object = static_cast<HandleObject*>(handle);
  return object->magic_ == kHandleMagic ? object : nullptr;
}

int32_t serialErrorFromErrno(int error) {
  switch (error) {
    case EBUSY: case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    // The device went away under the descriptor (unplugged adapter, closed pseudo-terminal).
    case EIO: case ENXIO: case ENODEV: return ERROR_BAD_COMMAND;
    default: return static_cast<int32_t>(win32ErrorFromErrno(error));
  }
}

EventObject::EventObject(bool manualReset, bool initialState)
    : fd_(eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), manualReset_(manualReset) {}

EventObject::~EventObject() {
  if (fd_ >= 0) close(fd_);
}

void EventObject::set() {
  // The counter only needs to be non-zero; keep it at 1 so one reset clears it.
  if (isSet()) return;
  uint64_t one = 1;
  [[maybe_unused]] auto n = write(fd_, &one, sizeof one);
}

// One read returns the whole counter and zeroes it. On a clear event the non-blocking read fails
// at once and changes nothing.
void EventObject::reset() {
  uint64_t value;
  [[maybe_unused]] auto n = read(fd_, &value, sizeof value);
}

bool EventObject::isSet() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

bool EventObject::acquire() {
  // A manual-reset event stays signalled for every waiter until reset(). For an auto-reset one the
  // read succeeds for a single waiter; a loser gets false and polls again.
  if (manualReset_) return true;
  uint64_t value;
  return read(fd_, &value, sizeof value) == sizeof value;
}

TimerObject::TimerObject(bool manualReset)
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), manualReset_(manualReset) {}

TimerObject::~TimerObject() {
  if (fd_ >= 0) close(fd_);
}

int32_t TimerObject::set(int64_t dueTime, int32_t periodMs) {
  int64_t relative100ns;
  if (dueTime < 0) {
    relative100ns = -dueTime;
  } else {
    const int64_t nowSystem = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch()).count() / 100 + kEpochDifference;
    // A past absolute time clamps to 0. Small positive values end up here too, since they count
    // from 1601: 50000 is 5 ms after that epoch.
    relative100ns = dueTime > nowSystem ? dueTime - nowSystem : 0;
  }
  itimerspec spec{};
  const int64_t ns = relative100ns * 100;
  spec.it_value.tv_sec = ns / 1000000000;
  spec.it_value.tv_nsec = ns % 1000000000;
  if (ns == 0) spec.it_value.tv_nsec = 1;  // zero would disarm; a due time of now fires at once
  // A period of 0 leaves the interval zero, so the timer fires once; 1500 repeats every 1 s plus
  // 500000000 ns.
  spec.it_interval.tv_sec = periodMs / 1000;
  spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000;
  if (timerfd_settime(fd_, 0, &spec, nullptr) != 0) return serialErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

// The floor of 1 ns keeps a zero instant from disarming the timer and a negative one from being
// rejected. it_interval stays zero, so a period left by set() ends here.
int32_t TimerObject::setDeadline(std::chrono::steady_clock::time_point deadline) {
  // The steady clock is CLOCK_MONOTONIC, the timer's own clock.
  const int64_t ns = std::max<int64_t>(
      1, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
  itimerspec spec{};
  spec.it_value.tv_sec = ns / 1000000000;
  spec.it_value.tv_nsec = ns % 1000000000;
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) return serialErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

int32_t TimerObject::cancel() {
  itimerspec off{};
  if (timerfd_settime(fd_, 0, &off, nullptr) != 0) return serialErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

bool TimerObject::acquire() {
  if (manualReset_) return true;
  uint64_t expirations;
  return read(fd_, &expirations, sizeof expirations) == sizeof expirations;
}

int32_t SetWaitableTimerDeadline(HANDLE handle, std::chrono::steady_clock::time_point deadline) {
  HandleObject* object = HandleObject::from(handle);
  TimerObject* timer = object ? object->asTimer() : nullptr;
  return timer ? timer->setDeadline(deadline) : ERROR_INVALID_HANDLE;
}

bool CloseHandle(HANDLE handle) {
  HandleObject* object = HandleObject::from(handle);
  if (object == nullptr) return false;
  delete object;
  return true;
}

uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, int32_t waitAll, uint32_t milliseconds) {
  if (count == 0 || handles == nullptr || waitAll != 0) return WAIT_FAILED;  // wait-all is never needed
  std::vector<pollfd> fds(count);
  std::vector<HandleObject*> objects(count);
  for (uint32_t i = 0; i < count; ++i) {
    objects[i] = HandleObject::from(handles[i]);
    // All handles are checked before the first poll, so one bad entry fails the call without
    // consuming a signal from the others.
    if (objects[i] == nullptr || objects[i]->waitFd() < 0) return WAIT_FAILED;
    fds[i] = {objects[i]->waitFd(), POLLIN, 0};
  }
  // Fixed once, so an interrupted poll or a signal lost to another waiter does not lengthen the
  // wait. With 0 ms the timeout is 0 and the handles are polled without blocking.
  const int64_t deadline = milliseconds == INFINITE ? -1 : nowMs() + milliseconds;
  for (;;) {
    int timeout = -1;
    if (deadline >= 0) timeout = static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
    const int ready = poll(fds.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WAIT_FAILED;
    }
    if (ready == 0) return WAIT_TIMEOUT;
    // The lowest signalled index wins, as on Windows.
    for (uint32_t i = 0; i < count; ++i)
      if ((fds[i].revents & POLLIN) && objects[i]->acquire()) return WAIT_OBJECT_0 + i;
  }
}

uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds) {
  return WaitForMultipleObjects(1, &handle, 0, milliseconds);
}

}  // namespace halvex::platform
