#pragma once
#include <chrono>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::cloud {

// A token of the identity provider with the moment after which it counts as expired.
struct Auth0Token {
  std::string value;
  std::chrono::system_clock::time_point expiresAt;

  // Still valid at exactly expiresAt (by the ambient clock).
  bool isExpired() const;
  // {"value": ..., "expiresAt": ISO-8601 in UTC with "Z"}
  std::string toJson() const;
  // Reads the stored form (a time without zone counts as local time); std::runtime_error for any
  // other text.
  static Auth0Token fromJson(const std::string& text);
  bool operator==(const Auth0Token&) const = default;
};

// Asked for a token before each request of an authorised client.
class AccessTokenProvider {
public:
  virtual ~AccessTokenProvider() = default;
  virtual QCoro::Task<std::optional<Auth0Token>> getAccessToken() = 0;
  // A new token after the server refused `refused` although it had not expired here; none when
  // there is no other token to be had.
  virtual QCoro::Task<std::optional<Auth0Token>> renewAccessToken(std::string /*refused*/) { co_return std::nullopt; }
};

}  // namespace halvex::cloud
