#pragma once
#include <optional>
#include <string_view>

#include "domain/device/serial_number.h"

namespace halvex::SerialNumberStringParser {
// `parse` without its error log line: for text still being typed, where not parsing yet is the
// field's normal state.
std::optional<SerialNumber> parseQuietly(std::string_view text);
}  // namespace halvex::SerialNumberStringParser
