#pragma once
#include <cstdint>
#include <string>

// Forwarding of the library's own log lines to the application's log port (0 = off).
namespace halvex::hostlink_native {

enum NativeLogLevel : int32_t { kDebug = 100, kInfo = 200, kError = 400, kCritical = 500 };

class NativeLogger {
public:
  explicit NativeLogger(std::string category) : category_(std::move(category)) {}
  // Drops the line when no log port is set; otherwise posts one record.
  void log(int32_t level, const std::string& message) const;
  const std::string& category() const { return category_; }

private:
  std::string category_;
};

void setLogPort(int64_t port);

// Formatting as the log lines want it: {:x} of an unsigned value, and of an HRESULT read as a
// signed 32-bit value (a minus sign and the hexadecimal magnitude for failures).
std::string hex(uint32_t value);
std::string signedHex(uint32_t hresult);

}  // namespace halvex::hostlink_native
