/*
 * Judges connectivity from the state of the local network interfaces without sending any traffic,
 * so a local network with no way to the internet also counts as connected.
 */
#include "infrastructure/internet/internet_connection_services.h"

#include <QNetworkInterface>

namespace halvex {

QCoro::Task<bool> SystemConnectivityChecker::hasConnection() {
  for (const auto& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning))
      continue;
    // One matching interface is enough, and any address counts, even a link-local one.
    if (!interface.addressEntries().isEmpty()) co_return true;
  }
  co_return false;
}

QCoro::Task<bool> InternetConnectionServicesImpl::isConnected() { co_return co_await checker_->hasConnection(); }

ioc::ServiceCollection& addInternetConnectionServices(ioc::ServiceCollection& services) {
  // Transient: each resolve builds a new object with its own checker.
  return services.addTransientFactory<InternetConnectionServices>(
      [] { return std::make_shared<InternetConnectionServicesImpl>(); });
}

}  // namespace halvex
