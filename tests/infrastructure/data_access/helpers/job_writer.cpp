// Stores log-search jobs one after the other and prints the id of each one after its store has
// returned, until it is killed: job_writer
// With "end": stores one job and leaves main with the database open, held as the program's
// services hold it (released after the Qt application).
#include <cstdio>
#include <cstring>
#include <string>

#include <QCoreApplication>

#include "infrastructure/data_access/database_generation_service.h"
#include "infrastructure/data_access/log_search_job/log_search_job_dao.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/async/tasks.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace halvex;
  auto paths = std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella");
  auto secrets = storage::SecureLocalSettingsFactory::create(
      paths, {[](const storage::Bytes& b) { return b; }, [](const storage::Bytes& b) { return b; }});
  auto database = std::make_shared<data_access::AppDatabaseProvider>(
      std::make_shared<data_access::DatabaseGenerationService>(paths, secrets));
  data_access::LogSearchJobDao dao(database);
  if (argc > 1 && std::strcmp(argv[1], "end") == 0) {
    static std::shared_ptr<data_access::AppDatabaseProvider> heldPastTheApplication = database;
    std::printf("%lld\n", static_cast<long long>(blockOn(dao.create(R"({"eventId":"stored"})"))));
    std::fflush(stdout);
    return 0;
  }
  for (int i = 0;; ++i) {
    const std::string event = R"({"eventId":")" + std::to_string(i) + R"(","padding":")" + std::string(200, 'x') + "\"}";
    const auto id = blockOn(dao.create(event));
    std::printf("%lld\n", static_cast<long long>(id));
    std::fflush(stdout);
  }
}
