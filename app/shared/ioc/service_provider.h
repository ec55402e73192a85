/*
 * A service container keyed by C++ type. ServiceCollection puts one factory per type into a
 * Registry, and buildServiceLocator hands that same Registry to a ServiceProvider, which finds the
 * factory by typeid and casts the erased pointer back to the requested type. The kind of factory
 * decides the lifetime: a new object per fetch, one object made on first fetch, or one object
 * whose creation is awaited. Singletons are held by their factories, so providers built from the
 * same collection share them.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"
#include "shared/exceptions/state_error.h"
#include "shared/type_name.h"

namespace halvex::ioc {

class ServiceProvider;

namespace detail {
// One registration. Instances travel type-erased; the typed front ends cast them back.
class Factory {
public:
  virtual ~Factory() = default;
  virtual std::shared_ptr<void> getObject(ServiceProvider& locator) = 0;
  virtual QCoro::Task<std::shared_ptr<void>> getObjectAsync(ServiceProvider& locator) = 0;
};
using FactoryMap = std::map<std::type_index, std::unique_ptr<Factory>>;
// add fills the three members together under the same key. The maps sort by type_index, so the
// registration order needs its own vector.
struct Registry {
  FactoryMap factories;
  std::vector<std::type_index> order;  // insertion order
  std::map<std::type_index, std::string> names;
};
}  // namespace detail

// The registration table, filled once at start-up by every area's configureServices.
class ServiceCollection {
public:
  ServiceCollection() : registry_(std::make_shared<detail::Registry>()) {}

  template <typename T>
  ServiceCollection& addTransientFactory(std::function<std::shared_ptr<T>()> create);
  template <typename T>
  ServiceCollection& addTransientFactoryWithDependencies(std::function<std::shared_ptr<T>(ServiceProvider&)> create);
  template <typename T>
  ServiceCollection& addSingletonFactory(std::function<std::shared_ptr<T>()> create);
  template <typename T>
  ServiceCollection& addSingletonFactoryWithDependencies(std::function<std::shared_ptr<T>(ServiceProvider&)> create);
  template <typename T>
  ServiceCollection& addSingletonFactoryWithDependenciesAsync(
      std::function<QCoro::Task<std::shared_ptr<T>>(ServiceProvider&)> create);

  // Registered types in registration order, by printed name.
  std::vector<std::string> registeredTypeNames() const;
  bool contains(std::type_index type) const { return registry_->factories.count(type) > 0; }

  std::shared_ptr<ServiceProvider> buildServiceLocator() const;

private:
  template <typename T>
  ServiceCollection& add(std::unique_ptr<detail::Factory> factory);
  // Shared with the providers, not copied: a type added after buildServiceLocator can be fetched
  // from a provider that already exists.
  std::shared_ptr<detail::Registry> registry_;
};

// The service locator: creates services on demand by interface type; owns the singletons.
class ServiceProvider {
public:
  explicit ServiceProvider(std::shared_ptr<detail::Registry> registry) : registry_(std::move(registry)) {}

  template <typename T>
  std::shared_ptr<T> get() {
    // The static cast is valid because add<T> files the factory under typeid(T) and its creator
    // returned a shared_ptr<T>. The match is on the exact type: asking for a base or derived class
    // of a registered type throws StateError.
    return std::static_pointer_cast<T>(lookup(typeid(T), typeNameOf<T>()).getObject(*this));
  }
  // Whether a service of that type is registered (a part of the program may be left out of a build).
  template <typename T>
  bool isRegistered() const {
    return registry_->factories.count(typeid(T)) > 0;
  }
  // Works for all three kinds of factory. The lookup runs inside the coroutine, so an unregistered
  // type is reported through the task and not by the call itself. The creation gets this provider
  // by reference, so the provider must outlive the task.
  template <typename T>
  QCoro::Task<std::shared_ptr<T>> getAsync() {
    auto& factory = lookup(typeid(T), typeNameOf<T>());
    co_return std::static_pointer_cast<T>(co_await factory.getObjectAsync(*this));
  }

private:
  detail::Factory& lookup(std::type_index type, const std::string& name) const;
  std::shared_ptr<detail::Registry> registry_;
};

// The calling worker's locator: start-up sets the main worker's, a worker may build its own.
std::shared_ptr<ServiceProvider> serviceLocator();  // StateError "ServiceLocator not initialized"
// Replaces the locator of the calling thread only. Passing null clears it, after which
// serviceLocator throws again.
void setServiceLocator(std::shared_ptr<ServiceProvider> locator);
bool hasServiceLocator();

// ---- implementation ----
namespace detail {

// Keeps no instance: two fetches run create_ twice and give two objects, unless the creator itself
// returns a shared one.
class TransientFactory : public Factory {
public:
  explicit TransientFactory(std::function<std::shared_ptr<void>(ServiceProvider&)> create) : create_(std::move(create)) {}
  std::shared_ptr<void> getObject(ServiceProvider& l) override { return create_(l); }
  QCoro::Task<std::shared_ptr<void>> getObjectAsync(ServiceProvider& l) override { co_return create_(l); }

private:
  std::function<std::shared_ptr<void>(ServiceProvider&)> create_;
};

// Creates lazily and keeps the result as long as the factory lives. instance_ is set only after
// create_ returns, so services that need each other in a circle would recurse without end. A null
// result counts as not created, and the next fetch calls create_ again.
class SingletonFactory : public Factory {
public:
  explicit SingletonFactory(std::function<std::shared_ptr<void>(ServiceProvider&)> create) : create_(std::move(create)) {}
  std::shared_ptr<void> getObject(ServiceProvider& l) override {
    if (!instance_) instance_ = create_(l);  // a failed creation leaves it uncreated
    return instance_;
  }
  // Goes through getObject, so synchronous and asynchronous fetches give the same instance.
  QCoro::Task<std::shared_ptr<void>> getObjectAsync(ServiceProvider& l) override { co_return getObject(l); }

private:
  std::function<std::shared_ptr<void>(ServiceProvider&)> create_;
  std::shared_ptr<void> instance_;
};

// For services whose creation has to be awaited. A fetch meets one of three states: instance_ is
// set and is returned, inFlight_ is set and its outcome is awaited, or neither is set and this
// caller runs the creation. A failure leaves both empty, so a later fetch starts over.
class AsyncSingletonFactory : public Factory {
public:
  AsyncSingletonFactory(std::function<QCoro::Task<std::shared_ptr<void>>(ServiceProvider&)> create, std::string name)
      : create_(std::move(create)), name_(std::move(name)) {}
  // Throws even when instance_ already exists, so the creator of a synchronous service cannot
  // obtain this one through get.
  std::shared_ptr<void> getObject(ServiceProvider&) override {
    throw StateError("factory for " + name_ + " is async");
  }
  QCoro::Task<std::shared_ptr<void>> getObjectAsync(ServiceProvider& l) override;

private:
  std::function<QCoro::Task<std::shared_ptr<void>>(ServiceProvider&)> create_;
  std::string name_;
  std::shared_ptr<void> instance_;
  // Callers that arrive while the creation runs share it, so the service exists once.
  std::optional<Completer<std::shared_ptr<void>>> inFlight_;
};

}  // namespace detail

namespace detail {
// Tasks of shared_ptr<T> and of shared_ptr<void> are unrelated types, so the result is awaited and
// converted here. The converted pointer keeps the original deleter, and the task is taken by value
// so that it lives in this coroutine while it runs.
template <typename T>
QCoro::Task<std::shared_ptr<void>> eraseType(QCoro::Task<std::shared_ptr<T>> task) {
  co_return co_await std::move(task);
}
}  // namespace detail

template <typename T>
ServiceCollection& ServiceCollection::add(std::unique_ptr<detail::Factory> factory) {
  std::type_index key(typeid(T));
  // Checked before anything is changed, so a refused registration leaves the table as it was. A
  // type has one factory of whatever kind: adding it as transient and then as singleton throws.
  if (registry_->factories.count(key)) throw StateError("factory for " + typeNameOf<T>() + " already registered");
  registry_->factories.emplace(key, std::move(factory));
  registry_->order.push_back(key);
  registry_->names.emplace(key, typeNameOf<T>());
  return *this;
}

template <typename T>
ServiceCollection& ServiceCollection::addTransientFactory(std::function<std::shared_ptr<T>()> create) {
  // The lambda drops the unused locator and erases the type, so one factory class serves creators
  // with and without dependencies.
  return add<T>(std::make_unique<detail::TransientFactory>([create](ServiceProvider&) -> std::shared_ptr<void> { return create(); }));
}
template <typename T>
ServiceCollection& ServiceCollection::addTransientFactoryWithDependencies(
    std::function<std::shared_ptr<T>(ServiceProvider&)> create) {
  return add<T>(std::make_unique<detail::TransientFactory>([create](ServiceProvider& l) -> std::shared_ptr<void> { return create(l); }));
}
template <typename T>
ServiceCollection& ServiceCollection::addSingletonFactory(std::function<std::shared_ptr<T>()> create) {
  return add<T>(std::make_unique<detail::SingletonFactory>([create](ServiceProvider&) -> std::shared_ptr<void> { return create(); }));
}
template <typename T>
ServiceCollection& ServiceCollection::addSingletonFactoryWithDependencies(
    std::function<std::shared_ptr<T>(ServiceProvider&)> create) {
  return add<T>(std::make_unique<detail::SingletonFactory>([create](ServiceProvider& l) -> std::shared_ptr<void> { return create(l); }));
}
template <typename T>
ServiceCollection& ServiceCollection::addSingletonFactoryWithDependenciesAsync(
    std::function<QCoro::Task<std::shared_ptr<T>>(ServiceProvider&)> create) {
  // The factory does not know T, so the printed name is passed along for its error message.
  return add<T>(std::make_unique<detail::AsyncSingletonFactory>(
      [create](ServiceProvider& l) { return detail::eraseType<T>(create(l)); },
      typeNameOf<T>()));
}

}  // namespace halvex::ioc
