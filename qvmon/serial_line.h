#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvex::qvmon {

// The bus line, only listened to. The real one is a serial port; tests feed bytes.
class BusLine {
public:
  virtual ~BusLine() = default;
  // One byte, waiting at most 20 ms; nothing on silence or a failing read.
  virtual std::optional<uint8_t> readByte() = 0;
  // Enabled: DTR raised; disabled: DTR lowered. RTS stays low either way.
  virtual void setInterface(bool enabled) = 0;
};

// A serial port at 1200 baud, 8 data bits, no parity, one stop bit, without flow control.
class SerialLine final : public BusLine {
public:
  enum class Failure { none, open, configure, timeouts };
  // Opens and configures the port; on failure tells which step failed and the system's text.
  static std::unique_ptr<SerialLine> open(const std::string& path, Failure* failure, std::string* error);
  ~SerialLine() override;
  std::optional<uint8_t> readByte() override;
  void setInterface(bool enabled) override;

private:
  explicit SerialLine(int fd) : fd_(fd) {}
  int fd_;
};

// The port a "COM=" value names: a number n is the n-th serial port (/dev/ttyS<n-1>), a path
// beginning with "/dev/" is that device. Nothing for anything else.
std::optional<std::string> portPath(const std::string& value);

}  // namespace halvex::qvmon
