#pragma once
#include <optional>
#include <string>

namespace halvex::cloud {

enum class CloudStatus { unknown, up, upcomingMaintenance, currentMaintenance, incident };

// "UNKNOWN", "UP", "UPCOMING_MAINTENANCE", "CURRENT_MAINTENANCE", "INCIDENT"
const std::string& cloudStatusWireText(CloudStatus status);
// The member whose wire text equals the text exactly; none otherwise.
std::optional<CloudStatus> cloudStatusFromString(const std::optional<std::string>& text);

// A cloud maintenance notice: its status and the address of the status page.
struct MaintenanceNotification {
  CloudStatus status;
  std::string statusPageUrl;
  bool operator==(const MaintenanceNotification&) const = default;
};

}  // namespace halvex::cloud
