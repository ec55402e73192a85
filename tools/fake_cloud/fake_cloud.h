#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// A stand-in for the maker's cloud on 127.0.0.1: the identity provider, the cloud API with the
// mobile broker and the per-device APIs, and the backend-for-frontend. It keeps a record of every
// request and answers from a small in-memory world (users, tokens, devices, groups, reports) that
// tests shape; failures (status, delay, dropped connection) can be injected per route.
namespace fake_cloud {

struct RecordedRequest {
  std::string method;
  std::string path;    // as sent (still percent-encoded), without the query
  std::string query;   // as sent, without "?"
  std::string target;  // path plus "?" and query when there is one
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;

  // The first header of that name (any case).
  std::optional<std::string> header(const std::string& name) const;
  // The body read as a form (percent-decoded, "+" as blank).
  std::map<std::string, std::string> formFields() const;
  // A query parameter, percent-decoded.
  std::optional<std::string> queryParameter(const std::string& name) const;
  // The body parsed as JSON (a discarded value when it is not JSON).
  nlohmann::json json() const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;

  static Reply json(const nlohmann::json& body, int status = 200);
  static Reply text(std::string body, int status = 200, std::string contentType = "text/plain");
  static Reply empty(int status = 204);
};

// What the next matching requests get instead of the normal answer.
struct Failure {
  int status = 0;                      // answer with this status and `body` (0: the normal answer)
  std::string body = {};
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool dropConnection = false;         // send the head, then close without the body
  int times = 1;                       // matching requests it applies to; -1 until cleared
  bool endlessBody = false;            // a 200 whose chunked body goes on (up to kEndlessBodyBytes)

  static Failure withStatus(int status, std::string body = "") { return Failure{status, std::move(body)}; }
  static Failure delayed(std::chrono::milliseconds delay) { return Failure{0, "", delay}; }
  static Failure dropped() { return Failure{0, "", std::chrono::milliseconds(0), true}; }
  static Failure endless() { return Failure{0, "", std::chrono::milliseconds(0), false, 1, true}; }
  Failure always() const {
    Failure copy = *this;
    copy.times = -1;
    return copy;
  }
};

// Where an "endless" body stops after all, so that a client that keeps reading still ends.
inline constexpr std::uint64_t kEndlessBodyBytes = 256ull * 1024 * 1024;

// A route handler: the request and the path's regex groups.
using Handler = std::function<Reply(const RecordedRequest&, const std::smatch&)>;

struct FakeUser {
  std::string id;
  std::string email;
  std::string password;
  std::string firstName = "Erika";
  std::string lastName = "Muster";
  std::string locale = "en_US";
  bool accountActivated = true;
  std::optional<std::vector<std::string>> roles = std::vector<std::string>{"DEVICE_SUPPORT"};

  // The user a newcomer signs in with in the demo: allowed every workflow, MID ones included.
  static FakeUser demoInstaller() {
    FakeUser user{"user-1", "installer@example.com", "Secret123!"};
    user.roles = std::vector<std::string>{"DEVICE_SUPPORT", "METERING_COMMISSIONER"};
    return user;
  }
  // The installer's colleague in the demo: a second user to hand a device over to, and an owner
  // whose devices the installer cannot take.
  static FakeUser demoColleague() { return FakeUser{"user-2", "colleague@example.com", "Secret123!", "Max", "Keller"}; }
};

struct FakeDevice {
  std::string deviceId;
  std::string serialNumber;
  std::optional<std::string> ownerId;
  bool claimingProtectionActive = false;
};

// A transfer of a device to another user or group, as the cloud keeps it: "PENDING" until the
// receiver accepts ("ACCEPTED") or rejects ("REJECTED") it.
struct FakeTransfer {
  std::string id;
  std::string deviceId;
  std::string receiver;  // the receiving user's or group's id (an e-mail given resolved to its user)
  bool withData = false;
  std::string state;
  std::optional<std::string> from{};  // the owner when the transfer was requested
};

struct FakeGroupMember {
  std::string id;
  std::string email;
  std::string firstName;
  std::string lastName;
  std::vector<std::string> roles;
};

// The client credentials the fake accepts; by default the build's fake-cloud values.
struct Credentials {
  std::string desktopClientId;
  std::string desktopClientSecret;
  std::string m2mClientId;
  std::string m2mClientSecret;
  std::string audience;
  std::string brokerId;
  static Credentials buildDefaults();
};

class FakeCloud {
public:
  struct Options {
    std::uint16_t port = 0;  // 0: a free port
    Credentials credentials = Credentials::buildDefaults();
    // Called with one line per answered request: method, target (its secrets hidden,
    // targetForLog), status and the body's size (never the body or the headers: forms carry
    // passwords, headers tokens).
    std::function<void(const std::string&)> requestLog;
  };

  FakeCloud();
  explicit FakeCloud(Options options);
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  int port() const;
  std::string baseUrl() const;            // "http://127.0.0.1:<port>"
  std::string deviceApiEndpoint() const;  // what the broker grants, without the final "/"
  const Credentials& credentials() const;
  // The cloud configuration that points the program here (the HALVEX_CLOUD_CONFIG file's form).
  nlohmann::json clientConfiguration() const;

  // Every request so far, in arrival order; or those whose method and path match.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(const std::string& method, const std::string& pathPattern) const;
  void clearRequests();
  // Waits until a matching request has arrived; false after the time-out.
  bool waitForRequest(const std::string& method, const std::string& pathPattern,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // Applies to the next requests whose method (or "*") and path (regex, whole path) match.
  void fail(const std::string& method, const std::string& pathPattern, Failure failure);
  void clearFailures();

  // A route of one's own, or one that replaces a built-in route (the latest match wins).
  void on(const std::string& method, const std::string& pathPattern, Handler handler);

  // Users and tokens.
  void addUser(FakeUser user);
  // The accounts deleted on the deletion page (/redirect/delete-account), by e-mail address.
  std::vector<std::string> deletedAccounts() const;
  void setAccessTokenLifetime(std::chrono::seconds lifetime);
  // Every issued access token is refused from now on (401); refresh tokens still work.
  void expireAccessTokens();
  // Every refresh token is refused from now on (invalid_grant), and every access token.
  void revokeAllTokens();
  // Refresh tokens revoked through the revocation endpoint.
  std::vector<std::string> revokedRefreshTokens() const;

  // Devices and the per-device grants of the mobile broker.
  void addDevice(FakeDevice device);
  std::optional<FakeDevice> device(const std::string& deviceId) const;
  // The device of that serial number (who owns it), or none when the cloud does not know it.
  std::optional<FakeDevice> deviceWithSerialNumber(const std::string& serialNumber) const;
  // Every transfer requested so far, in the order of their requests.
  std::vector<FakeTransfer> transfers() const;
  // What the receiver does in its own client: accepts a pending transfer (false when none is
  // pending under that id). And what the owner does there: turns claiming protection on or off.
  bool acceptTransfer(const std::string& transferId);
  void setClaimingProtection(const std::string& deviceId, bool active);
  void setGrantValidity(std::chrono::seconds validity);
  // Every granted per-device credential is refused from now on (401).
  void revokeDeviceGrants();

  // Groups, feed, status, version check, reports.
  void addGroup(const std::string& groupId, std::vector<FakeGroupMember> members);
  // A group of `count` generated members with the given roles each.
  void addGroupOfSize(const std::string& groupId, int count, std::vector<std::string> roles);
  void setFeed(nlohmann::json events);
  void setCloudStatus(nlohmann::json answer);
  void setVersionAnswer(std::string answer);
  void addReport(const std::string& sic, const std::string& nfcId, const std::string& type, const std::string& id);

  // Bodies the cloud accepted, by kind: device data, device networks, log-search payloads.
  std::vector<nlohmann::json> deviceData() const;
  std::vector<nlohmann::json> deviceNetworks() const;
  std::vector<std::string> logSearchPayloads() const;
  // The serial number of the device of each accepted device-data body, in the order of deviceData().
  std::vector<std::string> deviceDataSerialNumbers() const;
  // Body bytes handed to the network for endless answers so far.
  std::uint64_t endlessBodyBytesSent() const;

  // The inner world, opaque outside the fake cloud's own sources.
  struct State;

private:
  std::unique_ptr<State> state_;
};

// A request target as the log shows it: the values of the device's secrets in the query ("sic",
// the security identification code, and "nfcid", in any case) as "<hidden>".
std::string targetForLog(const std::string& target);

// A small valid PDF document: one A4 page with the title and the lines below it (Latin-1
// letters; others become "?").
std::string pdfDocument(const std::string& title, const std::vector<std::string>& lines);

// "+" as blank and %XX decoded.
std::string percentDecode(const std::string& text, bool plusAsBlank = true);

}  // namespace fake_cloud
