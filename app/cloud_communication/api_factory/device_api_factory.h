#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cloud_communication/api_factory/client_api_factory.h"
#include "cloud_communication/device/device_api.h"
#include "cloud_communication/mobile_broker/mobile_broker_api.h"
#include "halvex_logging/logger.h"

namespace halvex::cloud {

// One process-wide cache of per-device APIs, keyed by NFC id, SIC and serial number.
class ApiCache {
public:
  struct CachedApi {
    std::optional<std::chrono::system_clock::time_point> validUntil;  // none: never expires
    std::shared_ptr<DeviceApi> api;
  };
  std::optional<CachedApi> getApi(const DeviceApiRequest& key) const;
  void setApi(const DeviceApiRequest& key, std::shared_ptr<DeviceApi> api,
              std::optional<std::chrono::system_clock::time_point> validUntil);
  void clear(const DeviceApiRequest& key);
  static void clearAll();  // tests
};

// A per-device endpoint the program will not talk to: not https on an allowed host.
class DeviceApiEndpointNotAllowedException : public HalvexException {
public:
  explicit DeviceApiEndpointNotAllowedException(const std::string& host)
      : HalvexException("Device API endpoint not allowed: " + host) {}
};

// Only https on a host the configuration allows; loopback (any scheme) when it allows that.
bool isAllowedDeviceApiEndpoint(const std::string& endpoint, const env::CloudConfiguration& configuration);

// The per-device API of a device: a cached grant while it is valid, else a new one from the broker.
class DeviceApiFactory {
public:
  explicit DeviceApiFactory(std::shared_ptr<ClientApiFactory> clients, logging::LoggerPtr logger = nullptr);
  static std::shared_ptr<DeviceApiFactory> instance();

  QCoro::Task<std::shared_ptr<DeviceApi>> getDeviceApi(DeviceApiRequest request);
  void removeCachedDeviceApi(const DeviceApiRequest& request) { cache_.clear(request); }

private:
  std::shared_ptr<ClientApiFactory> clients_;
  ApiCache cache_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::cloud
