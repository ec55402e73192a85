// Runtime hand-over, data protection and package identity.
#include <cstring>
#include <vector>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/data_protection.h"
#include "platform/local_memory.h"
#include "platform/runtime_link.h"
#include "platform/win32_errors.h"

namespace {

using halvex::platform::kErrorInvalidParameter;
using halvex::platform::kErrorOutOfMemory;
using halvex::platform::kErrorSuccess;

// Exports C entry points that forward to the platform layer or, for package identity, answer with
// constants. Both protection calls go through runProtection, which checks the arguments, lets the
// given transform fill a vector and copies the bytes into a localAlloc block that the caller then
// owns. The output parameters are written only on success, so after an error code they still hold
// their earlier contents.
template <typename Transform>
uint32_t runProtection(Transform transform, uint32_t length, const uint8_t* data, uint32_t* outLength,
                       void** outData) {
  // Empty input is refused with the same code as a null pointer, before the transform runs.
  if (length == 0 || data == nullptr || outLength == nullptr || outData == nullptr) return kErrorInvalidParameter;
  std::vector<uint8_t> result;
  // The transform's error code is passed on unchanged, and no block has been allocated yet that
  // would need releasing.
  if (uint32_t error = transform(data, length, result); error != kErrorSuccess) return error;
  // The caller releases the block with the platform's local-memory release.
  void* block = halvex::platform::localAlloc(result.size());
  if (block == nullptr) return kErrorOutOfMemory;
  std::memcpy(block, result.data(), result.size());
  *outLength = static_cast<uint32_t>(result.size());
  *outData = block;
  return kErrorSuccess;
}

}  // namespace

HOSTLINK_EXPORT intptr_t InitRuntimeApiDL(const HalvexRuntimeApi* api) {
  return static_cast<intptr_t>(halvex::platform::initRuntimeLink(api));
}

HOSTLINK_EXPORT uint32_t DataProtectionEncrypt(uint32_t length, const uint8_t* data, uint32_t* outLength,
                                               void** outData) {
  return runProtection(&halvex::platform::protectData, length, data, outLength, outData);
}

HOSTLINK_EXPORT uint32_t DataProtectionDecrypt(uint32_t length, const uint8_t* data, uint32_t* outLength,
                                               void** outData) {
  return runProtection(&halvex::platform::unprotectData, length, data, outLength, outData);
}

// There are no package identities on this platform: every query answers "none".
HOSTLINK_EXPORT int32_t AppModelIsSupported() { return 0; }
HOSTLINK_EXPORT uint8_t AppModelIsRunningWithIdentity() { return 0; }
HOSTLINK_EXPORT char16_t* AppModelGetCurrentPackageFamilyName() { return nullptr; }
// Frees with the counterpart of localAlloc; the family name query above returns null, so it hands
// out nothing to release.
HOSTLINK_EXPORT void AppModelFreeString(char16_t* text) { halvex::platform::localFree(text); }
