/*
 * Wraps the USB native library's serial, event and timer exports in methods that throw
 * Win32Exception. Each create() resolves its exports by name into a table built once per process
 * and shared by its instances. A wrapper calls through that table and passes the returned code to
 * a helper, which decides between success, completion later and failure. Waiting, closing handles
 * and deadline timers go to the platform layer instead of the library.
 */
#include "usb_plugin/win32_apis.h"

#include "platform/utf16.h"
#include "platform/win32/handles.h"
#include "usb_plugin/plugin_native_api.h"
#include "usb_plugin/win32_exception.h"

namespace halvex::usb_plugin {

using namespace platform;

namespace WIn32ExceptionHelper {
// The ignored codes are for outcomes a caller expects; cancelIoEx uses this for ERROR_NOT_FOUND.
void throwOnFailed(int32_t code, const std::string& message, std::initializer_list<int32_t> ignored) {
  if (code == 0) return;
  for (int32_t i : ignored)
    if (code == i) return;
  throw Win32Exception(message, code);
}

HANDLE throwOnReturnNull(HANDLE handle, int32_t error, const std::string& message) {
  if (handle == nullptr) throw Win32Exception(message, error);
  return handle;
}

// CreateFile reports failure with INVALID_HANDLE_VALUE, not null, so the null check used for
// events and timers would let a failed open through.
HANDLE throwOnReturnInvalidHandle(HANDLE handle, int32_t error) {
  if (handle == INVALID_HANDLE_VALUE) throw Win32Exception("CreateFile FAILED!", error);
  return handle;
}

// ERROR_IO_PENDING is the normal answer of an overlapped call that has been started, so it must
// not be thrown as a failure.
bool completesAsync(int32_t code, const std::string& message) {
  if (code == ERROR_SUCCESS) return false;
  if (code == ERROR_IO_PENDING) return true;
  throw Win32Exception(message, code);
}

// Meant for asking after an operation already started, whose unfinished code is 996 and not the
// 997 of a start. The two helpers are not interchangeable: each throws on the other's code.
bool ioPending(int32_t code) {
  if (code == ERROR_SUCCESS) return false;
  if (code == ERROR_IO_INCOMPLETE) return true;
  throw Win32Exception("GetOverlappedResult FAILED!", code);
}
}  // namespace WIn32ExceptionHelper

using namespace WIn32ExceptionHelper;

// Apart from createFile, the functions return a Win32 code with 0 for success, the reverse of the
// BOOL of the Windows calls they are named after. createFile returns the handle and writes its
// code through the last pointer.
struct Win32IoApis::Exports {
  HANDLE (*createFile)(const char16_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t*);
  int32_t (*readFile)(HANDLE, uint8_t*, uint32_t, uint32_t*, OVERLAPPED*);
  int32_t (*writeFile)(HANDLE, const uint8_t*, uint32_t, uint32_t*, OVERLAPPED*);
  int32_t (*getOverlappedResult)(HANDLE, OVERLAPPED*, uint32_t*, int32_t);
  int32_t (*waitCommEvent)(HANDLE, uint32_t*, OVERLAPPED*);
  int32_t (*cancelIoEx)(HANDLE, OVERLAPPED*);
  int32_t (*getCommState)(HANDLE, DCB*);
  int32_t (*setCommState)(HANDLE, DCB*);
  int32_t (*setCommTimeouts)(HANDLE, COMMTIMEOUTS*);
  int32_t (*setCommMask)(HANDLE, uint32_t);
  int32_t (*escapeCommFunction)(HANDLE, uint32_t);
  int32_t (*clearCommError)(HANDLE, uint32_t*, COMSTAT*);
  int32_t (*purgeComm)(HANDLE, uint32_t);
  int32_t (*lastReceiveTime)(HANDLE, int64_t*);
};

std::shared_ptr<Win32IoApis> Win32IoApis::create() {
  // Filled on the first call. If a binding throws, the static stays unset and the next create()
  // tries again from the start.
  static const std::shared_ptr<const Exports> exports = [] {
    auto& lib = pluginNativeApi();
    auto e = std::make_shared<Exports>();
    // The type is taken from the slot, so each signature is written only in Exports.
    e->createFile = lib.function<decltype(e->createFile)>("Win32CreateFile");
    e->readFile = lib.function<decltype(e->readFile)>("Win32ReadFile");
    e->writeFile = lib.function<decltype(e->writeFile)>("Win32WriteFile");
    e->getOverlappedResult = lib.function<decltype(e->getOverlappedResult)>("Win32GetOverlappedResult");
    e->waitCommEvent = lib.function<decltype(e->waitCommEvent)>("Win32WaitCommEvent");
    e->cancelIoEx = lib.function<decltype(e->cancelIoEx)>("Win32CancelIoEx");
    e->getCommState = lib.function<decltype(e->getCommState)>("Win32GetCommState");
    e->setCommState = lib.function<decltype(e->setCommState)>("Win32SetCommState");
    e->setCommTimeouts = lib.function<decltype(e->setCommTimeouts)>("Win32SetCommTimeouts");
    e->setCommMask = lib.function<decltype(e->setCommMask)>("Win32SetCommMask");
    e->escapeCommFunction = lib.function<decltype(e->escapeCommFunction)>("Win32EscapeCommFunction");
    e->clearCommError = lib.function<decltype(e->clearCommError)>("Win32ClearCommError");
    e->purgeComm = lib.function<decltype(e->purgeComm)>("Win32PurgeComm");
    e->lastReceiveTime = lib.function<decltype(e->lastReceiveTime)>("PortwireLastReceiveTime");
    // Bound so that they must exist, never called.
    lib.function<void*>("Win32CancelIo");
    lib.function<void*>("Win32BuildCommDCB");
    lib.function<void*>("Win32GetCommMask");
    return std::shared_ptr<const Exports>(std::move(e));
  }();
  return std::make_shared<Win32IoApis>(exports);
}

HANDLE Win32IoApis::createFile(const std::string& fileName, uint32_t access, uint32_t share, uint32_t creation,
                               uint32_t flags) const {
  // Kept in a local so that the pointer from c_str() is valid throughout the call.
  const std::u16string name = utf8ToUtf16(fileName);
  int32_t error = 0;
  // The handle is stored first, so that error is read only after the export has written it.
  HANDLE handle = exports_->createFile(name.c_str(), access, share, creation, flags, &error);
  return throwOnReturnInvalidHandle(handle, error);
}

// On true the buffer and the OVERLAPPED still belong to the running operation and must stay alive
// and unmoved until it has completed.
bool Win32IoApis::readFile(HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t* read, OVERLAPPED* overlapped) const {
  return completesAsync(exports_->readFile(handle, buffer, count, read, overlapped), "ReadFile FAILED!");
}

// The same lifetime rule as for readFile: the bytes must not be changed or freed while the write
// is pending.
bool Win32IoApis::writeFile(HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t* written,
                            OVERLAPPED* overlapped) const {
  return completesAsync(exports_->writeFile(handle, buffer, count, written, overlapped), "WriteFile FAILED!");
}

uint32_t Win32IoApis::getOverlappedResult(HANDLE handle, OVERLAPPED* overlapped) const {
  uint32_t transferred = 0;
  // The final 1 asks the export to wait, so the call blocks its thread until the operation ends.
  throwOnFailed(exports_->getOverlappedResult(handle, overlapped, &transferred, 1), "GetOverlappedResult FAILED!");
  return transferred;
}

// When this returns true, the mask is filled only on completion, so it has to live as long as the
// OVERLAPPED.
bool Win32IoApis::waitCommEvent(HANDLE handle, uint32_t* mask, OVERLAPPED* overlapped) const {
  return completesAsync(exports_->waitCommEvent(handle, mask, overlapped), "WaitCommEvent FAILED!");
}

void Win32IoApis::cancelIoEx(HANDLE handle, OVERLAPPED* overlapped) const {
  // The operation may finish just before the cancel reaches it, which gives ERROR_NOT_FOUND. A
  // cancelled operation must still be seen to complete before its OVERLAPPED and buffer are
  // reused.
  throwOnFailed(exports_->cancelIoEx(handle, overlapped), "CancelIoEx FAILED!", {ERROR_NOT_FOUND});
}

void Win32IoApis::getCommState(HANDLE handle, DCB* dcb) const {
  throwOnFailed(exports_->getCommState(handle, dcb), "GetCommState FAILED!");
}

void Win32IoApis::setCommState(HANDLE handle, DCB* dcb) const {
  throwOnFailed(exports_->setCommState(handle, dcb), "SetCommState FAILED!");
}

void Win32IoApis::setCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) const {
  throwOnFailed(exports_->setCommTimeouts(handle, timeouts), "SetCommTimeouts FAILED!");
}

void Win32IoApis::setCommMask(HANDLE handle, uint32_t mask) const {
  throwOnFailed(exports_->setCommMask(handle, mask), "SetCommMask FAILED!");
}

void Win32IoApis::escapeCommFunction(HANDLE handle, uint32_t function) const {
  throwOnFailed(exports_->escapeCommFunction(handle, function), "EscapeCommFunction FAILED!");
}

uint32_t Win32IoApis::clearCommError(HANDLE handle) const {
  uint32_t errors = 0;
  // No COMSTAT is requested, so the queue counts are not available here. The call also clears the
  // errors it reports, so the caller has to act on the returned bits.
  throwOnFailed(exports_->clearCommError(handle, &errors, nullptr), "ClearCommError FAILED!");
  return errors;
}

void Win32IoApis::purgeComm(HANDLE handle, uint32_t flags) const {
  throwOnFailed(exports_->purgeComm(handle, flags), "PurgeComm FAILED!");
}

std::chrono::steady_clock::time_point Win32IoApis::lastReceiveTime(HANDLE handle) const {
  int64_t nanoseconds = 0;
  throwOnFailed(exports_->lastReceiveTime(handle, &nanoseconds), "LastReceiveTime FAILED!");
  // The number counts from the steady clock's own epoch: 1,500,000,000 becomes the instant 1.5
  // seconds after it. It can be compared with steady_clock::now(), not with wall-clock time.
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

// The create functions return a handle and write their code through the last pointer; the others
// return the code, 0 for success.
struct Win32SynchronizationApis::Exports {
  HANDLE (*createEvent)(int32_t, int32_t, const char16_t*, int32_t*);
  int32_t (*setEvent)(HANDLE);
  int32_t (*resetEvent)(HANDLE);
  HANDLE (*createWaitableTimer)(int32_t, int32_t*);
  int32_t (*setWaitableTimer)(HANDLE, int32_t, int32_t, int32_t);
  int32_t (*cancelWaitableTimer)(HANDLE);
};

std::shared_ptr<Win32SynchronizationApis> Win32SynchronizationApis::create() {
  // Built once and retried after a failed binding, as the table of the serial exports.
  static const std::shared_ptr<const Exports> exports = [] {
    auto& lib = pluginNativeApi();
    auto e = std::make_shared<Exports>();
    e->createEvent = lib.function<decltype(e->createEvent)>("Win32CreateEvent");
    e->setEvent = lib.function<decltype(e->setEvent)>("Win32SetEvent");
    e->resetEvent = lib.function<decltype(e->resetEvent)>("Win32ResetEvent");
    e->createWaitableTimer = lib.function<decltype(e->createWaitableTimer)>("Win32CreateWaitableTimer");
    e->setWaitableTimer = lib.function<decltype(e->setWaitableTimer)>("Win32SetWaitableTimer");
    e->cancelWaitableTimer = lib.function<decltype(e->cancelWaitableTimer)>("Win32CancelWaitableTimer");
    return std::shared_ptr<const Exports>(std::move(e));
  }();
  return std::make_shared<Win32SynchronizationApis>(exports);
}

// Once set, this event stays signalled for all waits until resetEvent, which suits a lasting
// condition such as a stop request.
HANDLE Win32SynchronizationApis::createManualResetEvent() const {
  int32_t error = 0;
  return throwOnReturnNull(exports_->createEvent(1, 0, nullptr, &error), error, "CreateEvent FAILED!");
}

// One satisfied wait resets this event, so it suits a wake-up that is consumed once.
HANDLE Win32SynchronizationApis::createAutoResetEvent() const {
  int32_t error = 0;
  return throwOnReturnNull(exports_->createEvent(0, 0, nullptr, &error), error, "CreateEvent FAILED!");
}

void Win32SynchronizationApis::setEvent(HANDLE handle) const {
  throwOnFailed(exports_->setEvent(handle), "SetEvent FAILED!");
}

void Win32SynchronizationApis::resetEvent(HANDLE handle) const {
  throwOnFailed(exports_->resetEvent(handle), "ResetEvent FAILED!");
}

HANDLE Win32SynchronizationApis::createWaitableTimer() const {
  int32_t error = 0;
  return throwOnReturnNull(exports_->createWaitableTimer(1, &error), error, "CreateWaitableTimer FAILED!");
}

void Win32SynchronizationApis::setWaitableTimer(HANDLE handle, int32_t milliseconds, int32_t period, int32_t resume) const {
  throwOnFailed(exports_->setWaitableTimer(handle, milliseconds, period, resume), "SetWaitableTimer FAILED!");
}

void Win32SynchronizationApis::setWaitableTimerAt(HANDLE handle, std::chrono::steady_clock::time_point deadline) const {
  // Uses the platform layer because the library's timer export takes whole milliseconds in 32
  // bits, which cannot hold a steady-clock instant.
  throwOnFailed(platform::SetWaitableTimerDeadline(handle, deadline), "SetWaitableTimer FAILED!");
}

void Win32SynchronizationApis::cancelWaitableTimer(HANDLE handle) const {
  throwOnFailed(exports_->cancelWaitableTimer(handle), "CancelWaitableTimer FAILED!");
}

uint32_t Win32SynchronizationApis::waitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll,
                                                          uint32_t milliseconds) const {
  // The result is passed on unchecked: the caller has to tell a signalled index from a timeout or
  // a failed wait.
  return platform::WaitForMultipleObjects(count, handles, waitAll ? 1 : 0, milliseconds);
}

void Win32SynchronizationApis::closeHandle(HANDLE handle) const {
  // The platform call is only tested for success here, so the exception carries the fixed code
  // ERROR_INVALID_HANDLE.
  if (!platform::CloseHandle(handle)) throw Win32Exception("CloseHandle FAILED!", ERROR_INVALID_HANDLE);
}

namespace SafeHandleExtensions {
// The empty value differs by kind: null for events, INVALID_HANDLE_VALUE for files. Storing the
// returned value makes a repeated close do nothing.
HANDLE closeHandleAndInvalidateSafe(const Win32SynchronizationApis& apis, HANDLE handle, HANDLE invalid) {
  if (handle == invalid) return invalid;
  try {
    apis.closeHandle(handle);
  } catch (const Win32Exception&) {
  }
  return invalid;
}
}  // namespace SafeHandleExtensions

}  // namespace halvex::usb_plugin
