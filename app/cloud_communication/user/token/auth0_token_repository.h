/*
 * Defines how the user access token, user refresh token and machine-to-machine token are stored,
 * as an interface and an implementation on the protected settings. The getters and savers pass a
 * fixed key to the shared read and save, which convert between token and text, while deletions go
 * directly to the settings. Expiry is not checked here: an expired token is returned like any
 * other, and callers must test it themselves.
 */
#pragma once
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/services/storage/secure_local_settings.h"
#include "cloud_communication/user/token/auth0_token.h"

namespace halvex::cloud {

// The three tokens in the protected settings ("user-access-token", "user-refresh-token",
// "m2m-access-token"), each in the token's stored form.
class Auth0TokenRepository {
public:
  virtual ~Auth0TokenRepository() = default;
  virtual QCoro::Task<std::optional<Auth0Token>> getUserAccessToken() = 0;
  virtual QCoro::Task<std::optional<Auth0Token>> getUserRefreshToken() = 0;
  virtual QCoro::Task<std::optional<Auth0Token>> getM2MAccessToken() = 0;
  // Saving under a key that already holds a token is how a renewed token takes the place of the
  // old one.
  virtual QCoro::Task<void> saveUserAccessToken(Auth0Token token) = 0;
  virtual QCoro::Task<void> saveUserRefreshToken(Auth0Token token) = 0;
  virtual QCoro::Task<void> saveM2MAccessToken(Auth0Token token) = 0;
  virtual QCoro::Task<void> deleteUserAccessToken() = 0;
  virtual QCoro::Task<void> deleteUserRefreshToken() = 0;
  virtual QCoro::Task<void> deleteM2MAccessToken() = 0;
};

class DefaultAuth0TokenRepository final : public Auth0TokenRepository {
public:
  explicit DefaultAuth0TokenRepository(std::shared_ptr<storage::SecureLocalSettings> settings)
      : settings_(std::move(settings)) {}
  // The worker's instance, on the protected settings of its locator.
  static std::shared_ptr<DefaultAuth0TokenRepository> instance();

  QCoro::Task<std::optional<Auth0Token>> getUserAccessToken() override { return read(kUserAccessToken); }
  QCoro::Task<std::optional<Auth0Token>> getUserRefreshToken() override { return read(kUserRefreshToken); }
  QCoro::Task<std::optional<Auth0Token>> getM2MAccessToken() override { return read(kM2mAccessToken); }
  QCoro::Task<void> saveUserAccessToken(Auth0Token token) override { return save(kUserAccessToken, std::move(token)); }
  QCoro::Task<void> saveUserRefreshToken(Auth0Token token) override { return save(kUserRefreshToken, std::move(token)); }
  QCoro::Task<void> saveM2MAccessToken(Auth0Token token) override { return save(kM2mAccessToken, std::move(token)); }
  QCoro::Task<void> deleteUserAccessToken() override { return settings_->deleteKey(kUserAccessToken); }
  QCoro::Task<void> deleteUserRefreshToken() override { return settings_->deleteKey(kUserRefreshToken); }
  QCoro::Task<void> deleteM2MAccessToken() override { return settings_->deleteKey(kM2mAccessToken); }

  // These keys name entries that outlive the program run. Changing one would leave the token
  // stored under the old key unread and out of reach of the deletions, so a signed-in user would
  // appear signed out.
  static constexpr const char* kUserAccessToken = "user-access-token";
  static constexpr const char* kUserRefreshToken = "user-refresh-token";
  static constexpr const char* kM2mAccessToken = "m2m-access-token";

private:
  // The key is taken by value because a coroutine keeps its own copy of such a parameter, which
  // stays valid across the suspension.
  QCoro::Task<std::optional<Auth0Token>> read(std::string key);
  QCoro::Task<void> save(std::string key, Auth0Token token);
  std::shared_ptr<storage::SecureLocalSettings> settings_;
};

}  // namespace halvex::cloud
