#include "fake_cloud/fake_cloud.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fake_cloud/fake_cloud_state.h"

namespace fake_cloud {
namespace {

bool methodMatches(const std::string& pattern, const std::string& method) { return pattern == "*" || pattern == method; }

RecordedRequest record(const httplib::Request& request) {
  RecordedRequest r;
  r.method = request.method;
  const auto question = request.target.find('?');
  // Routed by the path as sent: an encoded "/" inside a segment stays inside it.
  r.path = question == std::string::npos ? request.target : request.target.substr(0, question);
  // Only the first "?" separates: "/a?b?c" gives the path "/a" and the query "b?c".
  r.query = question == std::string::npos ? "" : request.target.substr(question + 1);
  r.target = request.target;
  for (const auto& [name, value] : request.headers) {
    // httplib adds these itself; they were not sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    r.headers.emplace_back(name, value);
  }
  r.body = request.body;
  return r;
}

// Returns -1 for a character that is no hex digit, which percentDecode takes as the sign to leave
// the "%" as it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The leading [?&] ties the match to a whole parameter name, so "basic=1" is left alone. $1 puts
// back the separator and the name as sent: "/x?SIC=abc&y=1" becomes "/x?SIC=<hidden>&y=1".
std::string targetForLog(const std::string& target) {
  static const std::regex secret("([?&](sic|nfcid)=)[^&#]*", std::regex::icase);
  return std::regex_replace(target, secret, "$1<hidden>");
}

// Writes the objects one after another while noting their byte offsets, then the cross-reference
// table built from those offsets. The table counts bytes, so nothing may be inserted before or
// between the objects once an offset is taken.
std::string pdfDocument(const std::string& title, const std::vector<std::string>& lines) {
  // Text in a PDF string: Latin-1 bytes, with the three bytes that end or escape it escaped.
  const auto pdfText = [](const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      unsigned code = c;
      if (c >= 0x80) {
        code = '?';
        // A two-byte sequence is put together from 5 and 6 bits: "é" is C3 A9, so (0x03 << 6) |
        // 0x29 = 0xE9. Results above 0xFF have no Latin-1 byte and become "?". For longer
        // sequences the loop below skips the continuation bytes, so one character gives one "?"
        // and not three.
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
          code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
          ++i;
          if (code > 0xFF) code = '?';
        } else {
          while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
      }
      if (code == '(' || code == ')' || code == '\\') out += '\\';
      if (code < 0x20) code = ' ';
      out += static_cast<char>(code);
    }
    return out;
  };
  std::string content = "BT /F1 18 Tf 56 780 Td (" + pdfText(title) + ") Tj /F1 11 Tf 0 -30 Td 16 TL\n";
  for (const auto& line : lines) content += "(" + pdfText(line) + ") Tj T*\n";
  content += "ET";
  // The position in this list is the object's number, starting at 1, and references such as "5 0
  // R" rely on it. Reordering the entries means renumbering the references. /Length counts the
  // content's bytes without the line break before "endstream".
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  // The second line is a comment of bytes above 127, the customary hint to transfer tools that the
  // file is binary. The two lines take 15 bytes, so object 1 starts at offset 15.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table has one entry more than there are objects, since entry 0 is the fixed head of the
  // free list.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char entry[32];
    // Each entry must be exactly 20 bytes, including the blank before the line break, because
    // readers find entries by multiplication. Object 1 gives "0000000015 00000 n ".
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

// Decodes in a single pass and does not look at its output again: "%252F" gives "%2F", not "/". A
// "%" without two hex digits after it is kept literally. Path segments are decoded with
// plusAsBlank false, as "+" means a blank only in forms and queries.
std::string percentDecode(const std::string& text, bool plusAsBlank) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (plusAsBlank && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    // The sizes are compared first because this form of std::equal reads as many characters from
    // `name` as `n` has.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return v;
  }
  return std::nullopt;
}

namespace {
// Splits before decoding, so an encoded "&" or "=" stays part of its name or value. Only the first
// "=" separates: "a=b=c" gives "b=c" for "a". A name without "=" gets an empty value, empty pairs
// are skipped, and the last of several equal names wins.
std::map<std::string, std::string> splitPairs(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (!pair.empty()) {
      if (eq == std::string::npos) out[percentDecode(pair)] = "";
      else out[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}
}  // namespace

std::map<std::string, std::string> RecordedRequest::formFields() const { return splitPairs(body); }

// Tells a missing parameter (none) from one without a value (an empty string).
std::optional<std::string> RecordedRequest::queryParameter(const std::string& name) const {
  auto pairs = splitPairs(query);
  auto it = pairs.find(name);
  if (it == pairs.end()) return std::nullopt;
  return it->second;
}

// The last argument turns parse exceptions off, so handlers can test is_discarded() or is_object()
// and choose their own refusal.
nlohmann::json RecordedRequest::json() const { return nlohmann::json::parse(body, nullptr, false); }

Reply Reply::json(const nlohmann::json& body, int status) { return Reply{status, body.dump(), "application/json", {}}; }
Reply Reply::text(std::string body, int status, std::string contentType) {
  return Reply{status, std::move(body), std::move(contentType), {}};
}
// The content type is blank as well, so that the dispatcher sets no content at all.
Reply Reply::empty(int status) { return Reply{status, "", "", {}}; }

Credentials Credentials::buildDefaults() {
  // The values are assigned by position. All fields are strings, so a changed order here or in
  // Credentials would still compile.
  return Credentials{FAKE_CLOUD_DESKTOP_CLIENT_ID, FAKE_CLOUD_DESKTOP_CLIENT_SECRET, FAKE_CLOUD_M2M_CLIENT_ID,
                     FAKE_CLOUD_M2M_CLIENT_SECRET,  FAKE_CLOUD_API_AUDIENCE,          FAKE_CLOUD_BROKER_ID};
}

FakeCloud::FakeCloud() : FakeCloud(Options{}) {}

// Sets up the state and routes, binds the port, and only then starts the server thread, so a
// failed bind throws with no thread left to join. The built-in routes go in before a caller can
// use on(), which lets the caller's later routes win.
FakeCloud::FakeCloud(Options options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  installBuiltInRoutes(*state_);
  // The callbacks keep this raw pointer. It stays valid because the State lives on the heap and
  // the destructor joins the server thread before releasing it.
  State* s = state_.get();
  auto dispatch = [s](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded = record(request);
    std::optional<Failure> failure;
    Handler handler;
    std::smatch match;
    {
      std::lock_guard lock(s->mutex);
      // Stored before any failure or route is looked up, so requests that are refused, dropped or
      // unknown are on record too. A waiter may wake before the answer has been sent.
      s->requests.push_back(recorded);
      s->arrived.notify_all();
      // The oldest matching failure applies, and only that one is used up by this request.
      for (auto it = s->failures.begin(); it != s->failures.end(); ++it) {
        if (!methodMatches(it->method, recorded.method) || !std::regex_match(recorded.path, it->path)) continue;
        failure = it->failure;
        // The copy above outlives the erased entry. With times = 2 the first match leaves 1 and
        // the second removes the entry; -1 is never counted down and stays until clearFailures().
        if (it->failure.times > 0 && --it->failure.times == 0) s->failures.erase(it);
        break;
      }
      // Searched from the newest route to the oldest. The handler is copied so that it can run
      // after the lock is released, even if on() adds routes meanwhile.
      for (auto it = s->routes.rbegin(); it != s->routes.rend(); ++it) {
        if (methodMatches(it->method, recorded.method) && std::regex_match(recorded.path, match, it->path)) {
          handler = it->handler;
          break;
        }
      }
    }
    // The delay comes before every kind of answer and can be combined with each. It sleeps without
    // the lock, so the test can go on using the fake cloud.
    if (failure && failure->delay.count() > 0) std::this_thread::sleep_for(failure->delay);
    if (failure && failure->dropConnection) {
      response.status = 200;
      // Announces 1024 bytes, but the provider gives up at once, so the client gets a complete
      // head and then a closed connection.
      response.set_content_provider(
          1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    }
    if (failure && failure->endlessBody) {
      response.status = 200;
      response.set_chunked_content_provider("application/json", [s](size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, ' ');
        if (s->endlessBytesSent >= kEndlessBodyBytes) {
          sink.done();
          return true;
        }
        if (!sink.write(chunk.data(), chunk.size())) return false;  // the client went away
        s->endlessBytesSent += chunk.size();
        return true;
      });
      return;
    }
    Reply reply;
    // An injected status replaces the handler altogether, so the request changes nothing in the
    // fake's world. With status 0, as for a mere delay, the normal answer follows.
    if (failure && failure->status != 0) {
      reply = Reply::text(failure->body, failure->status, "application/json");
    } else if (handler) {
      // The match refers to recorded.path, which lives until the handler returns.
      try {
        reply = handler(recorded, match);
      } catch (const std::exception& e) {
        // Covers handlers that read a JSON field of the wrong type: "withData" sent as a string
        // makes value() throw, and the client gets a 400.
        reply = Reply::json({{"error", "bad_request"}, {"message", e.what()}}, 400);
      }
    } else {
      reply = Reply::json({{"error", "not_found"}}, 404);
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (!reply.body.empty() || !reply.contentType.empty()) response.set_content(reply.body, reply.contentType);
  };
  // httplib's own routing is reduced to one catch-all per method, so that unknown paths also get
  // recorded and can be made to fail.
  auto& server = state_->server;
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Patch(".*", dispatch);
  if (state_->options.requestLog) {
    server.set_logger([log = state_->options.requestLog](const httplib::Request& request, const httplib::Response& response) {
      log(request.method + " " + targetForLog(request.target) + " " + std::to_string(response.status) + " (" +
          std::to_string(request.body.size()) + " bytes)");
    });
  }
  // One request per connection, so that stopping never waits for an idle connection.
  server.set_keep_alive_max_count(1);
  if (state_->options.port == 0) {
    state_->port = server.bind_to_any_port("127.0.0.1");
  } else {
    // A failed bind becomes -1, so that the check below covers both ways of binding.
    state_->port = server.bind_to_port("127.0.0.1", state_->options.port) ? state_->options.port : -1;
  }
  if (state_->port <= 0) throw std::runtime_error("fake cloud: cannot listen on 127.0.0.1");
  // Returns only once the server is running, so a caller can connect right away and stop() in the
  // destructor finds a server to stop.
  state_->thread = std::thread([s] { s->server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeCloud::~FakeCloud() {
  // stop() makes listen_after_bind() return, which ends the thread. The join has to come before
  // the State goes, as the handlers use it.
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int FakeCloud::port() const { return state_->port; }
std::string FakeCloud::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port); }
std::string FakeCloud::deviceApiEndpoint() const { return baseUrl() + "/device-api"; }
const Credentials& FakeCloud::credentials() const { return state_->options.credentials; }

// One server plays all the services, so the three URLs are the same and only the paths differ.
nlohmann::json FakeCloud::clientConfiguration() const {
  const auto& c = state_->options.credentials;
  return {{"identityProviderUrl", baseUrl()},
          {"apiAudience", c.audience},
          {"desktopClientId", c.desktopClientId},
          {"desktopClientSecret", c.desktopClientSecret},
          {"m2mClientId", c.m2mClientId},
          {"m2mClientSecret", c.m2mClientSecret},
          {"cloudBaseUrl", baseUrl()},
          {"bffBaseUrl", baseUrl()},
          {"brokerId", c.brokerId},
          {"deviceApiHosts", nlohmann::json::array({"127.0.0.1"})},
          {"allowLoopbackDeviceApi", true}};
}

std::vector<RecordedRequest> FakeCloud::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<RecordedRequest> FakeCloud::requests(const std::string& method, const std::string& pathPattern) const {
  // Compiled before the lock is taken. It must match the whole path, still percent-encoded and
  // without the query.
  const std::regex pattern(pathPattern);
  std::vector<RecordedRequest> out;
  std::lock_guard lock(state_->mutex);
  for (const auto& r : state_->requests)
    if (methodMatches(method, r.method) && std::regex_match(r.path, pattern)) out.push_back(r);
  return out;
}

void FakeCloud::clearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

bool FakeCloud::waitForRequest(const std::string& method, const std::string& pathPattern,
                               std::chrono::milliseconds timeout) const {
  const std::regex pattern(pathPattern);
  std::unique_lock lock(state_->mutex);
  // The condition is checked before waiting, so a request that came earlier counts as well; call
  // clearRequests() first to wait for a new one. The mutex is free during the wait, otherwise no
  // request could be stored.
  return state_->arrived.wait_for(lock, timeout, [&] {
    return std::any_of(state_->requests.begin(), state_->requests.end(), [&](const RecordedRequest& r) {
      return methodMatches(method, r.method) && std::regex_match(r.path, pattern);
    });
  });
}

void FakeCloud::fail(const std::string& method, const std::string& pathPattern, Failure failure) {
  std::lock_guard lock(state_->mutex);
  // Failures queue up: a 503 and then a 500 for the same path are served in that order, one
  // request each by default. Routes work the other way round, the latest first.
  state_->failures.push_back({method, std::regex(pathPattern), failure});
}

void FakeCloud::clearFailures() {
  std::lock_guard lock(state_->mutex);
  state_->failures.clear();
}

// The handler runs on a server thread without the fake's lock, so it must guard whatever data it
// shares with the test.
void FakeCloud::on(const std::string& method, const std::string& pathPattern, Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->routes.push_back({method, std::regex(pathPattern), std::move(handler)});
}

void FakeCloud::addUser(FakeUser user) {
  std::lock_guard lock(state_->mutex);
  state_->users.push_back(std::move(user));
}

std::vector<std::string> FakeCloud::deletedAccounts() const {
  std::lock_guard lock(state_->mutex);
  return state_->deletedAccounts;
}

void FakeCloud::setAccessTokenLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(state_->mutex);
  state_->accessTokenLifetime = lifetime;
}

std::uint64_t FakeCloud::endlessBodyBytesSent() const { return state_->endlessBytesSent; }

void FakeCloud::expireAccessTokens() {
  std::lock_guard lock(state_->mutex);
  state_->accessTokens.clear();
}

// Both sets are emptied under one lock, so no request that locks the state sees one emptied and
// the other not.
void FakeCloud::revokeAllTokens() {
  std::lock_guard lock(state_->mutex);
  state_->accessTokens.clear();
  state_->refreshTokens.clear();
}

std::vector<std::string> FakeCloud::revokedRefreshTokens() const {
  std::lock_guard lock(state_->mutex);
  return state_->revokedRefreshTokens;
}

void FakeCloud::addDevice(FakeDevice device) {
  std::lock_guard lock(state_->mutex);
  state_->devices.push_back(std::move(device));
}

// Returns a copy, which does not follow later changes; ask again after a claim or transfer.
std::optional<FakeDevice> FakeCloud::device(const std::string& deviceId) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& d : state_->devices)
    if (d.deviceId == deviceId) return d;
  return std::nullopt;
}

std::optional<FakeDevice> FakeCloud::deviceWithSerialNumber(const std::string& serialNumber) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& d : state_->devices)
    if (d.serialNumber == serialNumber) return d;
  return std::nullopt;
}

std::vector<FakeTransfer> FakeCloud::transfers() const {
  std::lock_guard lock(state_->mutex);
  return state_->transfers;
}

bool FakeCloud::acceptTransfer(const std::string& transferId) {
  std::lock_guard lock(state_->mutex);
  for (auto& transfer : state_->transfers) {
    if (transfer.id != transferId || transfer.state != "PENDING") continue;
    // The same step as in the transfer route: the receiver becomes the owner and the feed event is
    // recorded. accept() does not lock, so the caller must hold the mutex.
    state_->accept(transfer);
    return true;
  }
  return false;
}

void FakeCloud::setClaimingProtection(const std::string& deviceId, bool active) {
  std::lock_guard lock(state_->mutex);
  // An unknown device id is ignored.
  if (FakeDevice* device = state_->deviceById(deviceId)) device->claimingProtectionActive = active;
}

void FakeCloud::setGrantValidity(std::chrono::seconds validity) {
  std::lock_guard lock(state_->mutex);
  state_->grantValidity = validity;
}

void FakeCloud::revokeDeviceGrants() {
  std::lock_guard lock(state_->mutex);
  // Claim codes already handed out are kept apart from the grants and can still be redeemed.
  state_->grants.clear();
}

void FakeCloud::addGroup(const std::string& groupId, std::vector<FakeGroupMember> members) {
  std::lock_guard lock(state_->mutex);
  // Replaces the members of a group that already exists.
  state_->groups[groupId] = std::move(members);
}

// Numbering starts at 0, so a count of 2 gives "member-0" and "member-1". The count must not be
// negative, since reserve() would throw. No lock is taken here because addGroup() takes it.
void FakeCloud::addGroupOfSize(const std::string& groupId, int count, std::vector<std::string> roles) {
  std::vector<FakeGroupMember> members;
  members.reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    members.push_back({"member-" + n, "member" + n + "@example.com", "First" + n, "Last" + n, roles});
  }
  addGroup(groupId, std::move(members));
}

// Expects a JSON array: feedOf() copies it and appends the transfer events, which an object would
// not accept.
void FakeCloud::setFeed(nlohmann::json events) {
  std::lock_guard lock(state_->mutex);
  state_->feed = std::move(events);
}

void FakeCloud::setCloudStatus(nlohmann::json answer) {
  std::lock_guard lock(state_->mutex);
  state_->cloudStatus = std::move(answer);
}

void FakeCloud::setVersionAnswer(std::string answer) {
  std::lock_guard lock(state_->mutex);
  state_->versionAnswer = std::move(answer);
}

void FakeCloud::addReport(const std::string& sic, const std::string& nfcId, const std::string& type,
                          const std::string& id) {
  std::lock_guard lock(state_->mutex);
  state_->reports.push_back({sic, nfcId, type, id});
}

std::vector<nlohmann::json> FakeCloud::deviceData() const {
  std::lock_guard lock(state_->mutex);
  return state_->deviceData;
}

std::vector<std::string> FakeCloud::deviceDataSerialNumbers() const {
  std::lock_guard lock(state_->mutex);
  return state_->deviceDataSerialNumbers;
}

std::vector<nlohmann::json> FakeCloud::deviceNetworks() const {
  std::lock_guard lock(state_->mutex);
  return state_->deviceNetworks;
}

std::vector<std::string> FakeCloud::logSearchPayloads() const {
  std::lock_guard lock(state_->mutex);
  return state_->logSearchPayloads;
}

}  // namespace fake_cloud
