#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "shared/results/result.h"
#include "shared/async/stream.h"

namespace halvex::cloud {

// ---- user groups ----
enum class HalvexCloudGroupRole { deviceAdmin, deviceMaintenance, deviceGuest, cloudDeviceOwner, cloudDeviceViewer };
std::string wireText(HalvexCloudGroupRole role);
// Exact match of the wire text; ArgumentError for any other text.
HalvexCloudGroupRole groupRoleFromApiValue(const std::string& text);

struct HalvexCloudGroup {
  std::string id;
  bool operator==(const HalvexCloudGroup&) const = default;
};

struct HalvexCloudGroupMember {
  std::string email;
  std::vector<HalvexCloudGroupRole> roles;
  bool operator==(const HalvexCloudGroupMember&) const = default;
};

class HalvexCloudGroupRepository {
public:
  virtual ~HalvexCloudGroupRepository() = default;
  // None when the group does not exist (404).
  virtual QCoro::Task<Result<std::optional<HalvexCloudGroup>, CloudError>> getGroupById(std::string groupId) = 0;
  // Every member, page by page.
  virtual QCoro::Task<Result<std::vector<HalvexCloudGroupMember>, CloudError>> getMembersOfGroup(std::string groupId) = 0;
};

// ---- feed ----
struct HalvexIdentifier {
  std::string idStr;
  std::string identifier;
  std::optional<bool> dbSynced;
  bool operator==(const HalvexIdentifier&) const = default;
  std::string toString() const;
};

struct FeedData {
  std::string data;
  bool operator==(const FeedData&) const = default;
};

struct Feed {
  std::optional<HalvexIdentifier> oldOwner;
  std::optional<HalvexIdentifier> newOwner;
  HalvexIdentifier eventId;
  HalvexIdentifier deviceId;
  std::chrono::system_clock::time_point timestamp;  // the local time the cloud gave
  std::string feedEventType;
  FeedData data;
  bool operator==(const Feed&) const = default;
};

// ---- app version ----
// The platform segment of the version check; this program runs as linuxDesktop ("linux").
enum class AppPlatform { android, ios, windows, linuxDesktop };
std::string pathText(AppPlatform platform);
enum class AppVersionStatus { upToDate, updateAvailable, updateRequired };
enum class AppVersionCheckerState { upToDate, updateAvailable, updateRequired };
enum class AppVersionUpdateActions { skip, exit, update };

class VersionCheckerService {
public:
  virtual ~VersionCheckerService() = default;
  // Publishes one state: an update state only for the two update answers, else upToDate.
  virtual QCoro::Task<void> checkForVersionUpdates() = 0;
  virtual Stream<AppVersionCheckerState> appVersionCheckerStateStream() = 0;
  virtual Stream<AppVersionUpdateActions> appVersionUpdateActionsStream() = 0;
  virtual void updateApp() = 0;
  virtual void exitApp() = 0;
  virtual void skipUpdate() = 0;
};

}  // namespace halvex::cloud
