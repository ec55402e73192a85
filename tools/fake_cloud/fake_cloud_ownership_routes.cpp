// Who owns a device in the fake cloud, and how that changes: a claim with a clearance the device
// itself asked for, a transfer that the owner requests and the receiver accepts. The refusals are
// the cloud's: a protected device gets no clearance, only its owner may hand it over, only the
// receiver (or a device owner of the receiving group) may accept; the others do not see it.
#include <algorithm>
#include <cctype>

#include "fake_cloud/fake_cloud_state.h"

namespace fake_cloud {
namespace {

using Json = nlohmann::json;

Reply refused(int status, const std::string& error) { return Reply::json({{"error", error}}, status); }

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The id of the user or group a transfer names: a group id, a user id or a user's e-mail (in any
// case); none when the cloud knows no such receiver.
std::optional<std::string> receiverId(const FakeCloud::State& s, const std::string& receiver) {
  if (receiver.empty()) return std::nullopt;
  if (s.groups.count(receiver) || s.userById(receiver)) return receiver;
  for (const auto& user : s.users)
    if (lowerCase(user.email) == lowerCase(receiver)) return user.id;
  return std::nullopt;
}

// The user may act for the receiver: it is the user, or a group in which the user is a device owner.
bool actsFor(const FakeCloud::State& s, const std::string& receiver, const std::string& userId) {
  return receiver == userId || s.ownsThroughGroup(receiver, userId);
}

}  // namespace

void installOwnershipRoutes(FakeCloud::State& state) {
  FakeCloud::State* s = &state;
  auto route = [s](std::string method, std::string pattern, Handler handler) {
    s->routes.push_back({std::move(method), std::regex(std::move(pattern)), std::move(handler)});
  };

  // The device asks for the code that lets the signed-in user claim it.
  route("POST", "/device-api/devices/([^/]+)/claimingClearance", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    const std::string id = percentDecode(m[1].str(), false);
    if (!s->granted(r, id)) return unauthorized();
    if (r.json().is_discarded()) return refused(400, "not JSON");
    FakeDevice* device = s->deviceById(id);
    if (!device) return refused(404, "not found");
    if (device->claimingProtectionActive) return refused(403, "claiming protection active");
    const std::string code = s->next("claim-code-");
    s->clearances[code] = id;
    return Reply::json({{"code", code}, {"validForMinutes", 15}});
  });

  route("POST", "/api/v3/devices", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    if (!subject) return unauthorized();
    if (*subject == "m2m") return refused(403, "forbidden");
    if (!body.is_object() || body.value("op", "") != "ADD" || !body.contains("data") || !body["data"].is_object())
      return refused(400, "invalid request");
    const Json& data = body["data"];
    auto clearance = s->clearances.find(data.value("authorizationCode", ""));
    if (clearance == s->clearances.end()) return refused(400, "invalid authorization code");
    FakeDevice* device = s->deviceById(clearance->second);
    if (!device || device->serialNumber != data.value("serialNumber", "")) return refused(404, "device not found");
    if (device->claimingProtectionActive && device->ownerId != *subject) return refused(403, "claiming protection active");
    s->clearances.erase(clearance);
    device->ownerId = *subject;
    return Reply::json({{"id", device->deviceId}, {"displayName", "Device " + device->serialNumber},
                        {"serialNumber", device->serialNumber}},
                       201);
  });

  route("POST", "/api/v3/devices/([^/]+)/transferRequest", [s](const RecordedRequest& r, const std::smatch& m) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    if (!subject) return unauthorized();
    const std::string id = percentDecode(m[1].str(), false);
    FakeDevice* device = s->deviceById(id);
    if (!device) return refused(404, "device not found");
    if (device->ownerId != *subject && !s->ownsThroughGroup(device->ownerId, *subject)) return refused(403, "not the owner");
    const bool given = body.is_object() && body.contains("receiver") && body["receiver"].is_string();
    const auto receiver = given ? receiverId(*s, body["receiver"].get<std::string>()) : std::nullopt;
    if (!receiver) return refused(400, "invalid receiver");
    const bool withData = body.is_object() && body.value("withData", false);
    const std::string transferId = s->next("transfer-");
    s->transfers.push_back({transferId, id, *receiver, withData, "PENDING"});
    return Reply::json({{"transferId", transferId}, {"state", "PENDING"}}, 201);
  });

  route("PUT", "/api/v3/devicetransfers/([^/]+)/state", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    if (!subject) return unauthorized();
    const std::string id = percentDecode(m[1].str(), false);
    auto it = std::find_if(s->transfers.begin(), s->transfers.end(), [&](const FakeTransfer& t) { return t.id == id; });
    if (it == s->transfers.end()) return refused(404, "transfer not found");
    if (r.body != "ACCEPTED" && r.body != "REJECTED") return refused(400, "invalid state");
    // Another user's transfer is none of the caller's business: it does not see it.
    if (!actsFor(*s, it->receiver, *subject)) return refused(404, "transfer not found");
    if (it->state != "PENDING") return refused(409, "transfer already " + it->state);
    if (r.body == "ACCEPTED") s->accept(*it);
    else it->state = r.body;
    return Reply::empty(204);
  });
}

void FakeCloud::State::accept(FakeTransfer& transfer) {
  transfer.state = "ACCEPTED";
  if (FakeDevice* device = deviceById(transfer.deviceId)) device->ownerId = transfer.receiver;
}

}  // namespace fake_cloud
