#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace halvex::hostlink {

// Protects byte buffers for the current user through the plug-in. Synchronous, main worker.
// Empty input: ArgumentError "data must not be empty"; a failed export: Win32Exception
// "DataProtectionEncrypt failed" / "DataProtectionDecrypt failed" with the export's code
// (13 for damaged or foreign data).
class DataProtection {
public:
  virtual ~DataProtection() = default;
  virtual std::vector<uint8_t> encryptBuffer(const std::vector<uint8_t>& data) = 0;
  virtual std::vector<uint8_t> decryptBuffer(const std::vector<uint8_t>& data) = 0;

  static std::shared_ptr<DataProtection> create();
};

}  // namespace halvex::hostlink
