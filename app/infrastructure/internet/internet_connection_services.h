#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/services/internet/internet_connection_services.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// The platform's answer to "is there a network connection?"; replaceable so tests run offline.
class ConnectivityChecker {
public:
  virtual ~ConnectivityChecker() = default;
  virtual QCoro::Task<bool> hasConnection() = 0;
};

// Asks the operating system: a network interface other than loopback that is up, running and
// has an address.
class SystemConnectivityChecker final : public ConnectivityChecker {
public:
  QCoro::Task<bool> hasConnection() override;
};

class InternetConnectionServicesImpl final : public InternetConnectionServices {
public:
  explicit InternetConnectionServicesImpl(std::shared_ptr<ConnectivityChecker> checker =
                                              std::make_shared<SystemConnectivityChecker>())
      : checker_(std::move(checker)) {}
  QCoro::Task<bool> isConnected() override;

private:
  std::shared_ptr<ConnectivityChecker> checker_;
};

ioc::ServiceCollection& addInternetConnectionServices(ioc::ServiceCollection& services);

}  // namespace halvex
