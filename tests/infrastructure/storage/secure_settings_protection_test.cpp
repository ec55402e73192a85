/*
 * Stores a secret through the service container, inspects the raw file, then replaces its content
 * to see how unreadable data is handled. The steps build on each other: the same file is written,
 * read back, damaged and finally found deleted.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_exception.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::storage {
namespace {

using test::runTask;

// The secrets file with the real protection of the current user.
TEST(SecureSettingsProtectionTest, SecretsAreProtectedAtRestAndForeignBytesCountAsCorrupted) {
  // Declared first, so the temporary home is still there while the services below are destroyed.
  test::TempHome home;
  ioc::ServiceCollection services;
  services.addSingletonFactory<StoragePathProvider>([] { return std::make_shared<StoragePathProviderLinux>("", "Ovrella"); });
  addSecureLocalSettings(services);
  auto locator = services.buildServiceLocator();
  auto secure = locator->get<SecureLocalSettings>();

  runTask(secure->setString("DB_KEY", "0123456789abcdef-database-key"));
  auto file = home.dataHome() / "Halvex" / "Ovrella" / "secure_local_storage.dat";
  std::ifstream in(file, std::ios::binary);
  std::string stored{std::istreambuf_iterator<char>(in), {}};
  EXPECT_FALSE(stored.empty());
  // Neither the value nor the name of the key may be readable in the file.
  EXPECT_EQ(stored.find("database-key"), std::string::npos);
  EXPECT_EQ(stored.find("DB_KEY"), std::string::npos);
  EXPECT_EQ(runTask(SecureLocalSettingsFactory::create(locator->get<StoragePathProvider>())->tryGetString("DB_KEY")),
            "0123456789abcdef-database-key");

  std::ofstream(file, std::ios::binary | std::ios::trunc) << "copied from another account";
  try {
    // The same instance notices the replaced content, so the read goes to the file and not to a
    // remembered value.
    runTask(secure->tryGetString("DB_KEY"));
    ADD_FAILURE() << "expected ReadStorageException";
  } catch (const ReadStorageException& e) {
    EXPECT_EQ(e.message(), "Failed to load encrypted data, corrupted file deleted");
    EXPECT_TRUE(e.rootCause());
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  // Once the file is deleted, reading gives no value instead of failing again.
  EXPECT_EQ(runTask(secure->tryGetString("DB_KEY")), std::nullopt);
}

}  // namespace
}  // namespace halvex::storage
