// Serial, event and timer exports: thin shells that answer Win32 error codes (0 = success).
#include <chrono>
#include <cstring>

#include "platform/win32/handles.h"
#include "platform/utf16.h"
#include "portwire_native/serial_port.h"

using namespace halvex::platform;
using halvex::portwire::SerialPort;

namespace {
// Kept for the log-port exports; this library writes no log records.
int64_t gLogPort = 0;

// Gives null for a handle that is some other kind of object, such as an event, so the exports can
// answer ERROR_INVALID_HANDLE instead of treating it as a port.
SerialPort* port(HANDLE handle) { return dynamic_cast<SerialPort*>(HandleObject::from(handle)); }
// Works like port(), but asks the object itself for its event side rather than casting.
EventObject* event(HANDLE handle) {
  auto* object = HandleObject::from(handle);
  return object ? object->asEvent() : nullptr;
}
TimerObject* timer(HANDLE handle) {
  auto* object = HandleObject::from(handle);
  return object ? object->asTimer() : nullptr;
}
// Makes the error cell optional for callers.
void store(int32_t* cell, int32_t value) {
  if (cell) *cell = value;
}
}  // namespace

extern "C" {

// Opens the device node and starts its monitor through SerialPort::open. Failure is
// INVALID_HANDLE_VALUE, not null as with events and timers. The access, sharing and creation
// arguments are ignored: a port is opened for reading and writing, and exclusively.
__attribute__((visibility("default"))) HANDLE Win32CreateFile(const char16_t* fileName, uint32_t /*desiredAccess*/,
                                                              uint32_t /*shareMode*/, uint32_t /*creationDisposition*/,
                                                              uint32_t /*flagsAndAttributes*/, int32_t* error) {
  std::string path = utf16ToUtf8(fileName);
  // Windows' long-path prefix carries no meaning for a device node.
  if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);
  // Remains the answer for an empty path, for which open is not called.
  int32_t code = ERROR_FILE_NOT_FOUND;
  SerialPort* opened = path.empty() ? nullptr : SerialPort::open(path, &code);
  if (opened == nullptr) {
    store(error, code);
    return INVALID_HANDLE_VALUE;
  }
  store(error, ERROR_SUCCESS);
  return opened->handle();
}

// Returns the outcome itself rather than a flag: ERROR_IO_PENDING means the buffer and the
// OVERLAPPED must stay valid until the read completes or is cancelled.
__attribute__((visibility("default"))) int32_t Win32ReadFile(HANDLE handle, uint8_t* buffer, uint32_t bytesToRead,
                                                             uint32_t* bytesRead, OVERLAPPED* overlapped) {
  auto* p = port(handle);
  return p ? p->read(buffer, bytesToRead, bytesRead, overlapped) : ERROR_INVALID_HANDLE;
}

// Does not return ERROR_IO_PENDING: SerialPort::write finishes in the calling thread, which may
// block while the line is full.
__attribute__((visibility("default"))) int32_t Win32WriteFile(HANDLE handle, const uint8_t* buffer, uint32_t bytesToWrite,
                                                              uint32_t* bytesWritten, OVERLAPPED* overlapped) {
  auto* p = port(handle);
  return p ? p->write(buffer, bytesToWrite, bytesWritten, overlapped) : ERROR_INVALID_HANDLE;
}

// Reads the outcome that SerialPort::complete left in the OVERLAPPED: Internal holds the status
// and InternalHigh the byte count. The handle is only checked for being a port.
__attribute__((visibility("default"))) int32_t Win32GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped,
                                                                        uint32_t* bytesTransferred, int32_t wait) {
  if (port(handle) == nullptr) return ERROR_INVALID_HANDLE;
  if (overlapped == nullptr) return ERROR_INVALID_PARAMETER;
  // The acquire load pairs with the release store in setOverlappedStatus. Once a final status is
  // seen here, the byte count written before it is visible as well.
  std::atomic_ref<uintptr_t> status(overlapped->Internal);
  if (status.load(std::memory_order_acquire) == STATUS_PENDING) {
    if (!wait) return ERROR_IO_INCOMPLETE;
    // Needs a valid event in hEvent, since completion is announced only through that event.
    if (WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_FAILED) return ERROR_INVALID_HANDLE;
  }
  if (bytesTransferred) *bytesTransferred = static_cast<uint32_t>(overlapped->InternalHigh);
  return static_cast<int32_t>(status.load(std::memory_order_acquire));
}

// Ends both the pending read and the pending wait. Having nothing to cancel counts as success
// here, whereas Win32CancelIoEx passes on ERROR_NOT_FOUND.
__attribute__((visibility("default"))) int32_t Win32CancelIo(HANDLE handle) {
  auto* p = port(handle);
  if (!p) return ERROR_INVALID_HANDLE;
  p->cancel(nullptr);
  return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) int32_t Win32CancelIoEx(HANDLE handle, OVERLAPPED* overlapped) {
  auto* p = port(handle);
  return p ? p->cancel(overlapped) : ERROR_INVALID_HANDLE;
}

// Keys must be lower case, while the parity letter may be either case. An unknown key, a missing
// '=' or an empty value stops the parse, and fields set by earlier items then keep their new
// values. Ranges are left to SerialPort::setState: a baud text without digits becomes 0, which
// that method refuses.
__attribute__((visibility("default"))) int32_t Win32BuildCommDCB(const char16_t* definition, DCB* dcb) {
  // Mode text such as "baud=9600 parity=N data=8 stop=2"; only the fields named change.
  if (definition == nullptr || dcb == nullptr) return ERROR_INVALID_PARAMETER;
  const std::string text = utf16ToUtf8(definition);
  size_t pos = 0;
  while (pos < text.size()) {
    // find gives npos for the last item, which min turns into the text's length. For "baud=9600
    // parity=N" the first item ends at 9 and the next starts at 10; that one ends at 18, so pos
    // becomes 19 and the loop stops.
    const size_t end = std::min(text.find(' ', pos), text.size());
    const std::string item = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = item.find('=');
    // Two spaces in a row, or one at the start, yield an empty item, which is skipped rather than
    // refused.
    if (item.empty()) continue;
    if (eq == std::string::npos) return ERROR_INVALID_PARAMETER;
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (value.empty()) return ERROR_INVALID_PARAMETER;
    if (key == "baud") dcb->BaudRate = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "data") dcb->ByteSize = static_cast<uint8_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "stop") dcb->StopBits = value == "1" ? ONESTOPBIT : value == "2" ? TWOSTOPBITS : ONE5STOPBITS;
    else if (key == "parity") {
      // The cast to unsigned char is needed because toupper is undefined for negative char values,
      // which UTF-8 bytes above 127 can be.
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      if (c != 'N' && c != 'O' && c != 'E') return ERROR_INVALID_PARAMETER;
      dcb->Parity = c == 'N' ? NOPARITY : c == 'O' ? ODDPARITY : EVENPARITY;
    } else return ERROR_INVALID_PARAMETER;
  }
  dcb->flags |= DCB_fBinary;
  return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) int32_t Win32GetCommState(HANDLE handle, DCB* dcb) {
  auto* p = port(handle);
  return p ? p->getState(dcb) : ERROR_INVALID_HANDLE;
}

__attribute__((visibility("default"))) int32_t Win32SetCommState(HANDLE handle, DCB* dcb) {
  auto* p = port(handle);
  return p ? p->setState(dcb) : ERROR_INVALID_HANDLE;
}

__attribute__((visibility("default"))) int32_t Win32SetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  auto* p = port(handle);
  return p ? p->setTimeouts(timeouts) : ERROR_INVALID_HANDLE;
}

// Answers even when the device has failed, since only the stored mask is read.
__attribute__((visibility("default"))) int32_t Win32GetCommMask(HANDLE handle, uint32_t* eventMask) {
  auto* p = port(handle);
  if (!p) return ERROR_INVALID_HANDLE;
  if (eventMask) *eventMask = p->commMask();
  return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) int32_t Win32SetCommMask(HANDLE handle, uint32_t eventMask) {
  auto* p = port(handle);
  return p ? p->setCommMask(eventMask) : ERROR_INVALID_HANDLE;
}

// The mask cell is written on completion, possibly after this call has returned, so it must live
// as long as the OVERLAPPED.
__attribute__((visibility("default"))) int32_t Win32WaitCommEvent(HANDLE handle, uint32_t* eventMask, OVERLAPPED* overlapped) {
  auto* p = port(handle);
  return p ? p->waitCommEvent(eventMask, overlapped) : ERROR_INVALID_HANDLE;
}

// Reading the errors also clears them, so one caller should own this call; a second would see 0.
__attribute__((visibility("default"))) int32_t Win32ClearCommError(HANDLE handle, uint32_t* errors, COMSTAT* stat) {
  auto* p = port(handle);
  return p ? p->clearCommError(errors, stat) : ERROR_INVALID_HANDLE;
}

// Not a Windows call: when the port last received bytes, in nanoseconds of the steady clock
// (CLOCK_MONOTONIC); 0 before the first byte.
__attribute__((visibility("default"))) int32_t PortwireLastReceiveTime(HANDLE handle, int64_t* steadyNanoseconds) {
  auto* p = port(handle);
  if (p == nullptr) return ERROR_INVALID_HANDLE;
  if (steadyNanoseconds == nullptr) return ERROR_INVALID_PARAMETER;
  // Value-initialized to the clock's epoch, which converts to 0.
  std::chrono::steady_clock::time_point at;
  const int32_t result = p->lastReceiveTime(&at);
  *steadyNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  return result;
}

__attribute__((visibility("default"))) int32_t Win32EscapeCommFunction(HANDLE handle, uint32_t function) {
  auto* p = port(handle);
  return p ? p->escape(function) : ERROR_INVALID_HANDLE;
}

__attribute__((visibility("default"))) int32_t Win32PurgeComm(HANDLE handle, uint32_t flags) {
  auto* p = port(handle);
  return p ? p->purge(flags) : ERROR_INVALID_HANDLE;
}

__attribute__((visibility("default"))) HANDLE Win32CreateEvent(int32_t manualReset, int32_t initialState,
                                                               const char16_t* /*name*/, int32_t* error) {
  // Names are not needed by any caller of this library; every event is private to the process.
  auto* e = new (std::nothrow) EventObject(manualReset != 0, initialState != 0);
  // The object can exist and still be unusable, so ok() is checked too. The code is taken from
  // errno before the delete, which might change it.
  if (e == nullptr || !e->ok()) {
    store(error, e == nullptr ? ERROR_OUTOFMEMORY : serialErrorFromErrno(errno));
    delete e;
    return nullptr;
  }
  store(error, ERROR_SUCCESS);
  return e->handle();
}

__attribute__((visibility("default"))) int32_t Win32SetEvent(HANDLE handle) {
  auto* e = event(handle);
  if (!e) return ERROR_INVALID_HANDLE;
  e->set();
  return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) int32_t Win32ResetEvent(HANDLE handle) {
  auto* e = event(handle);
  if (!e) return ERROR_INVALID_HANDLE;
  e->reset();
  return ERROR_SUCCESS;
}

// Reports failure in the same way as Win32CreateEvent: null, with the reason in error.
__attribute__((visibility("default"))) HANDLE Win32CreateWaitableTimer(int32_t manualReset, int32_t* error) {
  auto* t = new (std::nothrow) TimerObject(manualReset != 0);
  if (t == nullptr || !t->ok()) {
    store(error, t == nullptr ? ERROR_OUTOFMEMORY : serialErrorFromErrno(errno));
    delete t;
    return nullptr;
  }
  store(error, ERROR_SUCCESS);
  return t->handle();
}

// The delay is first converted by waitableTimerDueTime, while the period goes to the timer
// unchanged. The resume argument has no effect.
__attribute__((visibility("default"))) int32_t Win32SetWaitableTimer(HANDLE handle, int32_t milliseconds, int32_t period,
                                                                     int32_t /*resume*/) {
  auto* t = timer(handle);
  return t ? t->set(waitableTimerDueTime(milliseconds), period) : ERROR_INVALID_HANDLE;
}

__attribute__((visibility("default"))) int32_t Win32CancelWaitableTimer(HANDLE handle) {
  auto* t = timer(handle);
  return t ? t->cancel() : ERROR_INVALID_HANDLE;
}

// The parameter hides the port() helper in this scope.
__attribute__((visibility("default"))) void LoggerStart(int64_t port) { gLogPort = port; }

__attribute__((visibility("default"))) void LoggerStop() { gLogPort = 0; }

}  // extern "C"
