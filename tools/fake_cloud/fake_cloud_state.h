#pragma once
// The fake cloud's inner state, shared by the server core and the built-in routes.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>

#include "fake_cloud/fake_cloud.h"

namespace fake_cloud {

struct Route {
  std::string method;
  std::regex path;
  Handler handler;
};

struct PendingFailure {
  std::string method;
  std::regex path;
  Failure failure;
};

struct IssuedToken {
  std::string subject;  // a user id, or "m2m"
  std::chrono::system_clock::time_point expiresAt;
  std::string refreshToken;  // the refresh token it came from, if any
};

struct Grant {
  std::string deviceId;
  std::chrono::system_clock::time_point validUntil;
};


struct FakeCloud::State {
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<std::uint64_t> endlessBytesSent{0};

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<RecordedRequest> requests;
  std::vector<Route> routes;  // built-in first; later ones win
  std::vector<PendingFailure> failures;

  std::vector<FakeUser> users;
  std::vector<std::string> deletedAccounts;  // e-mail addresses, in the order of deletion
  std::chrono::seconds accessTokenLifetime{86400};
  std::map<std::string, IssuedToken> accessTokens;
  std::map<std::string, std::string> refreshTokens;  // token -> user id
  std::vector<std::string> revokedRefreshTokens;
  std::map<std::string, std::string> captchas;  // id -> solution
  long counter = 0;

  std::vector<FakeDevice> devices;
  std::chrono::seconds grantValidity{3600};
  std::map<std::string, Grant> grants;               // credentials -> grant
  std::map<std::string, std::string> clearances;     // code -> device id
  std::vector<FakeTransfer> transfers;
  std::map<std::string, std::vector<FakeGroupMember>> groups;
  nlohmann::json feed = nlohmann::json::array();  // shown to every user
  struct FeedEvent {
    nlohmann::json record;
    std::vector<std::string> audience;  // the users and groups whose feed shows it
  };
  std::vector<FeedEvent> transferEvents;  // oldest first
  nlohmann::json cloudStatus = {{"status", "UP"}};
  std::string versionAnswer = "SUPPORTED";
  struct Report {
    std::string sic, nfcId, type, id;
    std::vector<std::string> lines = {};  // what its PDF shows below the title
  };
  std::vector<Report> reports;
  std::vector<nlohmann::json> deviceData, deviceNetworks;
  std::vector<std::string> deviceDataSerialNumbers;
  std::vector<std::string> logSearchPayloads;

  std::string next(const std::string& prefix) { return prefix + std::to_string(++counter); }
  // The subject of a valid bearer token of the request; none when missing, unknown or expired.
  std::optional<std::string> bearerSubject(const RecordedRequest& request) const;
  const FakeUser* userById(const std::string& id) const;
  FakeDevice* deviceById(const std::string& id);
  // The owner is a group in which the user has the device-owner role: the user acts for the group.
  bool ownsThroughGroup(const std::optional<std::string>& ownerId, const std::string& userId) const;
  FakeDevice& deviceBySerial(const std::string& serialNumber);
  // The receiver accepted: the device is the receiver's now.
  void accept(FakeTransfer& transfer);
  // A feed event of the transfer ("INITIATED_DEVICE_TRANSFER" …) for its sender and its receiver.
  void recordTransferEvent(const FakeTransfer& transfer, const std::string& topic);
  // The feed the user sees: the events given to everyone, then those of the user's transfers,
  // newest first.
  nlohmann::json feedOf(const std::string& userId) const;
  // The request carries a live per-device grant of the mobile broker for that device.
  bool granted(const RecordedRequest& request, const std::string& deviceId) const;
};

// The answer to a request without a valid token.
Reply unauthorized();

void installBuiltInRoutes(FakeCloud::State& state);
// Claims, transfers and their acceptance (fake_cloud_ownership_routes.cpp).
void installOwnershipRoutes(FakeCloud::State& state);

}  // namespace fake_cloud
