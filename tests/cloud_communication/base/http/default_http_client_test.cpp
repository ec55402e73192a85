/*
 * Drives the HTTP client against a local fake cloud and checks what a call ends in: a response, or
 * a typed failure with its exact text. A request passes the interceptors and goes out, and the
 * answer passes them again before its status decides between the two ends. The tests turn either
 * end into an Outcome and then look for the exception type they expect. Handlers and planned
 * failures have to be registered at the fake cloud before the call, and its recorded requests show
 * what was really sent. The logging interceptor is also called directly, without a client.
 */
#include "cloud_communication/base/http/default_http_client.h"

#include <gtest/gtest.h>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "cloud_communication/base/http/interceptor/authorization_interceptors.h"
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "cloud_communication/base/http/interceptor/remote_logout_interceptor.h"
#include "fake_cloud/fake_cloud.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using fake_cloud::Reply;
using test::runTask;

// What a call ended in, whichever way it ended.
struct Outcome {
  std::optional<HalvexHttpResponse> response;
  // Null after a success; attempt() fills exactly one of the two members.
  std::exception_ptr error;
};

// Takes the task by value, so that this coroutine owns it while it is suspended. The await sits
// inside the try block, which also catches a failure raised before anything was sent.
QCoro::Task<Outcome> attempt(QCoro::Task<HalvexHttpResponse> call) {
  Outcome outcome;
  try {
    outcome.response = co_await std::move(call);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

// Rethrows the stored exception to let the language match its type, so an exception derived from E
// is found as well. A success or an exception of another type gives null.
template <typename E>
const E* errorAs(const Outcome& outcome) {
  try {
    if (outcome.error) std::rethrow_exception(outcome.error);
  } catch (const E& e) {
    // The copy keeps the result usable after the catch block has ended. There is one slot per type
    // and thread, so the next match for the same E overwrites what an earlier pointer refers to.
    // The copy has type E itself, which cuts off whatever a derived exception adds.
    static thread_local std::optional<E> kept;
    kept.emplace(e);
    return &*kept;
  } catch (...) {
  }
  return nullptr;
}

// Collects the causes for checks after the call and also passes them on to the stream that the
// listener interface asks for.
class RecordingListener final : public RemoteLogoutListener {
public:
  void onRemoteLogout(RemoteLogoutCause cause) override {
    causes.push_back(cause);
    subject_.add(cause);
  }
  Stream<RemoteLogoutCause> onRemoteLogoutStream() override { return subject_.stream(); }
  std::vector<RemoteLogoutCause> causes;

private:
  BroadcastSubject<RemoteLogoutCause> subject_;
};

class HttpClientTest : public ::testing::Test {
protected:
  HttpClientTest() {
    // This answers whatever a test has not set up itself; a handler registered later for a
    // particular path takes precedence.
    cloud.on("*", "/api/.*", [](const auto&, const auto&) { return Reply::json({{"ok", true}}); });
  }
  // The slash at the end of the base matters: "thing" resolves to /api/thing, whereas against a
  // base ending in /api it would replace that segment and give /thing.
  DefaultHttpClient client(InterceptorList interceptors = {}, HttpTimeouts timeouts = {}) {
    return DefaultHttpClient(cloud.baseUrl() + "/api/", std::move(interceptors),
                             std::make_shared<PlatformHttpClient>(timeouts));
  }
  // GoogleTest builds a new fixture for each test, so the recorded requests start out empty.
  fake_cloud::FakeCloud cloud;
};

TEST_F(HttpClientTest, StatusesMapToResponsesOrTypedFailuresWithTheExactMessages) {
  struct Case {
    int status;
    bool success;
    // A status that the enumeration does not list, such as 422 or 599, becomes unknown here, while
    // statusValue() keeps the number.
    std::optional<HalvexHttpStatusCode> statusCode;
    std::string reason;  // the end of the failure text
    // The type name of the cloud exception that the failure maps to; empty for a success.
    std::string cloudKind;
  };
  const Case cases[] = {
      {200, true, HalvexHttpStatusCode::ok, "", ""},
      {204, true, HalvexHttpStatusCode::noContent, "", ""},
      {302, true, HalvexHttpStatusCode::found, "", ""},  // redirects are not followed
      {400, false, HalvexHttpStatusCode::badRequest, "Bad Request", "GeneralHalvexCloudException"},
      {401, false, HalvexHttpStatusCode::unauthorized, "Unauthorized", "NotAuthorizedException"},
      {403, false, HalvexHttpStatusCode::forbidden, "Forbidden", "ForbiddenException"},
      {404, false, HalvexHttpStatusCode::notFound, "Not Found", "GeneralHalvexCloudException"},
      {422, false, HalvexHttpStatusCode::unknown, "Unknown", "GeneralHalvexCloudException"},  // not listed
      {429, false, HalvexHttpStatusCode::tooManyRequests, "Too Many Requests", "GeneralHalvexCloudException"},
      {500, false, HalvexHttpStatusCode::internalServerError, "Internal Server Error", "GeneralHalvexCloudException"},
      {503, false, HalvexHttpStatusCode::serviceUnavailable, "Service Unavailable", "CloudUnavailableException"},
      {599, false, HalvexHttpStatusCode::unknown, "Unknown", "GeneralHalvexCloudException"},
  };
  for (const auto& c : cases) {
    // The path is registered again in each pass and the newest handler has to win. Capturing the
    // case by reference works because the call ends within the same pass.
    cloud.on("GET", "/api/thing", [&](const auto&, const auto&) {
      return Reply::text("answer " + std::to_string(c.status), c.status);
    });
    auto http = client();
    const Outcome outcome = runTask(attempt(http.get("thing")));
    const std::string uri = cloud.baseUrl() + "/api/thing";
    if (c.success) {
      ASSERT_TRUE(outcome.response) << c.status << " " << describeThrown(outcome.error);
      EXPECT_EQ(outcome.response->statusCode, c.statusCode);
      EXPECT_EQ(outcome.response->statusValue, c.status);
      continue;
    }
    const auto* failure = errorAs<GeneralHttpException>(outcome);
    // Stops the test here, since the pointer is dereferenced below.
    ASSERT_TRUE(failure) << c.status;
    EXPECT_EQ(failure->message(), "GET " + uri + " failed with " + c.reason) << c.status;
    EXPECT_EQ(failure->statusCode(), c.statusCode) << c.status;
    EXPECT_EQ(failure->statusValue(), c.status);
    EXPECT_EQ(failure->body(), "answer " + std::to_string(c.status));
    // The server did answer, so there is no underlying exception; the transport failures further
    // down do carry one.
    EXPECT_EQ(failure->rootCause(), nullptr);
    // In this table only 401, 403 and 503 have a cloud exception of their own; the other failures
    // map to the general one.
    const CloudError mapped = cloudErrorFromHttpException(*failure);
    EXPECT_EQ(mapped.exception().typeName(), c.cloudKind) << c.status;
    EXPECT_EQ(mapped.exception().statusCode(), c.statusCode) << c.status;
  }
}

// A failure's text reaches logs and the log search: it names the address without the device's
// confidential identity.
TEST_F(HttpClientTest, AFailureTextHidesTheConfidentialDeviceIdentity) {
  cloud.on("GET", "/api/report", [](const auto&, const auto&) { return Reply::text("no", 500); });
  auto http = client();
  const Outcome outcome = runTask(attempt(http.get("report?sic=5EC1C0DE&nfcid=04A1B2C3&timeZoneId=UTC")));
  const auto* failure = errorAs<GeneralHttpException>(outcome);
  ASSERT_TRUE(failure);
  // Just the two values are replaced. The parameter names and the time zone stay, so the text
  // still shows which call failed.
  EXPECT_EQ(failure->message(), "GET " + cloud.baseUrl() +
                                    "/api/report?sic=<hidden>&nfcid=<hidden>&timeZoneId=UTC failed with Internal Server Error");
  const auto sent = cloud.requests("GET", "/api/report");
  ASSERT_EQ(sent.size(), 1u);
  // The hiding concerns the text alone and must not change the address that is requested.
  EXPECT_NE(sent.front().target.find("sic=5EC1C0DE"), std::string::npos) << "the cloud still gets the code itself";
}

TEST_F(HttpClientTest, TransportFailuresBecomeNoInternetOrGeneralFailures) {
  // A refused connection: a port nobody listens on any more.
  std::string closedBase;
  {
    fake_cloud::FakeCloud gone;
    closedBase = gone.baseUrl();
  }
  DefaultHttpClient refused(closedBase, {});
  Outcome outcome = runTask(attempt(refused.get("/api/v3/user")));
  const auto* noInternet = errorAs<NoInternetConnectionException>(outcome);
  ASSERT_TRUE(noInternet);
  // No status arrived, so the text ends after "failed" without a reason.
  EXPECT_EQ(noInternet->message(), "GET " + closedBase + "/api/v3/user failed");
  EXPECT_EQ(noInternet->statusCode(), std::nullopt);
  EXPECT_NE(noInternet->rootCause(), nullptr);
  const CloudError mapped = cloudErrorFromHttpException(*noInternet);
  // For the cloud layer the technical text, with its address, gives way to a fixed message.
  EXPECT_TRUE(mapped.is<NoConnectionException>());
  EXPECT_EQ(mapped.exception().message(), "No internet connection");

  // An answer slower than the transfer time-out.
  cloud.fail("POST", "/api/slow", Failure::delayed(std::chrono::milliseconds(1500)));
  // The answer is held back for 1500 ms, longer than either limit of 1000 and 300 ms, so the
  // client gives up first.
  auto impatient = client({}, HttpTimeouts{std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  outcome = runTask(attempt(impatient.post("slow", "{}")));
  ASSERT_TRUE(errorAs<NoInternetConnectionException>(outcome));

  // A connection dropped in the middle of the answer.
  cloud.fail("GET", "/api/dropped", Failure::dropped());
  auto http = client();
  outcome = runTask(attempt(http.get("dropped")));
  // The server was reached and had begun to answer, so this does not count as a missing
  // connection. The failure carries no status and none of the partial body.
  const auto* general = errorAs<GeneralHttpException>(outcome);
  ASSERT_TRUE(general);
  EXPECT_EQ(general->message(), "GET " + cloud.baseUrl() + "/api/dropped failed");
  EXPECT_EQ(general->statusCode(), HalvexHttpStatusCode::unknown);
  EXPECT_EQ(general->body(), "");
}

TEST_F(HttpClientTest, AnEndlessAnswerFailsAsAGeneralErrorOnceItPassesTheBound) {
  cloud.fail("GET", "/api/endless", Failure::endless());
  auto http = client();
  const Outcome outcome = runTask(attempt(http.get("endless")));
  const auto* general = errorAs<GeneralHttpException>(outcome);
  ASSERT_TRUE(general);
  EXPECT_EQ(general->message(), "GET " + cloud.baseUrl() + "/api/endless failed");
  EXPECT_EQ(general->statusCode(), HalvexHttpStatusCode::unknown);
  // The failure text gives no reason, so the exceeded length shows in the root cause alone.
  EXPECT_NE(describeThrown(general->rootCause()).find("longer than"), std::string::npos);
  // The client stopped reading at its bound, long before the server would have stopped.
  EXPECT_GE(cloud.endlessBodyBytesSent(), kMaxAnswerBodyBytes);
  EXPECT_LT(cloud.endlessBodyBytesSent(), fake_cloud::kEndlessBodyBytes);
}

TEST_F(HttpClientTest, PathsResolveAgainstTheBaseEndpointByRfc3986) {
  struct Case {
    std::string base, path, expected;
  };
  // A path with a leading slash replaces the whole path of the base. A relative one replaces only
  // what follows the base's last slash: /base/v1 loses v1, while /g/7/ keeps the 7. Escapes such
  // as %2F and the query pass through unchanged, because decoding them would alter the segments.
  const Case cases[] = {
      {"https://h.example:8443/base/v1", "/api/v3/user", "https://h.example:8443/api/v3/user"},
      {"https://h.example/base/v1", "api/base/v1/cloudstatus", "https://h.example/base/api/base/v1/cloudstatus"},
      {"https://h.example", "api/base/v1/cloudstatus", "https://h.example/api/base/v1/cloudstatus"},
      {"https://dev.example/g/7/", "devices/d%2F1/data", "https://dev.example/g/7/devices/d%2F1/data"},
      {"https://h.example/x/", "usergroups/g/members?limit=2000&offset=0",
       "https://h.example/x/usergroups/g/members?limit=2000&offset=0"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveUri(c.base, c.path), c.expected) << c.base << " + " << c.path;
}

TEST_F(HttpClientTest, HeadersAndBodiesGoOutAsGiven) {
  auto http = client();
  runTask(http.get("plain"));
  runTask(http.get("custom", HttpHeaders{{"Accept", "application/json"}}));
  runTask(http.post("json", "{\"ä\":1}", {{"Content-Type", "application/json"}}));
  runTask(http.put("text", "ACCEPTED"));
  const auto requests = cloud.requests();
  ASSERT_EQ(requests.size(), 4u);
  // Without headers from the caller, a default content type goes out, even on a GET without a
  // body.
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // Headers from the caller replace the default instead of adding to it.
  EXPECT_EQ(requests[1].header("Content-Type"), std::nullopt);
  EXPECT_EQ(requests[1].header("Accept"), "application/json");
  // With a body, the charset is added to the type that the caller named.
  EXPECT_EQ(requests[2].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(requests[2].body, "{\"ä\":1}");
  EXPECT_EQ(requests[3].method, "PUT");
  // A body without a named type goes out as plain text, not with the JSON default of the GET
  // above.
  EXPECT_EQ(requests[3].header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(requests[3].body, "ACCEPTED");
  // With an Expect header a client may wait for an interim answer before it sends the body.
  for (const auto& r : requests) EXPECT_EQ(r.header("Expect"), std::nullopt);
}

TEST_F(HttpClientTest, BodiesAreDecodedByTheCharsetTheAnswerNames) {
  // Plain text without a charset is read as Latin-1: the byte e9 is é and comes out as the UTF-8
  // bytes c3 a9.
  cloud.on("GET", "/api/latin", [](const auto&, const auto&) { return Reply::text("caf\xe9", 200, "text/plain"); });
  cloud.on("GET", "/api/utf8", [](const auto&, const auto&) {
    return Reply::text("caf\xc3\xa9", 200, "text/plain; charset=UTF-8");
  });
  cloud.on("GET", "/api/json", [](const auto&, const auto&) {
    return Reply::text("{\"name\":\"M\xc3\xbcller\"}", 200, "application/json");
  });
  cloud.on("GET", "/api/broken", [](const auto&, const auto&) {
    return Reply::text("caf\xe9", 200, "application/json; charset=utf-8");
  });
  auto http = client();
  EXPECT_EQ(runTask(http.get("latin")).body, "caf\xc3\xa9");
  // The raw bytes stay as they came over the wire, whatever the decoding made of them.
  EXPECT_EQ(runTask(http.get("latin")).bodyBytes, (std::vector<std::uint8_t>{'c', 'a', 'f', 0xe9}));
  EXPECT_EQ(runTask(http.get("utf8")).body, "caf\xc3\xa9");
  EXPECT_EQ(runTask(http.get("json")).body, "{\"name\":\"M\xc3\xbcller\"}");  // JSON is UTF-8 without a charset
  // The same byte e9 is an incomplete sequence once the answer claims UTF-8. The call then fails
  // in spite of status 200, rather than returning damaged text.
  const Outcome broken = runTask(attempt(http.get("broken")));
  const auto* failure = errorAs<GeneralHttpException>(broken);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), HalvexHttpStatusCode::unknown);
}

// Adds a header on the way out, records the order of the calls, may fail after a response.
class StepInterceptor final : public HalvexHttpInterceptor {
public:
  StepInterceptor(std::string name, std::vector<std::string>& order, bool failAfter = false)
      : name_(std::move(name)), order_(order), failAfter_(failAfter) {}
  QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest request) override {
    order_.push_back("before " + name_);
    HttpHeaders headers = request.headers;
    headers.set("X-Step", name_);
    // The changed copy is what the next interceptor receives, and finally the server.
    co_return request.copyWithHeaders(headers);
  }
  QCoro::Task<void> afterResponseReceived(const HalvexHttpResponse&) override {
    order_.push_back("after " + name_);
    if (failAfter_) throw std::runtime_error("interceptor failed");
    co_return;
  }

private:
  std::string name_;
  // Refers to the test's own vector, which therefore has to outlive the client and its
  // interceptors.
  std::vector<std::string>& order_;
  bool failAfter_;
};

class RefusingInterceptor final : public HalvexHttpInterceptor {
public:
  QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest) override {
    throw std::runtime_error("no token");
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // appears when that is awaited, not at the call itself.
    co_return HalvexHttpRequest{};
  }
};

TEST_F(HttpClientTest, InterceptorsRunInListOrderBothWays) {
  std::vector<std::string> order;
  auto http = client({std::make_shared<StepInterceptor>("a", order), std::make_shared<StepInterceptor>("b", order)});
  const auto response = runTask(http.get("x"));
  // The answer passes a before b as well; the interceptors are not nested, which would turn the
  // order round on the way back.
  EXPECT_EQ(order, (std::vector<std::string>{"before a", "before b", "after a", "after b"}));
  // The second interceptor overwrote the value of the first. The response carries the request as
  // it was sent, not as the caller passed it.
  EXPECT_EQ(response.request.headers.get("X-Step"), "b");
  EXPECT_EQ(cloud.requests().at(0).header("X-Step"), "b");
}

TEST_F(HttpClientTest, AFailingResponseInterceptorIsAFailureNotASuccess) {
  std::vector<std::string> order;
  auto http = client({std::make_shared<StepInterceptor>("a", order, true)});
  const Outcome outcome = runTask(attempt(http.get("x")));
  const auto* failure = errorAs<GeneralHttpException>(outcome);
  ASSERT_TRUE(failure);
  // The server answered with success, so its status would mislead here; the interceptor's
  // exception is kept as the root cause.
  EXPECT_EQ(failure->statusCode(), HalvexHttpStatusCode::unknown);
  EXPECT_EQ(describeThrown(failure->rootCause()), "interceptor failed");
}

TEST_F(HttpClientTest, ARequestInterceptorFailureEndsTheCallBeforeAnythingIsSent) {
  auto http = client({std::make_shared<RefusingInterceptor>()});
  const Outcome outcome = runTask(attempt(http.get("x")));
  // The interceptor's own exception arrives as it is, whereas one thrown after the response is
  // wrapped in a GeneralHttpException.
  EXPECT_EQ(describeThrown(outcome.error), "no token");
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(HttpClientTest, ListedStatusesAreReportedAsRemoteLogoutsBeforeTheFailure) {
  auto listener = std::make_shared<RecordingListener>();
  // Planned failures for the same path are used up one per call, in the order given here: 401,
  // 403, then 500.
  cloud.fail("GET", "/api/user", Failure::withStatus(401));
  cloud.fail("GET", "/api/user", Failure::withStatus(403));
  cloud.fail("GET", "/api/user", Failure::withStatus(500));
  auto http = client({std::make_shared<RemoteLogoutInterceptor>(
      listener, std::vector{HalvexHttpStatusCode::unauthorized, HalvexHttpStatusCode::forbidden})});
  for (int i = 0; i < 3; ++i) {
    const Outcome outcome = runTask(attempt(http.get("user")));
    EXPECT_TRUE(errorAs<GeneralHttpException>(outcome));
  }
  const std::string uri = cloud.baseUrl() + "/api/user";
  // Three calls failed but only two were reported, because 500 is not on the interceptor's list.
  ASSERT_EQ(listener->causes.size(), 2u);
  EXPECT_EQ(listener->causes[0], (RemoteLogoutCause{uri, HalvexHttpStatusCode::unauthorized}));
  EXPECT_EQ(listener->causes[0].toString(), "Service " + uri + " with Status Code 401");
  EXPECT_EQ(listener->causes[1].statusCode, HalvexHttpStatusCode::forbidden);
}

// Hands out the tokens in turn: the first for every request, the next on each renewal.
class TokenSequence final : public AccessTokenProvider {
public:
  explicit TokenSequence(std::vector<std::string> values) : values_(std::move(values)) {}
  QCoro::Task<std::optional<Auth0Token>> getAccessToken() override { co_return token(); }
  QCoro::Task<std::optional<Auth0Token>> renewAccessToken(std::string refused) override {
    // Keeps the token each renewal was asked to replace, so a test can check both the number of
    // renewals and their reason.
    refusals.push_back(refused);
    // At the last token the index stays where it is, and the renewal hands back the very token
    // that was refused.
    if (current_ + 1 < values_.size()) ++current_;
    co_return token();
  }
  std::vector<std::string> refusals;

private:
  // An hour of validity keeps the token from looking expired, so a renewal can only come from the
  // server's refusal.
  Auth0Token token() const { return {values_[current_], std::chrono::system_clock::now() + std::chrono::hours(1)}; }
  std::vector<std::string> values_;
  size_t current_ = 0;
};

TEST_F(HttpClientTest, ATokenTheServerRefusesIsRenewedOnceAndTheRequestSentAgain) {
  // Only "fresh" is accepted.
  cloud.on("GET", "/api/guarded", [](const fake_cloud::RecordedRequest& r, const auto&) {
    // A missing header compares unequal to the text and gets the 401 too.
    return r.header("Authorization") == "Bearer fresh" ? Reply::json({{"ok", true}}) : Reply::json({}, 401);
  });
  struct Case {
    std::vector<std::string> tokens;
    bool succeeds;
    std::vector<std::string> sent;
  } cases[] = {
      {{"stale", "fresh"}, true, {"Bearer stale", "Bearer fresh"}},
      {{"stale", "other", "fresh"}, false, {"Bearer stale", "Bearer other"}},  // renewed once only
      {{"stale"}, false, {"Bearer stale"}},  // nothing new to be had: not sent again
  };
  for (const auto& c : cases) {
    // The fake cloud keeps recording across the passes, so the earlier requests would otherwise be
    // counted again.
    cloud.clearRequests();
    auto tokens = std::make_shared<TokenSequence>(c.tokens);
    auto listener = std::make_shared<RecordingListener>();
    auto http = client({std::make_shared<AuthorizationInterceptor>(tokens),
                        std::make_shared<RemoteLogoutInterceptor>(listener, std::vector{HalvexHttpStatusCode::unauthorized})});
    const Outcome outcome = runTask(attempt(http.get("guarded")));
    EXPECT_EQ(outcome.response.has_value(), c.succeeds) << c.tokens.size();
    if (!c.succeeds) {
      const auto* refused = errorAs<GeneralHttpException>(outcome);
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->statusCode(), HalvexHttpStatusCode::unauthorized);
    }
    std::vector<std::string> sent;
    for (const auto& request : cloud.requests("GET", "/api/guarded")) sent.push_back(request.header("Authorization").value_or(""));
    EXPECT_EQ(sent, c.sent);
    // There is exactly one renewal in all three cases, including the last, where it brought
    // nothing new.
    EXPECT_EQ(tokens->refusals, std::vector<std::string>{"stale"});
    // Only the answer the call ends with reaches the response interceptors.
    EXPECT_EQ(listener->causes.size(), c.succeeds ? 0u : 1u);
  }
}

TEST(LoggingHttpInterceptorTest, WritesMethodAddressStatusAndWholeMillisecondsButNoHeadersOrBodies) {
  auto logger = std::make_shared<test::RecordingLogger>();
  LoggingHttpInterceptor interceptor(logger);
  HalvexHttpRequest request{"https://h.example/api/v3/user", HalvexHttpMethod::post,
                            {{"Authorization", "Bearer secret-token"}}, "password=hunter2"};
  runTask(interceptor.beforeRequestSent(request));
  HalvexHttpResponse response;
  response.request = request;
  response.statusCode = HalvexHttpStatusCode::unauthorized;
  response.body = "refresh_token=abc";
  response.duration = std::chrono::microseconds(1999);  // 1.999 ms
  runTask(interceptor.afterResponseReceived(response));
  // The duration is cut and not rounded: 1999 microseconds appear as 1ms.
  EXPECT_EQ(logger->texts(logging::LogLevel::debug),
            (std::vector<std::string>{"-> POST https://h.example/api/v3/user",
                                      "<- POST https://h.example/api/v3/user Unauthorized 1ms"}));
  // The three texts come from different places: a request header, the request body and the
  // response body.
  for (const char* secret : {"secret-token", "hunter2", "abc"}) EXPECT_EQ(logger->all().find(secret), std::string::npos);
}

// The device's security identification code and NFC chip id travel in report addresses; no log
// line and no failure text shows them.
TEST(LoggingHttpInterceptorTest, HidesTheConfidentialDeviceIdentityInAddresses) {
  // Names match regardless of case but only as a whole, so basic=1 keeps its value although the
  // name contains sic. An empty value is replaced too, which hides that it was empty. A bare sic
  // without an equals sign has no value to hide, and the fragment after # is kept.
  const struct {
    const char* uri;
    const char* logged;
  } cases[] = {
      {"https://h.example/report/v1/reports/MID/r-1?sic=5EC1C0DE&nfcid=04A1B2C3D4E5F6&timeZoneId=Europe%2FZurich",
       "https://h.example/report/v1/reports/MID/r-1?sic=<hidden>&nfcid=<hidden>&timeZoneId=Europe%2FZurich"},
      {"https://h.example/report/v1/reports?NFCID=04A1&SIC=5EC1C0DE&sensorSerial=12233",
       "https://h.example/report/v1/reports?NFCID=<hidden>&SIC=<hidden>&sensorSerial=12233"},
      {"https://h.example/r?basic=1&sic=&x=2#top", "https://h.example/r?basic=1&sic=<hidden>&x=2#top"},
      {"https://h.example/api/v3/user", "https://h.example/api/v3/user"},
      {"https://h.example/a?sic", "https://h.example/a?sic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    auto logger = std::make_shared<test::RecordingLogger>();
    LoggingHttpInterceptor interceptor(logger);
    HalvexHttpRequest request{c.uri, HalvexHttpMethod::get, {}, std::nullopt};
    runTask(interceptor.beforeRequestSent(request));
    HalvexHttpResponse response;
    response.request = request;
    response.statusCode = HalvexHttpStatusCode::ok;
    runTask(interceptor.afterResponseReceived(response));
    // Both directions write the address, so both lines have to hide the values; the duration was
    // not set and shows as 0ms.
    EXPECT_EQ(logger->texts(logging::LogLevel::debug),
              (std::vector<std::string>{std::string("-> GET ") + c.logged, std::string("<- GET ") + c.logged + " OK 0ms"}));
    EXPECT_EQ(logger->all().find("5EC1C0DE"), std::string::npos);
  }
}

}  // namespace
}  // namespace halvex::cloud
