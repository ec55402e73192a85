/*
 * Runs the program's cloud services in a test against a fake cloud. The constructor points the
 * cloud configuration at the fake, registers the services, installs the service locator and starts
 * recording remote logouts; the destructor takes this down again. Tests derive from the fixture,
 * sign in with its prepared user and reach the services through small accessors. The locator and
 * the API cache are global to the process, so the fixture resets both.
 */
#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/env/cloud_configuration.h"
#include "application/repositories/app_configuration_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "cloud_communication/api_factory/device_api_factory.h"
#include "cloud_communication/device/cloud_device_repositories.h"
#include "cloud_communication/group/group_repository.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "infrastructure/data_access/log_search_job/log_search_job_repository_impl.h"
#include "infrastructure/database/database_initialization_service.h"
#include "shared/platform_information/app_version_provider.h"
#include "shared/platform_information/platform_information_provider.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "infrastructure/storage/local_settings.h"
#include "cloud_communication/base/remote_logout_listener_impl.h"
#include "cloud_communication/user/registration/registration_service_impl.h"
#include "cloud_communication/user/repository/halvex_cloud_user_repository.h"
#include "cloud_communication/user/service/authentication_service_impl.h"
#include "fake_cloud/fake_cloud.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::test {

// Hands out a default-constructed configuration, so the tests depend on the defaults of
// AppConfiguration allowing the cloud.
class CloudAllowedConfiguration final : public app_configuration::AppConfigurationRepository {
public:
  const app_configuration::AppConfiguration& get() override { return configuration_; }

private:
  app_configuration::AppConfiguration configuration_;
};

// The users table kept in memory: the cloud tests need no database.
class InMemoryUserDao final : public database::UserDao {
public:
  QCoro::Task<void> storeUser(std::string id, std::string email) override {
    // emplace keeps the first entry for an id: storing user-1 again with another email leaves the
    // old email in place.
    users_.emplace(std::move(id), std::move(email));
    co_return;
  }
  const std::map<std::string, std::string>& users() const { return users_; }

private:
  std::map<std::string, std::string> users_;
};

// The cloud area on the fake cloud: real protected settings in a temporary home, the real
// remote-logout listener, the users table stand-in, and the program pointed at the fake.
class CloudFixture : public ::testing::Test {
protected:
  CloudFixture() : CloudFixture([](ioc::ServiceCollection&) {}) {}
  // `more` adds the registrations a test needs beyond the cloud area.
  explicit CloudFixture(const std::function<void(ioc::ServiceCollection&)>& more)
      : configuration_(configurationFor(cloud)) {
    cloud.addUser(user);
    // The cache is reached through a static call and not through the locator, so entries of an
    // earlier test in the same process could otherwise show up in this one.
    cloud::ApiCache::clearAll();
    ioc::ServiceCollection services;
    services.addSingletonFactory<storage::StoragePathProvider>(
        [] { return std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"); });
    storage::addSecureLocalSettings(services);
    // The log search as the program has it: events queued in a real database in the temporary home.
    cloud::addLogSearchEventsService(services);
    cloud::addLogSearchJobService(services);
    data_access::addLogSearchJobRepository(services);
    addAppDatabaseProvider(services);
    platform_information::addAppVersionProvider(services);
    addPlatformInformationService(services);
    cloud::addRemoteLogoutListener(services);
    services.addSingletonFactory<database::UserDao>([] { return std::make_shared<InMemoryUserDao>(); });
    cloud::addHalvexCloudUserRepository(services);
    cloud::addAuthenticationService(services);
    cloud::addRegistrationService(services);
    cloud::addCloudDeviceRepository(services);
    cloud::addCloudClientRepository(services);
    cloud::addHalvexCloudGroupRepository(services);
    // What the cloud guard asks: the real settings, the build's flags, a configuration that allows the cloud.
    storage::addLocalSettingsAsync(services);
    settings::addSettingsRepository(services);
    settings::addGeneralSettingsServices(services);
    feature_flags::addFeatureFlagRepository(services);
    services.addSingletonFactory<app_configuration::AppConfigurationRepository>(
        [] { return std::make_shared<CloudAllowedConfiguration>(); });
    more(services);
    // `more` has just run, so its registrations are part of this locator. It must be installed
    // before the next statement, which already resolves the logout listener through it.
    ioc::setServiceLocator(services.buildServiceLocator());
    causes_ = ioc::serviceLocator()->get<cloud::RemoteLogoutListener>()->onRemoteLogoutStream().listen(
        [this](const cloud::RemoteLogoutCause& cause) { remoteLogouts.push_back(cause); });
  }
  // The order matters. The subscription ends first, because its callback writes to a member of
  // this fixture. The database is closed while the locator can still supply its provider and while
  // `home` still exists, as members are destroyed after this body.
  ~CloudFixture() override {
    causes_.cancel();
    ioc::serviceLocator()->get<data_access::AppDatabaseProvider>()->close();
    cloud::ApiCache::clearAll();
    ioc::setServiceLocator(nullptr);
  }

  // Static, because the initializer list calls it before the fixture is fully built; it works on
  // nothing but the fake passed in.
  static env::CloudConfiguration configurationFor(const fake_cloud::FakeCloud& fake) {
    return env::CloudConfiguration::fromJson(fake.clientConfiguration(), env::CloudConfiguration::fromBuildSettings());
  }

  std::shared_ptr<cloud::AuthenticationService> authentication() {
    return ioc::serviceLocator()->get<cloud::AuthenticationService>();
  }
  std::shared_ptr<cloud::DefaultAuth0TokenRepository> tokens() { return cloud::DefaultAuth0TokenRepository::instance(); }
  std::shared_ptr<storage::SecureLocalSettings> secureSettings() {
    return ioc::serviceLocator()->get<storage::SecureLocalSettings>();
  }
  // Reads the raw bytes, so a test can look at what really is on disk. A missing file gives an
  // empty string: the iterator of a stream that failed to open equals the end iterator at once.
  std::string secretsFileBytes() const {
    std::ifstream in(home.dataHome() / "Halvex" / "Ovrella" / "secure_local_storage.dat", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
  // A failed ASSERT returns from signIn and not from the calling test, which goes on unless it
  // checks for a fatal failure itself.
  void signIn() {
    auto result = runTask(authentication()->authenticate(user.email, user.password));
    ASSERT_TRUE(result.isSuccess()) << result.toString();
  }

  TempHome home;
  fake_cloud::FakeCloud cloud;
  fake_cloud::FakeUser user{"user-1", "erika@example.com", "Secret123!", "Erika", "Muster", "de_CH", true,
                            std::vector<std::string>{"DEVICE_SUPPORT", "METERING_COMMISSIONER"}};
  std::vector<cloud::RemoteLogoutCause> remoteLogouts;

private:
  // Must stay below `cloud`: members are initialised in declaration order, and this one is built
  // from the fake's client configuration.
  env::ScopedCloudConfiguration configuration_;
  Subscription causes_;
};

}  // namespace halvex::test
