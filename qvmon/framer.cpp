#include "qvmon/framer.h"

namespace halvex::qvmon {

std::optional<Framed> TelegramFramer::next() {
  if (waiting() == 0) return std::nullopt;
  const size_t length = dataByteCount(ring_[read_]) + 3;  // 3 to 10: the header's 3 bits bound it
  if (waiting() < length) return std::nullopt;
  Bytes telegram(length);
  for (size_t i = 0; i < length; ++i) telegram[i] = ring_[static_cast<uint8_t>(read_ + i)];
  if (!checkBytesRight(telegram)) {
    // The search for a header resumes at the next byte.
    ++read_;
    return Framed{TelegramKind::unrecognised, Bytes{telegram[0]}, false};
  }
  const TelegramKind kind = kindOf(telegram);
  read_ = static_cast<uint8_t>(read_ + (kind == TelegramKind::unrecognised ? 1 : length));
  return Framed{kind, std::move(telegram), true};
}

}  // namespace halvex::qvmon
