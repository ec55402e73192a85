/*
 * Maps cloud statuses to their wire texts and back through one table.
 */
#include "domain/maintenance/cloud_status.h"

#include <array>

namespace halvex::cloud {
namespace {
// Entries must stand in the order of CloudStatus, as the index is cast to the enum and back. The
// array is static because cloudStatusWireText hands out references into it.
const std::array<std::string, 5>& wireTexts() {
  static const std::array<std::string, 5> texts = {"UNKNOWN", "UP", "UPCOMING_MAINTENANCE", "CURRENT_MAINTENANCE",
                                                   "INCIDENT"};
  return texts;
}
}  // namespace

const std::string& cloudStatusWireText(CloudStatus status) { return wireTexts()[static_cast<size_t>(status)]; }

std::optional<CloudStatus> cloudStatusFromString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  for (size_t i = 0; i < wireTexts().size(); ++i)
    if (wireTexts()[i] == *text) return static_cast<CloudStatus>(i);
  return std::nullopt;
}

}  // namespace halvex::cloud
