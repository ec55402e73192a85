#pragma once

namespace halvex::logging {

// What a log line shows in place of a confidential value (the device's security identification
// code, its NFC chip id), as the bus logs show hidden bytes.
inline constexpr const char* kHiddenText = "<hidden>";

}  // namespace halvex::logging
