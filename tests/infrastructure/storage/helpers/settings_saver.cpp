// Saves one settings key over and over until killed, for the test that a kill during a save loses
// nothing: settings_saver <clear|secure> <first number>. After each completed save it prints the
// number it saved, so the test knows what was committed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>

#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/async/tasks.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const bool secure = std::string(argv[1]) == "secure";
  long number = std::atol(argv[2]);
  using namespace halvex::storage;
  auto paths = std::make_shared<StoragePathProviderLinux>("", "Ovrella");
  // Large values make the write the longest step, so most kills land inside one.
  const std::string padding(64 * 1024, 'p');
  std::shared_ptr<LocalSettings> local;
  std::shared_ptr<SecureLocalSettings> secrets;
  if (secure)
    secrets = SecureLocalSettingsFactory::create(paths);
  else
    local = halvex::blockOn(LocalSettingsFactory::create(paths));
  for (;; ++number) {
    std::string value = std::to_string(number) + ":" + padding;
    if (secure)
      halvex::blockOn(secrets->setString("counter", value));
    else
      halvex::blockOn(local->setString("counter", value));
    std::printf("%ld\n", number);
    std::fflush(stdout);
  }
}
