// COM-port scan and port notification sessions over the device source (udev).
#include <cstring>
#include <new>
#include <thread>

#include "platform/runtime_link.h"
#include "platform/utf16.h"
#include "platform/win32/win32_types.h"
#include "portwire_native/port_matching.h"

using namespace halvex::portwire;
using halvex::platform::utf8ToUtf16;

namespace halvex::portwire {
namespace {

// Allocates the terminated copy with new[], because the caller of the library reads it long after
// the std::string is gone. The size counts one unit more than the text so that the terminator is
// copied too: a 12-character name takes 13 units. freeTexts must release it.
char16_t* copyText(const std::string& text) {
  const std::u16string wide = utf8ToUtf16(text);
  auto* copy = new char16_t[wide.size() + 1];
  std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return copy;
}

// Leaves three owned strings in the entry, so each filled entry must pass through freeTexts
// exactly once.
void fill(PortNotificationData& data, const PortRecord& record) {
  data.event = record.event;
  data.tag = record.tag;
  data.portName = copyText(record.portName);
  data.friendlyName = copyText(record.friendlyName);
  data.deviceIdPart = copyText(record.deviceIdPart);
}

// Counterpart of fill. An entry whose texts were never set holds null pointers when
// value-initialized, and delete[] accepts those.
void freeTexts(PortNotificationData& data) {
  delete[] data.portName;
  delete[] data.friendlyName;
  delete[] data.deviceIdPart;
}

// A posted record and the one-element list that carries its address.
struct PostedRecord {
  PortNotificationData data{};
  // Holds the address of data as a 64-bit number. It lives in the same allocation as the record,
  // so one delete ends both.
  uint64_t list[1]{};
};

// Runs as the finalizer of a posted message, and directly from deliver when the post fails. The
// texts go first, as their pointers are stored in the object deleted next.
void freePostedRecord(void* /*callbackData*/, void* peer) {
  auto* posted = static_cast<PostedRecord*>(peer);
  freeTexts(posted->data);
  delete posted;
}
}  // namespace

// A notification session: a watch of the device source plus an optional initial scan; both may
// deliver at once, so each delivery builds its own record.
struct PortNotificationSession {
  // Set before the watch starts and not changed afterwards, which lets the watch and the scan
  // thread read it without a lock.
  std::vector<PortFilter> filters;
  // Null selects delivery by posting to sendPort.
  PortNotificationCallback callback = nullptr;
  int64_t sendPort = 0;
  // Declared before watch, so on destruction the watch ends while the source it came from is still
  // held.
  std::shared_ptr<DeviceSource> source;
  std::unique_ptr<DeviceSource::Watch> watch;
  std::thread initialScan;

  // Has two ways of handing over a record. A callback borrows the texts, which die when it
  // returns, so it must copy what it keeps. A posted record outlives this call and therefore owns
  // heap copies until its finalizer runs.
  void deliver(const PortRecord& record) const {
    if (callback != nullptr) {
      const std::u16string port = utf8ToUtf16(record.portName), friendly = utf8ToUtf16(record.friendlyName),
                           part = utf8ToUtf16(record.deviceIdPart);
      const PortNotificationData data{record.event, record.tag, port.c_str(), friendly.c_str(), part.c_str()};
      callback(&data);
      return;
    }
    auto* posted = new PostedRecord{};
    fill(posted->data, record);
    posted->list[0] = reinterpret_cast<uintptr_t>(&posted->data);
    // Ownership passes to the message only if the post succeeds; otherwise the record is freed
    // here.
    if (!platform::postUint64Record(sendPort, posted->list, posted, &freePostedRecord)) freePostedRecord(nullptr, posted);
  }

  // Devices that match no filter are dropped without a record.
  void handle(bool arrival, const DeviceProperties& device) const {
    if (auto tag = matchTag(filters, device)) deliver(makeRecord(arrival, *tag, device));
  }
};

}  // namespace halvex::portwire

namespace {
// Shared by both kinds of session. On success the caller owns the session and must end it with
// UsbSerialPortNotificationCloseSession; on failure the result is null and error, if given, holds
// the code.
PortNotificationSession* createSession(uint32_t count, const PortNotificationFilter* filters,
                                       PortNotificationCallback callback, int64_t sendPort, int32_t initialScan,
                                       int32_t* error) {
  auto fail = [&](int32_t code) -> PortNotificationSession* {
    if (error) *error = code;
    return nullptr;
  };
  if (count == 0 || filters == nullptr) return fail(halvex::platform::ERROR_INVALID_PARAMETER);
  auto* session = new (std::nothrow) PortNotificationSession();
  if (session == nullptr) return fail(halvex::platform::ERROR_OUTOFMEMORY);
  // Filters, callback and port must be in place before the watch starts, since a notification may
  // arrive before watch() has returned.
  session->filters = copyFilters(count, filters);
  session->callback = callback;
  session->sendPort = sendPort;
  session->source = currentDeviceSource();
  session->watch = session->source->watch([session](const std::string& action, const DeviceProperties& device) {
    if (action == "add") session->handle(true, device);
    else if (action == "remove") session->handle(false, device);
  });
  if (!session->watch) {
    delete session;
    return fail(halvex::platform::ERROR_INVALID_DATA);
  }
  // The scan starts after the watch, so a device plugged in between the two is not missed. Such a
  // device may be reported twice, and receivers have to accept a repeated arrival.
  if (initialScan != 0)
    session->initialScan = std::thread([session] {
      for (const auto& device : session->source->presentDevices()) session->handle(true, device);
    });
  if (error) *error = 0;
  return session;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int64_t InitRuntimeApiDL(const HalvexRuntimeApi* api) {
  return halvex::platform::initRuntimeLink(api);
}

__attribute__((visibility("default"))) PortNotificationDataArray* UsbSerialPortScanQuery(uint32_t count,
                                                                                         PortNotificationFilter* filters,
                                                                                         int32_t* error) {
  if (count == 0 || filters == nullptr) {
    if (error) *error = halvex::platform::ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // Both the filter array and its texts belong to the caller, so matching works on copies.
  const std::vector<PortFilter> copies = copyFilters(count, filters);
  std::vector<PortRecord> records;
  for (const auto& device : currentDeviceSource()->presentDevices())
    if (auto tag = matchTag(copies, device)) records.push_back(makeRecord(true, *tag, device));
  // No match is still a success: the result is then an allocated array with count 0 and null
  // entries, which must be freed like any other.
  auto* result = new PortNotificationDataArray{static_cast<uint32_t>(records.size()), nullptr};
  if (!records.empty()) {
    result->entries = new PortNotificationData[records.size()];
    for (size_t i = 0; i < records.size(); ++i) fill(result->entries[i], records[i]);
  }
  if (error) *error = 0;
  return result;
}

// Frees from the inside out: texts, entries, then the header. With count 0 the loop is skipped and
// delete[] gets null.
__attribute__((visibility("default"))) void UsbSerialPortScanFree(PortNotificationDataArray* result) {
  if (result == nullptr) return;
  for (uint32_t i = 0; i < result->count; ++i) freeTexts(result->entries[i]);
  delete[] result->entries;
  delete result;
}

__attribute__((visibility("default"))) void* UsbSerialPortNotificationCreateSendPortSession(
    uint32_t count, PortNotificationFilter* filters, int64_t sendPort, int32_t initialScan, int32_t* error) {
  return createSession(count, filters, nullptr, sendPort, initialScan, error);
}

__attribute__((visibility("default"))) void* UsbSerialPortNotificationCreateCallbackSession(
    uint32_t count, PortNotificationFilter* filters, PortNotificationCallback callback, int32_t initialScan,
    int32_t* error) {
  // Refused here because createSession would take a null callback as a request to post to port 0.
  if (callback == nullptr) {
    if (error) *error = halvex::platform::ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return createSession(count, filters, callback, 0, initialScan, error);
}

__attribute__((visibility("default"))) void UsbSerialPortNotificationCloseSession(void* handle) {
  auto* session = static_cast<PortNotificationSession*>(handle);
  if (session == nullptr) return;
  // Both sources of deliveries must have stopped before the session is deleted, as each uses it
  // through a raw pointer. The initial scan's own thread must not call this from its callback,
  // because it would then be joining itself.
  session->watch.reset();  // returns when no notification callback runs any more
  if (session->initialScan.joinable()) session->initialScan.join();
  delete session;
}

}  // extern "C"
