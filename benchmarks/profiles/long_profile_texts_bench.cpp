// Reading profile texts of many entries: a YAML mapping of n keys and a device profile format of n
// parameters. Both must grow in proportion to n (the reported complexity is O(N)); before, each
// entry searched those read so far, and 100k keys took 33 s, 200k parameters 43 s.
// Target: 100k YAML keys and 200k format parameters each under 1 s in a release build.
#include <benchmark/benchmark.h>

#include <string>

#include "domain/profiles/device_profile/datapoint_format.h"
#include "domain/profiles/ui_profile/plain_document.h"

namespace {

using namespace halvex;

void BM_YamlMappingOfManyKeys(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  size_t keys = 0;
  for (auto _ : state) keys = parseYamlMapping(text).size();
  if (keys != static_cast<size_t>(state.range(0))) state.SkipWithError("keys lost");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_YamlMappingOfManyKeys)->RangeMultiplier(4)->Range(1 << 12, 100'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DatapointFormatOfManyParameters(benchmark::State& state) {
  std::string text = "application/vnd.halvex.fixpt";
  for (int64_t i = 0; i < state.range(0); ++i) text += ";p" + std::to_string(i) + "=" + std::to_string(i);
  size_t parameters = 0;
  for (auto _ : state) parameters = DatapointFormat::parseDatapointFormat(text)->parameters.size();
  if (parameters != static_cast<size_t>(state.range(0))) state.SkipWithError("parameters lost");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DatapointFormatOfManyParameters)->RangeMultiplier(4)->Range(1 << 12, 200'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
