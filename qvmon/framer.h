#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "qvmon/telegram.h"

namespace halvex::qvmon {

// What the framer hands on: a telegram with right check bytes (command, answer or unrecognised),
// or, for a telegram with a wrong check byte, its first byte alone as unrecognised.
struct Framed {
  TelegramKind kind;
  Bytes bytes;
  bool checked = true;  // false: a wrong check byte; bytes holds the first byte only
};

// The capture's ring of 256 received bytes with 8-bit indices. Bytes stay in the ring until a
// whole telegram is there; 256 waiting bytes count as none (the indices meet).
class TelegramFramer {
public:
  void push(uint8_t byte) { ring_[write_++] = byte; }
  // Drops every waiting byte.
  void dropWaiting() { read_ = write_; }
  uint8_t waiting() const { return static_cast<uint8_t>(write_ - read_); }
  // At most one telegram per call, once all of its bytes wait.
  std::optional<Framed> next();

private:
  std::array<uint8_t, 256> ring_{};
  uint8_t write_ = 0;
  uint8_t read_ = 0;
};

}  // namespace halvex::qvmon
