/*
 * Checks a token's expiry against the ambient clock and converts the token to and from the JSON
 * text in which it is stored.
 */
#include "cloud_communication/user/token/auth0_token.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "shared/async/clock.h"
#include "shared/extensions/date_time_extension.h"

namespace halvex::cloud {

bool Auth0Token::isExpired() const { return clockNow() > expiresAt; }

std::string Auth0Token::toJson() const {
  return nlohmann::json{{"value", value}, {"expiresAt", toIso8601Utc(expiresAt)}}.dump();
}

Auth0Token Auth0Token::fromJson(const std::string& text) {
  // With exceptions switched off, unreadable text gives a discarded value, which is not an object
  // and so fails the check below like any other wrong form.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("value") || !json["value"].is_string() || !json.contains("expiresAt") ||
      !json["expiresAt"].is_string())
    throw std::runtime_error("Stored token is not in its stored form");
  auto expiresAt = parseIso8601(json["expiresAt"].get<std::string>());
  if (!expiresAt) throw std::runtime_error("Stored token has no readable expiry");
  return Auth0Token{json["value"].get<std::string>(), *expiresAt};
}

}  // namespace halvex::cloud
