#include "shared/ioc/service_provider.h"

namespace halvex::ioc {
namespace detail {

QCoro::Task<std::shared_ptr<void>> AsyncSingletonFactory::getObjectAsync(ServiceProvider& l) {
  // A copy: GCC 12 moves a member named in co_return, which would empty the singleton.
  if (instance_) co_return std::shared_ptr<void>(instance_);
  if (inFlight_) co_return co_await inFlight_->future();
  Completer<std::shared_ptr<void>> completer;
  inFlight_ = completer;
  std::shared_ptr<void> created;
  try {
    created = co_await create_(l);
  } catch (...) {
    inFlight_.reset();  // the next fetch tries again
    completer.completeError(std::current_exception());
    throw;
  }
  instance_ = created;
  inFlight_.reset();
  completer.complete(created);
  co_return created;
}

}  // namespace detail

std::vector<std::string> ServiceCollection::registeredTypeNames() const {
  std::vector<std::string> names;
  for (auto& key : registry_->order) names.push_back(registry_->names.at(key));
  return names;
}

std::shared_ptr<ServiceProvider> ServiceCollection::buildServiceLocator() const {
  return std::make_shared<ServiceProvider>(registry_);
}

detail::Factory& ServiceProvider::lookup(std::type_index type, const std::string& name) const {
  auto it = registry_->factories.find(type);
  if (it == registry_->factories.end()) throw StateError("no factory registered for " + name);
  return *it->second;
}

namespace {
// One per worker: the main worker's locator is never shared, a worker builds its own.
thread_local std::shared_ptr<ServiceProvider> tLocator;
}  // namespace

std::shared_ptr<ServiceProvider> serviceLocator() {
  if (!tLocator) throw StateError("ServiceLocator not initialized");
  return tLocator;
}

void setServiceLocator(std::shared_ptr<ServiceProvider> locator) { tLocator = std::move(locator); }

bool hasServiceLocator() { return tLocator != nullptr; }

}  // namespace halvex::ioc
