#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/win32/win32_types.h"

// Bindings of the USB native library's serial, event and timer exports. Each wrapper turns the
// export's Win32 code into a result or a Win32Exception with the call's message.
namespace halvex::usb_plugin {

using platform::COMMTIMEOUTS;
using platform::COMSTAT;
using platform::DCB;
using platform::HANDLE;
using platform::OVERLAPPED;

namespace WIn32ExceptionHelper {
// 0 or a listed code: nothing; else Win32Exception(message, code).
void throwOnFailed(int32_t code, const std::string& message, std::initializer_list<int32_t> ignored = {});
HANDLE throwOnReturnNull(HANDLE handle, int32_t error, const std::string& message);
HANDLE throwOnReturnInvalidHandle(HANDLE handle, int32_t error);
// 0: done now (false); 997: completes later (true); else Win32Exception(message, code).
bool completesAsync(int32_t code, const std::string& message);
// 0: false; 996 (still running): true; else Win32Exception "GetOverlappedResult FAILED!".
bool ioPending(int32_t code);
}  // namespace WIn32ExceptionHelper

class Win32IoApis {
public:
  // Binds every export (a missing one fails here).
  static std::shared_ptr<Win32IoApis> create();

  HANDLE createFile(const std::string& fileName, uint32_t access, uint32_t share, uint32_t creation, uint32_t flags) const;
  // True when the read completes later (its overlapped event signals it).
  bool readFile(HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t* read, OVERLAPPED* overlapped) const;
  bool writeFile(HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t* written, OVERLAPPED* overlapped) const;
  // Always waits; the byte count.
  uint32_t getOverlappedResult(HANDLE handle, OVERLAPPED* overlapped) const;
  bool waitCommEvent(HANDLE handle, uint32_t* mask, OVERLAPPED* overlapped) const;
  void cancelIoEx(HANDLE handle, OVERLAPPED* overlapped) const;  // nothing to cancel is no failure
  void getCommState(HANDLE handle, DCB* dcb) const;
  void setCommState(HANDLE handle, DCB* dcb) const;
  void setCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) const;
  void setCommMask(HANDLE handle, uint32_t mask) const;
  void escapeCommFunction(HANDLE handle, uint32_t function) const;
  uint32_t clearCommError(HANDLE handle) const;  // the error bits
  void purgeComm(HANDLE handle, uint32_t flags) const;
  // When the port last received bytes (the library's own call; no Windows counterpart).
  std::chrono::steady_clock::time_point lastReceiveTime(HANDLE handle) const;

  struct Exports;
  explicit Win32IoApis(std::shared_ptr<const Exports> exports) : exports_(std::move(exports)) {}

private:
  std::shared_ptr<const Exports> exports_;
};

class Win32SynchronizationApis {
public:
  static std::shared_ptr<Win32SynchronizationApis> create();

  HANDLE createManualResetEvent() const;
  HANDLE createAutoResetEvent() const;
  void setEvent(HANDLE handle) const;
  void resetEvent(HANDLE handle) const;
  HANDLE createWaitableTimer() const;  // always manual-reset
  // Negative milliseconds: relative to now.
  void setWaitableTimer(HANDLE handle, int32_t milliseconds, int32_t period = 0, int32_t resume = 0) const;
  // Expires at that instant of the steady clock, to the nanosecond.
  void setWaitableTimerAt(HANDLE handle, std::chrono::steady_clock::time_point deadline) const;
  void cancelWaitableTimer(HANDLE handle) const;
  uint32_t waitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll, uint32_t milliseconds) const;
  void closeHandle(HANDLE handle) const;  // Win32Exception "CloseHandle FAILED!"

  struct Exports;
  explicit Win32SynchronizationApis(std::shared_ptr<const Exports> exports) : exports_(std::move(exports)) {}

private:
  std::shared_ptr<const Exports> exports_;
};

namespace SafeHandleExtensions {
// Closes the handle unless it equals `invalid`, ignoring a failed close; returns `invalid` to store.
HANDLE closeHandleAndInvalidateSafe(const Win32SynchronizationApis& apis, HANDLE handle, HANDLE invalid);
}  // namespace SafeHandleExtensions

}  // namespace halvex::usb_plugin
