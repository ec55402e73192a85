/*
 * Sends a byte buffer through one of two plug-in exports and returns the answer as a vector. Both
 * directions share transform(), as the exports have the same signature and differ only in their
 * name and in the message for a null output. The export's buffer is copied and then released with
 * localFree().
 */
#include "hostlink/data_protection.h"

#include <cstring>
#include <string>

#include "hostlink/plugin_library.h"
#include "platform/local_memory.h"
#include "platform/win32_errors.h"
#include "shared/exceptions/state_error.h"

namespace halvex::hostlink {

namespace {

using ProtectionExport = uint32_t (*)(uint32_t, const uint8_t*, uint32_t*, void**);

std::vector<uint8_t> transform(const char* exportName, const std::vector<uint8_t>& data,
                               const char* nullOutputMessage) {
  if (data.empty()) throw ArgumentError("data must not be empty");
  auto call = pluginNativeApi().function<ProtectionExport>(exportName);
  uint32_t outLength = 0;
  void* outData = nullptr;
  const uint32_t error = call(static_cast<uint32_t>(data.size()), data.data(), &outLength, &outData);
  if (error != platform::kErrorSuccess) throw Win32Exception(std::string(exportName) + " failed", error);
  // Success without a buffer is still treated as a failure, with the caller's message and the
  // out-of-memory code.
  if (outData == nullptr) throw Win32Exception(nullOutputMessage, platform::kErrorOutOfMemory);
  std::vector<uint8_t> result(outLength);
  if (outLength > 0) std::memcpy(result.data(), outData, outLength);
  // Also reached for a length of 0, where the copy is skipped and the result is empty.
  platform::localFree(outData);
  return result;
}

class DataProtectionImpl : public DataProtection {
public:
  std::vector<uint8_t> encryptBuffer(const std::vector<uint8_t>& data) override {
    return transform("DataProtectionEncrypt", data, "DataProtectionEncrypt failed");
  }
  std::vector<uint8_t> decryptBuffer(const std::vector<uint8_t>& data) override {
    return transform("DataProtectionDecrypt", data, "CryptUnprotectData failed");
  }
};

}  // namespace

std::shared_ptr<DataProtection> DataProtection::create() { return std::make_shared<DataProtectionImpl>(); }

}  // namespace halvex::hostlink
