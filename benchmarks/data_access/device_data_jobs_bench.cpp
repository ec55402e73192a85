// Storing and loading 500 device-data jobs in the encrypted database: what a background pass
// reads when the outbox is full (500 is the size cap of a queue). Each job is stored in its own
// transaction, as the program stores them after each read; loading reads all of them back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "application/device_data/device_data_request.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/sql_database.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/async/tasks.h"

namespace {

using namespace halvex;
using namespace halvex::data_access;

// Both benchmarks store this many, and the load benchmark also compares its result with it, so a
// changed size needs no second edit.
constexpr int kJobs = 500;

class SilentLogger final : public logging::Logger {
public:
  const std::string& name() const override { return name_; }
  void log(logging::LogLevel, const std::string&, std::vector<std::string>, std::optional<logging::CatchContext>) const override {}

private:
  std::string name_ = "bench";
};

// A device with 40 cloud data points, read over NFC.
device_data::DeviceDataRequest request() {
  // Each value is keyed by its whole property, not by name, and the numbers run from 0 to 273 (39
  // * 7).
  PropertyToValueMap values;
  for (int i = 0; i < 40; ++i) {
    DeviceProperty p{.name = "value" + std::to_string(i)};
    p.cloudUploadType = BaseType::int_;
    p.devicePropertyId = {p.name, "cloud.value" + std::to_string(i)};
    values.set(p, NumberPropertyValue{static_cast<double>(i * 7)});
  }
  // The profile's own property list stays empty; the 40 data points reach the request through the
  // values map alone.
  auto profile = std::make_shared<DeviceProfile>("P", std::vector<DeviceProperty>{}, false, std::vector<BrokeredSlave>{},
                                                 DeviceProfileOrigin::assets, DataProfile{"bench", "1"});
  auto metadata = std::make_shared<DeviceMetadata>("Bench", SerialNumber::fromString("12345-67890-123-456"), true,
                                                   DeviceProfileOrigin::assets, std::nullopt, std::nullopt,
                                                   "04A1B2C3D4E5F6", "SIC-7");
  const DeviceConfiguration configuration(metadata, profile, PhysicalChannel::nfc, values);
  auto outcome = device_data::DeviceDataRequestFactory().createMainDeviceSamplesRequest(configuration);
  // std::get throws if the factory returned another outcome than a request, so a refused
  // configuration cannot be stored unnoticed.
  return std::get<device_data::DeviceDataRequest>(std::move(outcome));
}

struct Outbox {
  Outbox() {
    // A writable array, because mkdtemp replaces the six X in place.
    char folder[] = "/tmp/halvex-bench-XXXXXX";
    home = ::mkdtemp(folder);
    // The folders are redirected before the path provider and the database are created below, so
    // that they work in the temporary home; the last argument 1 replaces values already set.
    for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}})
      ::setenv(name, (home / sub).c_str(), 1);
    auto paths = std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella Bench");
    // The key file's own protection is not what is measured here.
    auto secrets = storage::SecureLocalSettingsFactory::create(
        paths, {[](const storage::Bytes& b) { return b; }, [](const storage::Bytes& b) { return b; }});
    database = std::make_shared<AppDatabaseProvider>(std::make_shared<DatabaseGenerationService>(paths, secrets));
    auto logger = std::make_shared<SilentLogger>();
    repository = std::make_shared<DeviceDataJobRepositoryImpl>(std::make_shared<DeviceSampleRequestDao>(database, logger),
                                                               logger);
  }
  ~Outbox() {
    // Closed first, so that the folder is not removed under an open database.
    database->close();
    std::filesystem::remove_all(home);
  }
  void clear() {
    // Empties the table but keeps the database open; the 0 is there because run<int> must return
    // something.
    blockOn(database->instance()->run<int>([](SqlDatabase& db) {
      db.execute("DELETE FROM cloud_job");
      return 0;
    }));
  }
  void store(int count, const device_data::DeviceDataRequest& r) {
    // blockOn waits for each store before the next begins, so the transactions follow one another.
    for (int i = 0; i < count; ++i) blockOn(repository->store(r, device_data::CloudUserIdentity{"user-1", "u@example.com"}));
  }

  std::filesystem::path home;
  std::shared_ptr<AppDatabaseProvider> database;
  std::shared_ptr<DeviceDataJobRepositoryImpl> repository;
};

Outbox& outbox() {
  // Built on the first call and shared by both benchmarks, so rows left by one are seen by the
  // other until clear() runs.
  static Outbox instance;
  return instance;
}

void BM_Store500DeviceDataJobs(benchmark::State& state) {
  const auto r = request();
  for (auto _ : state) {
    // Clearing is untimed, and so is building the outbox, which the first clear() call triggers.
    // Every iteration then starts on an empty table.
    state.PauseTiming();
    outbox().clear();
    state.ResumeTiming();
    outbox().store(kJobs, r);
  }
  // Total jobs divided by elapsed time: 5 iterations store 2500 jobs, so 2 s would show 1250
  // jobs/s.
  state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(kJobs) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Store500DeviceDataJobs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Load500DeviceDataJobs(benchmark::State& state) {
  // The store benchmark leaves its last 500 rows behind; without this the load could find 1000 and
  // fail the check below.
  outbox().clear();
  outbox().store(kJobs, request());
  size_t loaded = 0;
  for (auto _ : state) {
    const auto jobs = blockOn(outbox().repository->loadUnsent(device_data::CloudUserIdentity{"user-1", "u@example.com"}));
    loaded = jobs.requests.size();
  }
  // Checks the last iteration's count, so a fast but incomplete load is reported as an error
  // instead of a time.
  if (loaded != kJobs) state.SkipWithError("not every stored job was loaded back");
  state.counters["jobs"] = static_cast<double>(loaded);
}
BENCHMARK(BM_Load500DeviceDataJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
