// The built-in routes of the fake cloud: realistic answers from its small in-memory world.
#include <algorithm>
#include <ctime>
#include <random>

#include "fake_cloud/captcha_picture.h"
#include "fake_cloud/fake_cloud_state.h"

namespace fake_cloud {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// Answers HTTP requests out of one shared in-memory state, so that a client can sign in, register,
// use devices and fetch reports without a real backend. installBuiltInRoutes stores one lambda per
// endpoint in the state's route list. A handler that touches the state holds its mutex until the
// reply is built, while the lookup helpers take no lock and rely on their caller for it. Sign-in
// puts access tokens into the state, later requests are checked against them through
// bearerSubject, and the per-device endpoints need a separate grant from the mobile broker route.
std::string isoUtc(Clock::time_point time) {
  const std::time_t t = Clock::to_time_t(time);
  std::tm utc{};
  // gmtime_r fills the caller's own struct, so handlers on different threads share no static
  // buffer here. Time zero comes out as 1970-01-01T00:00:00Z.
  gmtime_r(&t, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

std::string randomText(size_t length) {
  // One generator per thread, seeded on that thread's first call, so drawing needs no lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Both bounds are inclusive. The array holds 62 characters and the closing null, so its size is
  // 63 and the last usable index is 61, hence the minus 2.
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
  std::string out;
  for (size_t i = 0; i < length; ++i) out += alphabet[pick(random)];
  return out;
}

Reply oauthError(int status, const std::string& error, const std::string& description) {
  return Reply::json({{"error", error}, {"error_description", description}}, status);
}

// The report as a PDF the user can open: its kind and id, then what it was made from.
Reply pdfReply(const FakeCloud::State::Report& report) {
  std::vector<std::string> lines = {"Report " + report.id + " (a demo report of the fake Halvex Cloud)", ""};
  lines.insert(lines.end(), report.lines.begin(), report.lines.end());
  // The type "MID" has its own title; whatever else is stored falls back to the commissioning
  // title.
  const std::string title = report.type == "MID" ? "MID commissioning report" : "Commissioning report";
  Reply reply = Reply::text(pdfDocument(title, lines), 200, "application/pdf");
  // Report ids are a fixed prefix and a number, such as "mid-4", so the file name needs no
  // quoting.
  reply.headers.emplace_back("Content-Disposition", "attachment; filename=" + report.id + ".pdf");
  return reply;
}

// The lines of a report's PDF: each text or number field of its data, as "key: value".
std::vector<std::string> reportLines(const Json& data) {
  std::vector<std::string> lines;
  // A body of another shape gives a report without data lines, not an error.
  if (!data.is_object()) return lines;
  // Fields come in key order, not in the order they were sent. {"b": 2, "a": "x", "c": [1]} gives
  // "a: x" and "b: 2"; arrays, nested objects, booleans and nulls are left out.
  for (const auto& [key, value] : data.items()) {
    // get is used for strings because dump would keep the JSON quotes around the text.
    if (value.is_string()) lines.push_back(key + ": " + value.get<std::string>());
    else if (value.is_number()) lines.push_back(key + ": " + value.dump());
  }
  return lines;
}

// Issues an access token (and, for a user, a refresh token) as the token endpoint answers them.
Json issueTokens(FakeCloud::State& s, const std::string& subject, bool withRefreshToken,
                 const std::string& fromRefreshToken = "") {
  // The caller must hold the state's mutex, as this writes to both token maps.
  const std::string access = "at-" + randomText(24);
  // The refresh token is stored with the access token so that revoking the one can find and end
  // the other. It stays empty for a token that came from neither a sign-in nor a refresh.
  s.accessTokens[access] = {subject, Clock::now() + s.accessTokenLifetime, fromRefreshToken};
  Json answer = {{"access_token", access},
                 {"expires_in", s.accessTokenLifetime.count()},
                 {"token_type", "Bearer"},
                 {"scope", "openid profile email"}};
  if (withRefreshToken) {
    const std::string refresh = "rt-" + randomText(32);
    s.refreshTokens[refresh] = subject;
    // At a password sign-in the refresh token is made only now, after the access token's entry, so
    // the link between them is added afterwards.
    s.accessTokens[access].refreshToken = refresh;
    answer["refresh_token"] = refresh;
  }
  return answer;
}

// Goes through the input once, character by character, so the ampersand of an entity it has just
// written is not escaped again: "a<b" becomes "a&lt;b". The result fits element text and
// double-quoted attributes.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Title and body go in as they are, since the body carries markup. Callers must pass text that
// came from a request through htmlEscaped first.
std::string htmlPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + " - Halvex Cloud (demo)</title></head>\n<body><h1>" +
         title + "</h1>\n" + body + "\n</body></html>\n";
}

// The deletion form, with the refusal of the last try above it.
std::string deleteAccountPage(const std::string& refusal) {
  std::string body = "<p>This is the fake Halvex Cloud of the demo. Deleting the account ends it at once: it can no "
                     "longer sign in.</p>\n";
  if (!refusal.empty()) body += "<p class=\"error\">" + htmlEscaped(refusal) + "</p>\n";
  // The field names "email" and "password" and the action path must match what the POST handler of
  // the deletion page reads.
  body += "<form method=\"post\" action=\"/redirect/delete-account\">\n"
          "<p><label>E-mail <input type=\"email\" name=\"email\" required></label></p>\n"
          "<p><label>Password <input type=\"password\" name=\"password\" required></label></p>\n"
          "<p><button type=\"submit\">Delete my account</button></p>\n</form>";
  return htmlPage("Delete your account", body);
}

Json userJson(const FakeUser& u) {
  Json j = {{"id", u.id},
            {"firstName", u.firstName},
            {"lastName", u.lastName},
            {"accountActivated", u.accountActivated},
            {"locale", u.locale},
            {"email", u.email}};
  // Absent roles become null, while an empty role list stays an empty array, so a client can tell
  // the two apart.
  j["roles"] = u.roles ? Json(*u.roles) : Json(nullptr);
  return j;
}

// ownerId and hasOwner are both derived from the same optional, so null always goes with false.
Json deviceJson(const FakeDevice& d) {
  return {{"deviceId", d.deviceId},
          {"ownerId", d.ownerId ? Json(*d.ownerId) : Json(nullptr)},
          {"claimingProtectionActive", d.claimingProtectionActive},
          {"hasOwner", d.ownerId.has_value()}};
}

}  // namespace

Reply unauthorized() { return Reply::json({{"error", "unauthorized"}, {"message", "Invalid token"}}, 401); }

// Needs the mutex held by the caller; it cannot lock by itself, because std::mutex is not
// recursive and the handlers already hold it.
std::optional<std::string> FakeCloud::State::bearerSubject(const RecordedRequest& request) const {
  auto authorization = request.header("Authorization");
  // rfind with position 0 only tests the start of the header. The scheme is compared exactly, with
  // its space, which makes the 7 characters cut off below.
  if (!authorization || authorization->rfind("Bearer ", 0) != 0) return std::nullopt;
  auto it = accessTokens.find(authorization->substr(7));
  // A token still counts at the very instant it expires. Expired entries are refused here but not
  // removed from the map.
  if (it == accessTokens.end() || Clock::now() > it->second.expiresAt) return std::nullopt;
  return it->second.subject;
}

// The pointer leads into the users vector, so it holds only until a user is added or erased; use
// it under the same lock. It is null for an unknown id, including the subject "m2m".
const FakeUser* FakeCloud::State::userById(const std::string& id) const {
  for (const auto& u : users)
    if (u.id == id) return &u;
  return nullptr;
}

// As with userById, the pointer is good only until the devices vector changes, and null means no
// such device.
FakeDevice* FakeCloud::State::deviceById(const std::string& id) {
  for (auto& d : devices)
    if (d.deviceId == id) return &d;
  return nullptr;
}

// Members are matched by e-mail, because their ids inside a group differ from user ids
// ("team-user-1" against "user-1"). An owner id that names no group gives false, so a device the
// user owns directly has to be checked separately.
bool FakeCloud::State::ownsThroughGroup(const std::optional<std::string>& ownerId, const std::string& userId) const {
  if (!ownerId) return false;
  auto group = groups.find(*ownerId);
  const FakeUser* user = userById(userId);
  if (group == groups.end() || !user) return false;
  for (const auto& member : group->second)
    if (member.email == user->email)
      for (const auto& role : member.roles)
        if (role == "CLOUD_DEVICE_OWNER") return true;
  return false;
}

// Looks in the grants, not in the access tokens: a sign-in token does not open a device, and a
// grant opens only the device it was issued for.
bool FakeCloud::State::granted(const RecordedRequest& request, const std::string& deviceId) const {
  auto authorization = request.header("Authorization");
  if (!authorization || authorization->rfind("Bearer ", 0) != 0) return false;
  auto it = grants.find(authorization->substr(7));
  return it != grants.end() && it->second.deviceId == deviceId && Clock::now() <= it->second.validUntil;
}

// Never fails: an unknown serial number adds an unowned, unprotected device, so serial "77"
// becomes "device-77" and is found again next time. The returned reference is invalid once another
// device is added.
FakeDevice& FakeCloud::State::deviceBySerial(const std::string& serialNumber) {
  for (auto& d : devices)
    if (d.serialNumber == serialNumber) return d;
  devices.push_back({"device-" + serialNumber, serialNumber, std::nullopt, false});
  return devices.back();
}

void installBuiltInRoutes(FakeCloud::State& state) {
  // The handlers keep this pointer, not a copy. They are stored inside the same state, which
  // therefore must stay at its address while they can be called.
  FakeCloud::State* s = &state;
  auto route = [s](std::string method, std::string pattern, Handler handler) {
    s->routes.push_back({std::move(method), std::regex(std::move(pattern)), std::move(handler)});
  };

  // ---- identity provider ----
  route("POST", "/oauth/token", [s](const RecordedRequest& r, const std::smatch&) {
    auto form = r.formFields();
    std::lock_guard lock(s->mutex);
    const auto& c = s->options.credentials;
    const std::string grant = form["grant_type"];
    // Two clients are known. The desktop one may use the password and refresh grants, the machine
    // one only client credentials.
    const bool desktop = form["client_id"] == c.desktopClientId && form["client_secret"] == c.desktopClientSecret;
    const bool machine = form["client_id"] == c.m2mClientId && form["client_secret"] == c.m2mClientSecret;
    // The audience is checked before the grant type, so a wrong audience gives 403 whatever else
    // the form holds.
    if (form["audience"] != c.audience) return oauthError(403, "access_denied", "Service not found: " + form["audience"]);
    if (grant == "password") {
      if (!desktop) return oauthError(401, "access_denied", "Unauthorized");
      for (const auto& u : s->users)
        if (u.email == form["username"] && u.password == form["password"]) return Reply::json(issueTokens(*s, u.id, true));
      return oauthError(403, "invalid_grant", "Wrong email or password.");
    }
    if (grant == "refresh_token") {
      if (!desktop) return oauthError(401, "access_denied", "Unauthorized");
      auto it = s->refreshTokens.find(form["refresh_token"]);
      if (it == s->refreshTokens.end()) return oauthError(403, "invalid_grant", "Unknown or invalid refresh token.");
      // The refresh token is not rotated: the answer carries only a new access token, and the
      // client keeps using the old refresh token. Passing it on ties the new access token to it
      // for a later revocation.
      Json answer = issueTokens(*s, it->second, false, it->first);
      return Reply::json(answer);
    }
    if (grant == "client_credentials") {
      if (!machine) return oauthError(401, "access_denied", "Unauthorized");
      // "m2m" stands in place of a user id. Such a token passes bearerSubject, but the user route
      // answers it with 403 and the feed route with 401.
      return Reply::json(issueTokens(*s, "m2m", false));
    }
    return oauthError(400, "unsupported_grant_type", "Unsupported grant type: " + grant);
  });

  route("POST", "/oauth/revoke", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    const auto& c = s->options.credentials;
    // The object check must come first, since value() throws on JSON that is not an object.
    if (!body.is_object() || body.value("client_id", "") != c.desktopClientId ||
        body.value("client_secret", "") != c.desktopClientSecret)
      return oauthError(401, "access_denied", "Unauthorized");
    const std::string token = body.value("token", "");
    // Only refresh tokens are revoked. An unknown one changes nothing and still gets 200, so a
    // repeated revocation succeeds but is recorded once.
    if (s->refreshTokens.erase(token)) {
      s->revokedRefreshTokens.push_back(token);
      // Ends the access token of the sign-in and those refreshed from it, so none outlives its
      // refresh token.
      std::erase_if(s->accessTokens, [&](const auto& entry) { return entry.second.refreshToken == token; });
    }
    return Reply::text("", 200, "application/json");
  });

  // ---- cloud API: user, captcha, registration ----
  route("GET", "/api/v3/user", [s](const RecordedRequest& r, const std::smatch&) {
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    if (!subject) return unauthorized();
    const FakeUser* user = s->userById(*subject);
    // The token is valid but its subject is no user, as with "m2m"; hence 403 and not 401.
    if (!user) return Reply::json({{"error", "forbidden"}}, 403);
    return Reply::json(userJson(*user));
  });

  route("GET", "/api/v3/captcha", [s](const RecordedRequest&, const std::smatch&) {
    std::lock_guard lock(s->mutex);
    const std::string id = s->next("captcha-");
    // The solution is the same for each captcha, but the id is new, so every picture can be used
    // up on its own.
    s->captchas[id] = kCaptchaCode;
    // The picture arrives as raw bytes, the code drawn in it.
    Reply reply = Reply::text(captchaPicture(kCaptchaCode), 200, "image/png");
    // The body is the bare image, so the id travels in a header. The client sends it back as
    // captchaId when registering.
    reply.headers.emplace_back("captchaid", id);
    return reply;
  });

  route("POST", "/api/v3/users", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    if (!body.is_object() || body.value("op", "") != "CREATE" || !body.contains("data"))
      return Reply::json({{"error", "invalid request"}}, 400);
    const Json& data = body["data"];
    // A missing captchaId becomes an empty string, which matches no stored id, and so ends in the
    // same 400 as a wrong solution.
    auto captcha = s->captchas.find(data.value("captchaId", ""));
    if (captcha == s->captchas.end() || captcha->second != data.value("captchaSolution", ""))
      return Reply::json({{"error", "invalid captcha"}}, 400);
    // A solved captcha is used up before the e-mail is checked, so a registration refused with 409
    // needs a new one. A wrong solution leaves it in place for another try.
    s->captchas.erase(captcha);
    const Json& user = data["user"];
    const std::string email = user.value("email", "");
    for (const auto& u : s->users)
      if (u.email == email) return Reply::json({{"error", "user exists"}}, 409);
    // The role list is empty rather than absent, so userJson shows [] for the new account. The
    // password grant compares only e-mail and password, so this account can sign in at once.
    FakeUser created{s->next("user-"), email, user.value("password", ""), user.value("firstName", ""),
                     user.value("lastName", ""), "en_US", false, std::vector<std::string>{}};
    s->users.push_back(created);
    return Reply::json({{"id", created.id}}, 201);
  });

  // ---- mobile broker and per-device APIs ----
  route("POST", "/api/v3/mobilebroker/access", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    if (!body.is_object() || body.value("brokerId", "") != s->options.credentials.brokerId)
      return Reply::json({{"error", "unknown broker"}}, 403);
    if (!body.contains("device") || !body["device"].is_object() || !body["device"].contains("serialNumber"))
      return Reply::json({{"error", "device missing"}}, 400);
    // Only a device that proves its presence with its NFC identity gets a grant.
    const Json& identity = body["device"];
    // The order of the tests matters: reading a missing key of a const object is undefined, and
    // get<std::string> throws on another type.
    const auto given = [&](const char* key) {
      return identity.contains(key) && identity[key].is_string() && !identity[key].get<std::string>().empty();
    };
    if (!given("nfcId") || !given("sic"))
      return Reply::json({{"error", "device has no cloud identity"}}, 400);
    // From here the request is accepted, so a device not heard of before is created only after all
    // the checks above.
    FakeDevice& device = s->deviceBySerial(body["device"]["serialNumber"].get<std::string>());
    const std::string credentials = "dg-" + randomText(24);
    const auto validUntil = Clock::now() + s->grantValidity;
    // Each call adds a new grant and leaves earlier ones valid, so a device can have several at
    // once. The default validity is 3600 seconds.
    s->grants[credentials] = {device.deviceId, validUntil};
    return Reply::json({{"deviceId", device.deviceId},
                        {"apiEndpoint", "http://127.0.0.1:" + std::to_string(s->port) + "/device-api"},
                        {"authentication", {{"type", "Bearer"}, {"credentials", credentials}, {"validUntil", isoUtc(validUntil)}}}});
  });

  route("GET", "/device-api/devices/([^/]+)", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    // The id is decoded before the check, because the grant holds the plain device id.
    const std::string id = percentDecode(m[1].str(), false);
    if (!s->granted(r, id)) return unauthorized();
    FakeDevice* device = s->deviceById(id);
    if (!device) return Reply::json({{"error", "not found"}}, 404);
    return Reply::json(deviceJson(*device));
  });

  route("POST", "/device-api/devices/([^/]+)/(data|networks)",
        [s](const RecordedRequest& r, const std::smatch& m) {
          const Json body = r.json();
          std::lock_guard lock(s->mutex);
          const std::string id = percentDecode(m[1].str(), false);
          // The grant is checked before the body, so a request without one gets 401 even when its
          // body is not JSON.
          if (!s->granted(r, id)) return unauthorized();
          if (body.is_discarded()) return Reply::json({{"error", "not JSON"}}, 400);
          const std::string kind = m[2].str();
          if (kind == "data") {
            s->deviceData.push_back(body);
            const FakeDevice* device = s->deviceById(id);
            // Pushed together with the data under one lock, so entry i here belongs to entry i of
            // deviceData. An empty string keeps the two lists aligned when the device is not
            // found.
            s->deviceDataSerialNumbers.push_back(device ? device->serialNumber : "");
            return Reply::empty(202);
          }
          s->deviceNetworks.push_back(body);
          return Reply::empty(202);
        });

  // The place in the order counts, as later routes win: on an overlap these beat the routes above
  // and lose to those below.
  installOwnershipRoutes(*s);

  // ---- groups ----
  route("GET", "/api/v3/usergroups/([^/]+)", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    auto it = s->groups.find(percentDecode(m[1].str(), false));
    if (it == s->groups.end()) return Reply::json({{"error", "group not found"}}, 404);
    // Gives only the number of members; the list itself comes from the members route.
    return Reply::json({{"id", it->first}, {"members", it->second.size()}});
  });

  route("GET", "/api/v3/usergroups/([^/]+)/members", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    auto it = s->groups.find(percentDecode(m[1].str(), false));
    if (it == s->groups.end()) return Reply::json({{"error", "group not found"}}, 404);
    const size_t limit = std::stoul(r.queryParameter("limit").value_or("50"));
    const size_t offset = std::stoul(r.queryParameter("offset").value_or("0"));
    Json page = Json::array();
    // With 3 members, limit 2 and offset 2, only index 2 is returned. An offset at or past the end
    // gives an empty page, not an error.
    for (size_t i = offset; i < it->second.size() && i < offset + limit; ++i) {
      const auto& member = it->second[i];
      page.push_back({{"id", member.id}, {"email", member.email}, {"firstName", member.firstName},
                      {"lastName", member.lastName}, {"roles", member.roles}});
    }
    return Reply::json({{"data", page}});
  });

  // ---- log search ----
  route("POST", "/api/v3/logs/([^/]+)/([^/]+)/([^/]+)", [s](const RecordedRequest& r, const std::smatch&) {
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    // Keeps the raw text without parsing it, so what was sent can be compared exactly. The three
    // path segments are not looked at.
    s->logSearchPayloads.push_back(r.body);
    return Reply::empty(200);
  });

  // ---- backend-for-frontend ----
  route("GET", "/feed/v1/feed", [s](const RecordedRequest& r, const std::smatch&) {
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    // A feed belongs to a user, so a machine token is refused although it is valid.
    if (!subject || *subject == "m2m") return unauthorized();
    return Reply::json(s->feedOf(*subject));
  });

  // The account deletion page the program opens in the browser. The browser holds no sign-in of
  // the program, so the page asks for the account's e-mail and password, as the real one does.
  route("GET", "/redirect/delete-account", [](const RecordedRequest&, const std::smatch&) {
    // Touches no state, so it takes no lock.
    return Reply::text(deleteAccountPage(""), 200, "text/html; charset=utf-8");
  });

  route("POST", "/redirect/delete-account", [s](const RecordedRequest& r, const std::smatch&) {
    auto form = r.formFields();
    std::lock_guard lock(s->mutex);
    const auto account = std::find_if(s->users.begin(), s->users.end(), [&](const FakeUser& u) {
      return u.email == form["email"] && u.password == form["password"];
    });
    if (account == s->users.end())
      return Reply::text(deleteAccountPage("Wrong email or password."), 403, "text/html; charset=utf-8");
    // Gone for good: no sign-in works any more, and no token issued before does either.
    const std::string id = account->id;
    // The id had to be copied first: erasing invalidates the iterator, and the two clean-ups below
    // still need it to find the tokens.
    s->users.erase(account);
    s->deletedAccounts.push_back(form["email"]);
    std::erase_if(s->refreshTokens, [&](const auto& entry) { return entry.second == id; });
    std::erase_if(s->accessTokens, [&](const auto& entry) { return entry.second.subject == id; });
    return Reply::text(htmlPage("Account deleted", "<p>The account " + htmlEscaped(form["email"]) +
                                                     " has been deleted. You can close this page.</p>"),
                       200, "text/html; charset=utf-8");
  });

  route("GET", "/api/base/v1/cloudstatus", [s](const RecordedRequest&, const std::smatch&) {
    // This route asks for no token, but the status can be changed from outside the handler, hence
    // the lock.
    std::lock_guard lock(s->mutex);
    return Reply::json(s->cloudStatus);
  });

  route("GET", "/version-checker/api/v1/checkAppVersion/corvan-ovrella/([^/]+)/([^/]+)",
        [s](const RecordedRequest&, const std::smatch&) {
          std::lock_guard lock(s->mutex);
          // The two last path segments are ignored: the answer is the one set for the whole run,
          // sent as plain text.
          return Reply::text(s->versionAnswer);
        });

  // ---- reports ----
  route("POST", "/report/v1/reports/commissioning", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    if (!body.is_object() || !body.contains("dataprofileId")) return Reply::json({{"error", "invalid request"}}, 400);
    const std::string id = s->next("commissioning-");
    // The sensor's identity comes from the query, not the body. The list route filters by the same
    // two values, so a report filed without them is found only by a query that lacks them or has
    // them empty.
    s->reports.push_back({r.queryParameter("sic").value_or(""), r.queryParameter("nfcid").value_or(""), "COMMISSIONING", id,
                          reportLines(body)});
    return pdfReply(s->reports.back());
  });

  route("GET", "/report/v1/reports", [s](const RecordedRequest& r, const std::smatch&) {
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    Json list = Json::array();
    for (const auto& report : s->reports)
      if (report.sic == r.queryParameter("sic").value_or("") && report.nfcId == r.queryParameter("nfcid").value_or(""))
        list.push_back({{"reportType", report.type}, {"id", report.id}});
    return Reply::json(list);
  });

  route("GET", "/report/v1/reports/([A-Z]+)/([^/]+)", [s](const RecordedRequest& r, const std::smatch& m) {
    std::lock_guard lock(s->mutex);
    if (!s->bearerSubject(r)) return unauthorized();
    for (const auto& report : s->reports) {
      // Type and id must both fit, so a "MID" id asked for under COMMISSIONING gives 404. The PDF
      // is built anew from the stored lines on each request.
      if (report.type == m[1].str() && report.id == m[2].str()) return pdfReply(report);
    }
    return Reply::json({{"error", "report not found"}}, 404);
  });

  route("POST", "/report/v1/reports/MID/sensor/([^/]+)", [s](const RecordedRequest& r, const std::smatch&) {
    const Json body = r.json();
    std::lock_guard lock(s->mutex);
    auto subject = s->bearerSubject(r);
    if (!subject) return unauthorized();
    if (!body.is_object() || !body.contains("metadata") || !body.contains("data"))
      return Reply::json({{"error", "invalid request"}}, 400);
    // The counter is shared by everything that calls next, so numbers are unique across kinds but
    // have gaps within one: "commissioning-1" may be followed by "mid-2".
    const std::string id = s->next("mid-");
    s->reports.push_back(
        {r.queryParameter("sic").value_or(""), r.queryParameter("nfcid").value_or(""), "MID", id, reportLines(body["data"])});
    // Unlike the commissioning route, this returns only type and id; the client fetches the PDF
    // with them through the route above.
    return Reply::json({{"reportType", "MID"}, {"id", id}}, 201);
  });
}

}  // namespace fake_cloud
