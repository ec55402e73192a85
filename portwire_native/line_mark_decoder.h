#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/win32/win32_types.h"

namespace halvex::portwire {

// Decodes the kernel's in-band marks of a tty read with PARMRK set: \377 \377 is a data byte 0xFF,
// \377 \0 \0 a break, \377 \0 x a framing (or parity) error on x, which is dropped. Marks may be
// split across reads; the decoder keeps its place between calls.
class LineMarkDecoder {
public:
  // Appends the data bytes to `data` (anything with push_back) and returns the comm error bits
  // (CE_BREAK, CE_FRAME) seen.
  template <class Out>
  uint32_t decode(const uint8_t* bytes, size_t n, Out& data) {
    uint32_t errors = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = bytes[i];
      switch (state_) {
        case 0:
          if (b == 0xFF) state_ = 1;
          else data.push_back(b);
          break;
        case 1:
          if (b == 0x00) {
            state_ = 2;
          } else {
            data.push_back(0xFF);
            if (b != 0xFF) data.push_back(b);
            state_ = 0;
          }
          break;
        default:
          errors |= b == 0x00 ? platform::CE_BREAK : platform::CE_FRAME;
          state_ = 0;
          break;
      }
    }
    return errors;
  }
  void reset() { state_ = 0; }

private:
  int state_ = 0;  // 0 none, 1 after \377, 2 after \377 \0
};

}  // namespace halvex::portwire
