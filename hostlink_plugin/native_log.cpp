/*
 * Sends log lines to the application through a port, each as a heap record whose address travels
 * as one 64-bit number. LoggerStart and LoggerStop set the one atomic port that all loggers share,
 * and with port 0 a line is dropped before anything is allocated. Two helpers turn codes into
 * hexadecimal text.
 */
#include "hostlink_plugin/native_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/runtime_link.h"

namespace halvex::hostlink_native {

namespace {
std::atomic<int64_t> logPort{0};

char* copyText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void freeRecord(HostlinkLogRecord* record) {
  if (record == nullptr) return;
  std::free(record->category);
  std::free(record->message);
  std::free(record);
}

void finalizeRecord(void*, void* peer) {
  auto* list = static_cast<uint64_t*>(peer);
  freeRecord(reinterpret_cast<HostlinkLogRecord*>(static_cast<uintptr_t>(list[0])));
  std::free(list);
}
}  // namespace

void setLogPort(int64_t port) { logPort.store(port); }

void NativeLogger::log(int32_t level, const std::string& message) const {
  const int64_t port = logPort.load();
  if (port == 0) return;
  auto* record = static_cast<HostlinkLogRecord*>(std::malloc(sizeof(HostlinkLogRecord)));
  auto* list = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t)));
  if (record == nullptr || list == nullptr) {
    std::free(record);
    std::free(list);
    return;
  }
  *record = {level, copyText(category_), copyText(message)};
  list[0] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record));
  // The list is both the payload and the peer given to finalizeRecord, so a posted message owns
  // list and record. After a failed post they are freed here instead.
  if (!platform::postUint64Record(port, list, list, &finalizeRecord)) {
    freeRecord(record);
    std::free(list);
  }
}

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%x", value);
  return buffer;
}

// 0x80070002 gives "-7ff8fffe". Negating in 64 bits keeps 0x80000000, whose magnitude does not fit
// in an int32_t, from overflowing.
std::string signedHex(uint32_t hresult) {
  const auto value = static_cast<int32_t>(hresult);
  if (value >= 0) return hex(hresult);
  return "-" + hex(static_cast<uint32_t>(-static_cast<int64_t>(value)));
}

}  // namespace halvex::hostlink_native

HOSTLINK_EXPORT void LoggerStart(int64_t port) { halvex::hostlink_native::setLogPort(port); }
HOSTLINK_EXPORT void LoggerStop() { halvex::hostlink_native::setLogPort(0); }
