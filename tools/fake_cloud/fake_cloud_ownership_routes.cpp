// Who owns a device in the fake cloud, and how that changes: a claim with a clearance the device
// itself asked for, a transfer that the owner requests and the receiver accepts. The refusals are
// the cloud's: a protected device gets no clearance, only its owner may hand it over, only the
// receiver (or a device owner of the receiving group) may accept; the others do not see it. Each
// step of a transfer is an event in the feeds of the sender and the receiver.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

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
    s->transfers.push_back({transferId, id, *receiver, withData, "PENDING", device->ownerId});
    s->recordTransferEvent(s->transfers.back(), "INITIATED_DEVICE_TRANSFER");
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
    if (r.body == "ACCEPTED") {
      s->accept(*it);
    } else {
      it->state = r.body;
      s->recordTransferEvent(*it, "REJECTED_DEVICE_TRANSFER");
    }
    return Reply::empty(204);
  });
}

void FakeCloud::State::accept(FakeTransfer& transfer) {
  transfer.state = "ACCEPTED";
  if (FakeDevice* device = deviceById(transfer.deviceId)) device->ownerId = transfer.receiver;
  recordTransferEvent(transfer, "ACCEPTED_DEVICE_TRANSFER");
}

namespace {
// The cloud's time stamp: "Jan 5, 2024, 3:04:05 PM" in local time, a narrow no-break space before
// the marker.
std::string feedTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%s %d, %d, %d:%02d:%02d\xe2\x80\xaf%s", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900, hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
  return text;
}
}  // namespace

void FakeCloud::State::recordTransferEvent(const FakeTransfer& transfer, const std::string& topic) {
  // A user is shown by e-mail, a group by its id, a device by its serial number.
  const auto identifier = [this](const std::string& id) {
    const FakeUser* user = userById(id);
    return Json{{"idStr", user ? user->email : id}, {"identifier", id}};
  };
  const FakeDevice* device = deviceById(transfer.deviceId);
  const std::string eventId = next("event-");
  Json record = {{"eventId", {{"idStr", eventId}, {"identifier", eventId}}},
                 {"deviceId", {{"idStr", device ? device->serialNumber : transfer.deviceId}, {"identifier", transfer.deviceId}}},
                 {"oldOwner", transfer.from ? identifier(*transfer.from) : Json(nullptr)},
                 {"newOwner", identifier(transfer.receiver)},
                 {"timestamp", feedTimestamp()},
                 {"feedEventType", topic},
                 {"data", {{"data", Json{{"transferId", transfer.id}, {"withData", transfer.withData}}.dump()}}}};
  std::vector<std::string> audience{transfer.receiver};
  if (transfer.from) audience.push_back(*transfer.from);
  transferEvents.push_back({std::move(record), std::move(audience)});
}

Json FakeCloud::State::feedOf(const std::string& userId) const {
  Json events = feed;
  const FakeUser* user = userById(userId);
  const auto sees = [&](const std::string& party) {
    if (party == userId) return true;
    auto group = groups.find(party);
    if (group == groups.end() || !user) return false;
    return std::any_of(group->second.begin(), group->second.end(), [&](const FakeGroupMember& m) { return m.email == user->email; });
  };
  for (auto event = transferEvents.rbegin(); event != transferEvents.rend(); ++event)
    if (std::any_of(event->audience.begin(), event->audience.end(), sees)) events.push_back(event->record);
  return events;
}

}  // namespace fake_cloud
