/*
 * Talks to the identity provider's token and revocation endpoints. The three grants each build a
 * form, send it through requestToken and turn the JSON answer into tokens whose expiry is a moment
 * on the local clock. Failed calls surface as the HTTP client's exceptions, and an answer of the
 * wrong shape as TokenAnswerException. Nothing is stored here: callers save the tokens, and use
 * isInvalidGrant to tell a refused sign-in from other failures.
 */
#include "cloud_communication/user/token/halvex_auth0_api.h"

#include <nlohmann/json.hpp>

#include "cloud_communication/api_factory/per_worker_instance.h"
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "shared/async/clock.h"

namespace halvex::cloud {
namespace {

// Sent only with the password grant. "offline_access" is the scope that asks for a refresh token,
// without which authenticateWithUserPassword throws.
const char* const kScope = "offline_access email openid profile public.read public.write mobilebroker";

// Joins the fields in the given order: {"a", "x y"}, {"b", "1"} becomes "a=x%20y&b=1". Only values
// are encoded, so names must already be fit for a form.
std::string formOf(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string form;
  for (const auto& [name, value] : fields) {
    if (!form.empty()) form += "&";
    form += name + "=" + encodeUriComponent(value);
  }
  return form;
}

// The answer gives a lifetime in seconds, which becomes an absolute expiry: 3600 received at 12:00
// means 13:00. A lifetime sent as text, "3600", is refused.
Auth0Token accessTokenOf(const nlohmann::json& answer) {
  if (!answer.is_object() || !answer.contains("access_token") || !answer["access_token"].is_string() ||
      !answer.contains("expires_in") || !answer["expires_in"].is_number_integer())
    throw TokenAnswerException();
  return Auth0Token{answer["access_token"].get<std::string>(),
                    clockNow() + std::chrono::seconds(answer["expires_in"].get<std::int64_t>())};
}

}  // namespace

HalvexAuth0Api::HalvexAuth0Api(env::CloudConfiguration configuration, std::shared_ptr<HalvexHttpClient> client)
    : configuration_(std::move(configuration)), client_(std::move(client)) {}

std::shared_ptr<HalvexAuth0Api> HalvexAuth0Api::instance() {
  return perWorkerInstance<HalvexAuth0Api>([] {
    auto configuration = env::CloudConfiguration::current();
    // The URL is read before the configuration is moved into the API object below. Logging is the
    // only interceptor, as one that attaches tokens would need a token to fetch a token.
    auto client = std::make_shared<DefaultHttpClient>(
        configuration.identityProviderUrl, InterceptorList{std::make_shared<LoggingHttpInterceptor>()});
    return std::make_shared<HalvexAuth0Api>(std::move(configuration), std::move(client));
  });
}

std::string HalvexAuth0Api::tokenEndpoint() const { return resolveUri(client_->baseUri(), "/oauth/token"); }

QCoro::Task<nlohmann::json> HalvexAuth0Api::requestToken(std::string form) {
  std::string path = "/oauth/token";
  HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
  HalvexHttpResponse response = co_await client_->post(std::move(path), std::move(form), std::move(headers));
  // A body that is not JSON gives a discarded value instead of a parse error; accessTokenOf then
  // rejects it with TokenAnswerException.
  nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
  co_return answer;
}

QCoro::Task<UserTokens> HalvexAuth0Api::authenticateWithUserPassword(std::string username, std::string password) {
  std::string form = formOf({{"grant_type", "password"},
                             {"client_id", configuration_.desktopClientId},
                             {"client_secret", configuration_.desktopClientSecret},
                             {"audience", configuration_.apiAudience},
                             {"scope", kScope},
                             {"username", username},
                             {"password", password}});
  nlohmann::json answer = co_await requestToken(std::move(form));
  Auth0Token access = accessTokenOf(answer);
  if (!answer.contains("refresh_token") || !answer["refresh_token"].is_string()) throw TokenAnswerException();
  // The expiry comes from the fixed lifetime, not from the answer: 2592000 seconds are 30 days
  // from now.
  Auth0Token refresh{answer["refresh_token"].get<std::string>(), clockNow() + kRefreshTokenLifetime};
  co_return UserTokens{std::move(access), std::move(refresh)};
}

QCoro::Task<Auth0Token> HalvexAuth0Api::refreshToken(std::string refreshToken) {
  std::string form = formOf({{"grant_type", "refresh_token"},
                             {"client_id", configuration_.desktopClientId},
                             {"client_secret", configuration_.desktopClientSecret},
                             {"audience", configuration_.apiAudience},
                             {"refresh_token", refreshToken}});
  nlohmann::json answer = co_await requestToken(std::move(form));
  // Just the access token is read from the answer, so a refresh does not extend the 30 days
  // counted from sign-in.
  Auth0Token token = accessTokenOf(answer);
  co_return token;
}

QCoro::Task<Auth0Token> HalvexAuth0Api::authenticateWithClientCredentials() {
  std::string form = formOf({{"grant_type", "client_credentials"},
                             {"client_id", configuration_.m2mClientId},
                             {"client_secret", configuration_.m2mClientSecret},
                             {"audience", configuration_.apiAudience}});
  nlohmann::json answer = co_await requestToken(std::move(form));
  Auth0Token token = accessTokenOf(answer);
  co_return token;
}

QCoro::Task<void> HalvexAuth0Api::revokeRefreshToken(std::string refreshToken) {
  // Unlike the token requests, this one is sent as JSON, so the values are escaped by the JSON
  // library rather than percent-encoded.
  std::string body = nlohmann::json{{"client_id", configuration_.desktopClientId},
                                    {"client_secret", configuration_.desktopClientSecret},
                                    {"token", refreshToken}}
                         .dump();
  std::string path = "/oauth/revoke";
  HttpHeaders headers{{"Content-Type", "application/json"}};
  co_await client_->post(std::move(path), std::move(body), std::move(headers));
}

bool isInvalidGrant(const HalvexHttpException& exception) {
  // Only a 4xx answer can be a refusal: 403 with {"error": "invalid_grant"} gives true, while the
  // same body with 503, or a 400 with an HTML page, gives false. Callers sign the user out on
  // true, so doubtful cases must give false.
  if (!exception.statusValue() || *exception.statusValue() < 400 || *exception.statusValue() >= 500) return false;
  const auto body = nlohmann::json::parse(exception.body(), nullptr, false);
  return body.is_object() && body.value("error", "") == "invalid_grant";
}

}  // namespace halvex::cloud
