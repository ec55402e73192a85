// Writes keys through LocalSettings from a process of its own, for the test that two processes
// share the settings file: settings_writer <key prefix> <count>
#include <cstdlib>
#include <string>

#include <QCoreApplication>

#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/async/tasks.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  std::string prefix = argv[1];
  int count = std::atoi(argv[2]);
  using namespace halvex::storage;
  auto paths = std::make_shared<StoragePathProviderLinux>("", "Ovrella");
  auto settings = halvex::blockOn(LocalSettingsFactory::create(paths));
  for (int i = 0; i < count; ++i)
    halvex::blockOn(settings->setString(prefix + std::to_string(i), prefix));
  return 0;
}
