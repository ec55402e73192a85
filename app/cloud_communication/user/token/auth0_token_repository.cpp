/*
 * Reads and writes tokens in the protected settings as JSON text, one entry per key.
 */
#include "cloud_communication/user/token/auth0_token_repository.h"

#include "cloud_communication/api_factory/per_worker_instance.h"

namespace halvex::cloud {

std::shared_ptr<DefaultAuth0TokenRepository> DefaultAuth0TokenRepository::instance() {
  return perWorkerInstance<DefaultAuth0TokenRepository>([] {
    return std::make_shared<DefaultAuth0TokenRepository>(ioc::serviceLocator()->get<storage::SecureLocalSettings>());
  });
}

QCoro::Task<std::optional<Auth0Token>> DefaultAuth0TokenRepository::read(std::string key) {
  std::optional<std::string> stored = co_await settings_->tryGetString(key);
  // A missing entry means no token, whereas an entry that cannot be read makes fromJson throw, so
  // callers can tell the two apart.
  if (!stored) co_return std::nullopt;
  std::optional<Auth0Token> token = Auth0Token::fromJson(*stored);
  co_return token;
}

QCoro::Task<void> DefaultAuth0TokenRepository::save(std::string key, Auth0Token token) {
  std::string text = token.toJson();
  co_await settings_->setString(std::move(key), std::move(text));
}

}  // namespace halvex::cloud
