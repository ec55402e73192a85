/*
 * Hands out the API object of a single device, reusing a broker grant until it expires. A request
 * first goes to the cache; on a miss or an expired entry the broker is asked for access, the
 * endpoint it names is checked against the configuration, and a client carrying the grant's own
 * credentials is built and cached. The factory is made per worker, but the map behind the cache is
 * shared by the whole process under one mutex.
 */
#include "cloud_communication/api_factory/device_api_factory.h"

#include <map>
#include <mutex>
#include <tuple>

#include <QHostAddress>
#include <QUrl>

#include "cloud_communication/api_factory/per_worker_instance.h"
#include "cloud_communication/base/http/interceptor/authorization_interceptors.h"
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "shared/async/clock.h"
#include "shared/extensions/date_time_extension.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;
// Requests equal in these three fields share one cache entry; a field that should separate entries
// has to be added both here and to `Key`.
Key keyOf(const DeviceApiRequest& r) { return {r.nfcId, r.sic, r.serialNumber}; }

// Guards every access to the map. `ApiCache` objects hold no data themselves, so all of them see
// the same entries.
std::mutex gCacheMutex;
std::map<Key, ApiCache::CachedApi>& cacheMap() {
  static std::map<Key, ApiCache::CachedApi> map;
  return map;
}

bool isLoopback(const QString& host) {
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

}  // namespace

std::optional<ApiCache::CachedApi> ApiCache::getApi(const DeviceApiRequest& key) const {
  std::lock_guard lock(gCacheMutex);
  auto it = cacheMap().find(keyOf(key));
  if (it == cacheMap().end()) return std::nullopt;
  // Returns a copy, which stays usable after the lock is released even if another thread replaces
  // or erases the entry.
  return it->second;
}

void ApiCache::setApi(const DeviceApiRequest& key, std::shared_ptr<DeviceApi> api,
                      std::optional<std::chrono::system_clock::time_point> validUntil) {
  std::lock_guard lock(gCacheMutex);
  cacheMap()[keyOf(key)] = CachedApi{validUntil, std::move(api)};
}

void ApiCache::clear(const DeviceApiRequest& key) {
  std::lock_guard lock(gCacheMutex);
  cacheMap().erase(keyOf(key));
}

void ApiCache::clearAll() {
  std::lock_guard lock(gCacheMutex);
  cacheMap().clear();
}

bool isAllowedDeviceApiEndpoint(const std::string& endpoint, const env::CloudConfiguration& configuration) {
  const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme();
  // Loopback may also use plain http, but no other scheme. When loopback is not allowed, such a
  // host falls through to the https and host list checks like any other.
  if (configuration.allowLoopbackDeviceApi && isLoopback(url.host()) && (scheme == "https" || scheme == "http"))
    return true;
  if (scheme != "https") return false;
  // Hosts must match in full, ignoring case: an entry does not cover its subdomains.
  for (const auto& host : configuration.deviceApiHosts)
    if (url.host().compare(QString::fromStdString(host), Qt::CaseInsensitive) == 0) return true;
  return false;
}

DeviceApiFactory::DeviceApiFactory(std::shared_ptr<ClientApiFactory> clients, logging::LoggerPtr logger)
    : clients_(std::move(clients)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<DeviceApiFactory>()) {}

std::shared_ptr<DeviceApiFactory> DeviceApiFactory::instance() {
  return perWorkerInstance<DeviceApiFactory>([] { return std::make_shared<DeviceApiFactory>(ClientApiFactory::instance()); });
}

// The request is taken by value because it is used again after the await, when a caller's
// temporary could be gone.
QCoro::Task<std::shared_ptr<DeviceApi>> DeviceApiFactory::getDeviceApi(DeviceApiRequest request) {
  if (auto cached = cache_.getApi(request)) {
    // The comparison is strict: a grant valid until 12:00:00 is still used at exactly 12:00:00 and
    // dropped after it.
    if (cached->validUntil && *cached->validUntil < clockNow()) {
      cache_.clear(request);
      logger_->debug("Api DeviceApi has expired");
    } else {
      logger_->debug("Using cached device API");
      co_return std::shared_ptr<DeviceApi>(cached->api);
    }
  }
  MobileBrokerApi broker(clients_->mobileBrokerClient(), clients_->configuration().brokerId);
  DeviceApiAccessDto access = co_await broker.requestDeviceApiAccess(request);
  auto validUntil = parseIso8601(access.authentication.validUntil);
  // Must fail here: an empty validity stored in the cache would mean an entry that never expires.
  if (!validUntil) throw std::runtime_error("Device API grant without a readable validity");
  // Checked before the client is built, so the granted credentials are never attached to a refused
  // endpoint. The exception carries the host alone, not the full URL.
  if (!isAllowedDeviceApiEndpoint(access.apiEndpoint, clients_->configuration()))
    throw DeviceApiEndpointNotAllowedException(QUrl(QString::fromStdString(access.apiEndpoint)).host().toStdString());
  auto client = std::make_shared<DefaultHttpClient>(
      access.apiEndpoint + "/",
      InterceptorList{std::make_shared<GenericAuthorizationInterceptor>(access.authentication.type,
                                                                        access.authentication.credentials),
                      std::make_shared<LoggingHttpInterceptor>()});
  auto api = std::make_shared<DeviceApi>(std::move(client), access.deviceId);
  // A grant that arrives already expired is still returned to this caller; it is only kept out of
  // the cache, so the next call asks the broker again.
  if (*validUntil < clockNow()) {
    logger_->info("Api {Api} has already expired and will not be cached.", {api->toString()});
  } else {
    cache_.setApi(request, api, *validUntil);
  }
  co_return api;
}

}  // namespace halvex::cloud
