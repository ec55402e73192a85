// Reading a production file of n rows of one delivered device type, with its mapped columns
// checked against the delivered profiles. The profiles are read once per file, so the time grows
// in proportion to n (the reported complexity is O(N)); before, every row read and parsed the
// device profile again, and 40k rows took 21 s.
// Target: 40k rows under 2 s in a release build.
#include <benchmark/benchmark.h>

#include "application/manufacturing_tool/production_file_parser.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/async/tasks.h"

namespace {

using namespace halvex;

QCoro::Task<bool> off() { co_return false; }
QCoro::Task<std::filesystem::path> noFolder() { co_return std::filesystem::path(); }

void BM_ProductionFileOfManyRows(benchmark::State& state) {
  auto models = std::make_shared<PartialModelRepositoryImpl>(std::make_shared<files::RootBundleAssetLoader>(),
                                                             std::make_shared<files::FileAssetLoader>(), &noFolder);
  auto checker = std::make_shared<manufacturing::ProfileRowChecker>(
      std::make_shared<DeviceProfileRepositoryImpl>(&off, models), UiProfileRepositoryImpl::deliveredOnly(),
      std::make_shared<JavaScriptExecutor>());
  manufacturing::ProductionFileParser parser(checker);
  std::string text = "ID\tCOMMENT\tHALVEXSTRING\tSetPoint\tAirflowMax\n";
  for (int64_t i = 0; i < state.range(0); ++i) text += std::to_string(i) + "\tbox\tVAV-24\t40\t900\n";
  size_t entries = 0;
  for (auto _ : state) {
    auto result = blockOn(parser.parseProductionFile("p.txt", text));
    entries = result.productionFile ? result.productionFile->entries().size() : 0;
  }
  if (entries != static_cast<size_t>(state.range(0))) state.SkipWithError("rows lost");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProductionFileOfManyRows)->RangeMultiplier(4)->Range(1 << 10, 40'000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Complexity();

}  // namespace
