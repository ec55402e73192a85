/*
 * Exercises a container that creates services by type from registered factories. Factories go into
 * a ServiceCollection, and the locator built from it serves synchronous and asynchronous fetches.
 * The tests cover singleton and transient lifetimes, overlapping and failed creation, and the
 * error texts callers see. Asynchronous fetches are driven to their end by test::runTask.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/async/completer.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"

namespace halvex::ioc {
namespace {

struct LocalSettings {
  int id;
};
// Has no content, because only the identity of the instance matters in its tests.
struct Clockwork {};

TEST(ServiceProviderTest, DuplicateRegistrationFailsWhateverTheKind) {
  ServiceCollection services;
  services.addSingletonFactory<LocalSettings>([] { return std::make_shared<LocalSettings>(); });
  try {
    services.addTransientFactory<LocalSettings>([] { return std::make_shared<LocalSettings>(); });
    // Reached only when nothing was thrown; FAIL then records the failure and leaves the test.
    FAIL() << "expected a StateError";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "factory for LocalSettings already registered");
  }
  // The refused registration leaves the list as it was, with one entry.
  EXPECT_EQ(services.registeredTypeNames(), (std::vector<std::string>{"LocalSettings"}));
}

TEST(ServiceProviderTest, TransientIsNewEachTimeSingletonIsIdentical) {
  ServiceCollection services;
  int made = 0;
  services.addTransientFactory<LocalSettings>([&] { return std::make_shared<LocalSettings>(LocalSettings{++made}); });
  services.addSingletonFactoryWithDependencies<Clockwork>([](ServiceProvider&) { return std::make_shared<Clockwork>(); });
  auto locator = services.buildServiceLocator();
  // Both temporary pointers live until the comparison is done, so the second object cannot reuse
  // the first one's address and look identical.
  EXPECT_NE(locator->get<LocalSettings>(), locator->get<LocalSettings>());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(locator->get<Clockwork>(), locator->get<Clockwork>());
  // A singleton with a synchronous factory can be fetched either way and is the same instance.
  EXPECT_EQ(test::runTask(locator->getAsync<Clockwork>()), locator->get<Clockwork>());
}

TEST(ServiceProviderTest, UnregisteredTypeIsNamedInTheError) {
  ServiceCollection services;
  auto locator = services.buildServiceLocator();
  try {
    locator->get<Clockwork>();
    FAIL();
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "no factory registered for Clockwork");
  }
}

TEST(ServiceProviderTest, AsyncSingletonRefusesSyncFetchBeforeAndAfterCreation) {
  ServiceCollection services;
  services.addSingletonFactoryWithDependenciesAsync<LocalSettings>(
      [](ServiceProvider&) -> QCoro::Task<std::shared_ptr<LocalSettings>> { co_return std::make_shared<LocalSettings>(); });
  auto locator = services.buildServiceLocator();
  EXPECT_THROW(locator->get<LocalSettings>(), StateError);
  auto a = test::runTask(locator->getAsync<LocalSettings>());
  EXPECT_EQ(a, test::runTask(locator->getAsync<LocalSettings>()));
  try {
    // The instance exists by now, yet the synchronous fetch is still refused: the kind of factory
    // decides, not whether creation has finished. Callers thus get the same answer whatever the
    // timing.
    locator->get<LocalSettings>();
    FAIL();
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "factory for LocalSettings is async");
  }
}

TEST(ServiceProviderTest, OverlappingAsyncFetchesShareOneCreation) {
  ServiceCollection services;
  // Holds the first creation open, so that the second fetch arrives while it is still running.
  Completer<void> gate;
  int created = 0;
  services.addSingletonFactoryWithDependenciesAsync<LocalSettings>(
      [&](ServiceProvider&) -> QCoro::Task<std::shared_ptr<LocalSettings>> {
        ++created;
        co_await gate.future();
        co_return std::make_shared<LocalSettings>();
      });
  auto locator = services.buildServiceLocator();
  auto first = locator->getAsync<LocalSettings>();
  auto second = locator->getAsync<LocalSettings>();
  // Has to come before the tasks are run to their end, as nothing else would open the gate they
  // wait for.
  gate.complete();
  auto a = test::runTask(std::move(first));
  auto b = test::runTask(std::move(second));
  EXPECT_EQ(a, b);
  EXPECT_EQ(created, 1);
}

TEST(ServiceProviderTest, FailedSingletonCreationIsRetriedAtNextFetch) {
  ServiceCollection services;
  // Counts across both factories. The first synchronous fetch makes it 1 and throws, the second
  // makes it 2 and succeeds. The first asynchronous fetch then finds 2, raises it to 3 and throws,
  // and the last one finds 3 and succeeds.
  int attempts = 0;
  services.addSingletonFactory<LocalSettings>([&]() -> std::shared_ptr<LocalSettings> {
    if (++attempts == 1) throw std::runtime_error("disk not ready");
    return std::make_shared<LocalSettings>();
  });
  services.addSingletonFactoryWithDependenciesAsync<Clockwork>(
      [&](ServiceProvider&) -> QCoro::Task<std::shared_ptr<Clockwork>> {
        if (attempts < 3) {
          ++attempts;
          throw std::runtime_error("not yet");
        }
        co_return std::make_shared<Clockwork>();
      });
  auto locator = services.buildServiceLocator();
  EXPECT_THROW(locator->get<LocalSettings>(), std::runtime_error);
  EXPECT_NE(locator->get<LocalSettings>(), nullptr);
  EXPECT_THROW(test::runTask(locator->getAsync<Clockwork>()), std::runtime_error);
  EXPECT_NE(test::runTask(locator->getAsync<Clockwork>()), nullptr);
}

TEST(ServiceProviderTest, RegistrationAfterBuildIsVisible) {
  ServiceCollection services;
  auto locator = services.buildServiceLocator();
  // Registered only after the locator was built, so the locator must look into the live collection
  // and not into a snapshot.
  services.addSingletonFactory<Clockwork>([] { return std::make_shared<Clockwork>(); });
  EXPECT_NE(locator->get<Clockwork>(), nullptr);
}

TEST(ServiceProviderTest, GlobalLocatorFailsBeforeItIsSet) {
  // The global locator outlives a single test, so it is cleared here whatever ran before.
  setServiceLocator(nullptr);
  try {
    serviceLocator();
    FAIL();
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "ServiceLocator not initialized");
  }
}

}  // namespace
}  // namespace halvex::ioc
