#include "platform/named_event.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>
#include <semaphore.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "platform/win32_errors.h"
#include "platform/xdg_dirs.h"

namespace halvex::platform {

namespace {

constexpr uint32_t kMagic = 0x48584556;  // marks a live event, so a stray integer is refused
constexpr const char* kLockSuffix = ".users";

struct Event {
  uint32_t magic = kMagic;
  bool manualReset = true;
  sem_t* semaphore = nullptr;
  sem_t local{};
};

thread_local uint32_t tlsLastError = 0;

uint32_t fail(uint32_t error) {
  tlsLastError = error;
  return error;
}

Event* fromHandle(intptr_t handle) {
  auto* event = reinterpret_cast<Event*>(handle);
  if (event == nullptr || event->magic != kMagic) return nullptr;
  return event;
}

// Names are local to the login session, as on Windows: the session is the user's runtime folder.
std::string sessionScope() {
  const auto runtime = runtimeDirectory();
  if (!runtime) return "";
  uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same in every program
  for (const char c : runtime->string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016llx-", static_cast<unsigned long long>(hash));
  return text;
}

std::optional<std::string> semaphoreName(const std::string& name) {
  // The name may hold anything (Windows names use backslashes); escaped, it stays one name.
  std::string result = "/halvex-event-" + sessionScope() + escapeFileName(name);
  if (result.size() + std::string(kLockSuffix).size() > NAME_MAX - 4) return std::nullopt;
  return result;
}

}  // namespace

intptr_t createEvent(bool manualReset, bool initialState, const std::optional<std::string>& name, uint32_t& error) {
  auto* event = new (std::nothrow) Event();
  if (event == nullptr) {
    error = fail(kErrorNotEnoughMemory);
    return 0;
  }
  event->manualReset = manualReset;
  if (name) {
    auto semName = semaphoreName(*name);
    if (!semName) {
      delete event;
      error = fail(kErrorFilenameTooLong);
      return 0;
    }
    // Every open handle holds a shared lock on a companion object. Who gets it exclusively is
    // the only user: as on Windows, an event whose last handle has gone starts afresh, so a signal
    // left by a program that has ended is not taken for a new one.
    const int users = shm_open((*semName + kLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool alone = users >= 0 && flock(users, LOCK_EX | LOCK_NB) == 0;
    event->semaphore = sem_open(semName->c_str(), O_CREAT, 0600, initialState ? 1u : 0u);
    if (event->semaphore == SEM_FAILED) {
      error = fail(win32ErrorFromErrno(errno));
      if (users >= 0) close(users);
      delete event;
      return 0;
    }
    if (alone) {
      while (sem_trywait(event->semaphore) == 0) {
      }
      if (initialState) sem_post(event->semaphore);
    }
    // Kept for the life of the process, like the handle itself.
    if (users >= 0) flock(users, LOCK_SH);
  } else {
    if (sem_init(&event->local, 0, initialState ? 1u : 0u) != 0) {
      error = fail(win32ErrorFromErrno(errno));
      delete event;
      return 0;
    }
    event->semaphore = &event->local;
  }
  error = kErrorSuccess;
  return reinterpret_cast<intptr_t>(event);
}

uint32_t setEvent(intptr_t handle) {
  Event* event = fromHandle(handle);
  if (event == nullptr) return fail(kErrorInvalidHandle);
  int value = 0;
  // A set event stays at one count; two setters racing may leave two, which reset drains.
  if (sem_getvalue(event->semaphore, &value) == 0 && value > 0) return kErrorSuccess;
  if (sem_post(event->semaphore) != 0) return fail(win32ErrorFromErrno(errno));
  return kErrorSuccess;
}

uint32_t resetEvent(intptr_t handle) {
  Event* event = fromHandle(handle);
  if (event == nullptr) return fail(kErrorInvalidHandle);
  while (sem_trywait(event->semaphore) == 0) {
  }
  return kErrorSuccess;
}

uint32_t waitForSingleObject(intptr_t handle, uint32_t milliseconds) {
  Event* event = fromHandle(handle);
  if (event == nullptr) {
    fail(kErrorInvalidHandle);
    return kWaitFailed;
  }
  int result = 0;
  if (milliseconds == kInfinite) {
    while ((result = sem_wait(event->semaphore)) != 0 && errno == EINTR) {
    }
  } else {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    while ((result = sem_clockwait(event->semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
  }
  if (result != 0) {
    if (errno == ETIMEDOUT) return kWaitTimeout;
    fail(win32ErrorFromErrno(errno));
    return kWaitFailed;
  }
  // A manual-reset event stays set for every other waiter.
  if (event->manualReset) sem_post(event->semaphore);
  return kWaitObject0;
}

uint32_t lastError() { return tlsLastError; }

void unlinkNamedEvent(const std::string& name) {
  if (auto semName = semaphoreName(name)) {
    sem_unlink(semName->c_str());
    shm_unlink((*semName + kLockSuffix).c_str());
  }
}

}  // namespace halvex::platform
