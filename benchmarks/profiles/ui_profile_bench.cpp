// Reading, validating and building the largest delivered UI profile: the work the program does
// for an external profile before it accepts it and then whenever the device view shows a device.
// Target: under 50 ms per round in a release build. The syntax checker is loaded once (it is a
// shared service); loading it is measured on its own.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "application/javascript/jshint_javascript_validator.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/profiles/ui_profile/repository_compatible_profiles.h"
#include "application/profiles/ui_profile/yaml_parser.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"
#include "domain/profiles/validation/ui_profile_validator.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "shared/async/tasks.h"

namespace {

using namespace halvex;

class SilentLogger final : public logging::Logger {
public:
  const std::string& name() const override { return name_; }
  void log(logging::LogLevel, const std::string&, std::vector<std::string>, std::optional<logging::CatchContext>) const override {}

private:
  std::string name_ = "bench";
};

QCoro::Task<bool> off() { co_return false; }
QCoro::Task<std::filesystem::path> noFolder() { co_return std::filesystem::path(); }
QCoro::Task<std::string> deliveredJsHint() {
  // The loader lives in this coroutine's frame, and co_await keeps it there until the text has
  // arrived; returning the inner task directly would destroy the loader too early.
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

// Loaded once; later inits keep it, as one external-profile check shares one loaded checker.
class LoadedOnce final : public JavaScriptValidator {
public:
  QCoro::Task<void> init() override {
    // The flag is set after the inner init has finished, so an init that throws leaves it false
    // and the next call tries again.
    if (!loaded_) co_await inner_.init();
    loaded_ = true;
  }
  std::vector<std::string> getSyntaxErrorMessages(const std::string& rule, const std::vector<std::string>& names) override {
    return inner_.getSyntaxErrorMessages(rule, names);
  }

private:
  JsHintJavaScriptValidator inner_{&deliveredJsHint};
  bool loaded_ = false;
};

std::string largestProfileName() {
  std::string best;
  std::uintmax_t size = 0;
  for (const auto& entry : std::filesystem::directory_iterator(assetsDirectory() / "profiles" / "ui_profiles")) {
    // The extension is tested first, so sizes are asked of .yaml entries alone. With sizes 10, 30
    // and 30 the first 30 met wins, since an equal size is skipped; without a non-empty .yaml file
    // the name stays empty.
    if (entry.path().extension() != ".yaml" || entry.file_size() <= size) continue;
    size = entry.file_size();
    // The stem drops ".yaml"; readValidateBuild adds it again, and the same name also loads the
    // device profile.
    best = entry.path().stem().string();
  }
  return best;
}

DeviceConfiguration configurationOf(const DeviceProfilePtr& profile) {
  // Every property of the profile gets a value of the kind its type calls for, with 42 for
  // whatever is neither text nor serial number, so none is left unset when the model is built.
  PropertyToValueMap values;
  for (const auto& p : profile->properties()) {
    if (p.type == PropertyType::string) values.set(p, StringPropertyValue{"Text"});
    else if (p.type == PropertyType::serial) values.set(p, SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")});
    else values.set(p, NumberPropertyValue{42});
  }
  auto metadata = std::make_shared<DeviceMetadata>("Bench", SerialNumber::fromString("01234-05678-123-045"), true,
                                                   DeviceProfileOrigin::assets);
  return DeviceConfiguration(metadata, profile, PhysicalChannel::servicePlug, values);
}

// The name and the shared pointers are taken by value and so live in the coroutine frame across
// each co_await. The checker is a reference and must outlive the task, which holds because the
// caller blocks until it is done.
QCoro::Task<size_t> readValidateBuild(std::string name, DeviceProfilePtr deviceProfile, JavaScriptValidator& javaScript,
                                      std::shared_ptr<CompatibleProfiles> compatible,
                                      std::shared_ptr<const units::LocalizedNumberRounder> rounder,
                                      logging::LoggerPtr logger) {
  auto assets = std::make_shared<files::RootBundleAssetLoader>();
  YamlParser parser(assets);
  const auto dto = co_await parser.read(std::string(kUiProfilesAssetFolder) + "/" + name + ".yaml", "");
  // Checks the text as read, before it is converted; the violations are kept and judged together
  // with those of the converted profile, so both checks run in every round.
  const auto dtoViolations = co_await UiProfileDtoValidator(dto, *deviceProfile, javaScript).validate();
  const auto profile = UiProfileAdapter::toUiProfile(dto, *deviceProfile);
  auto validation = ProfileValidator::validateUiProfile(profile, *deviceProfile, javaScript, std::move(compatible));
  const auto violations = co_await std::move(validation);
  // A violation ends the round here, so the time of a profile that was rejected is never taken for
  // that of a full build.
  if (!dtoViolations.empty() || !violations.empty()) throw std::runtime_error("delivered profile not valid");
  // The executor is new in every round, so nothing it has cached carries over and later rounds do
  // the same work as the first.
  BuildProfileUiModelUseCase::Input input{
      std::make_shared<CachedJavaScriptExecutor>(std::make_unique<JavaScriptExecutor>(JavaScriptLimits{}, logger)),
      configurationOf(deviceProfile), profile, true,
      units::UnitSettings{{units::UnitCategory::airFlow, units::Unit::litersPerSecond}}};
  const auto model = BuildProfileUiModelUseCase(input, rounder).execute();
  // Returning the count makes the result visible to the benchmark, which shows it as a counter.
  co_return model.displayParameters.size();
}

void BM_ReadValidateBuildLargestDeliveredUiProfile(benchmark::State& state) {
  const std::string name = largestProfileName();
  auto models = std::make_shared<PartialModelRepositoryImpl>(std::make_shared<files::RootBundleAssetLoader>(),
                                                             std::make_shared<files::FileAssetLoader>(), &noFolder);
  auto deviceProfiles = std::make_shared<DeviceProfileRepositoryImpl>(&off, models);
  // Loaded before the loop, so the time covers the UI profile and not its device profile. It
  // relies on both profiles having the same name.
  const auto deviceProfile = blockOn(deviceProfiles->loadInternalProfile(name));
  // The Trivex check of the actuator's profile loads its compatible delivered profile each round.
  auto compatible = std::make_shared<RepositoryCompatibleProfiles>(deviceProfiles, UiProfileRepositoryImpl::deliveredOnly());
  LoadedOnce javaScript;
  // Loads the checker before timing starts; any later init() on this object returns without
  // loading again.
  blockOn(javaScript.init());
  logging::LoggerPtr logger = std::make_shared<SilentLogger>();
  // A fixed locale keeps number formatting the same whatever the machine is set to.
  auto rounder = std::make_shared<const units::LocalizedNumberRounder>([] { return std::string("de-DE"); }, logger);
  size_t parameters = 0;
  // The shared pointers are copied into each call, so the one that readValidateBuild moves on to
  // the validator is still there for the next round.
  for (auto _ : state) parameters = blockOn(readValidateBuild(name, deviceProfile, javaScript, compatible, rounder, logger));
  // The profile is picked by file size, so the label tells which one was measured; results with
  // different labels are not comparable.
  state.SetLabel(name);
  state.counters["parameters"] = static_cast<double>(parameters);
}
BENCHMARK(BM_ReadValidateBuildLargestDeliveredUiProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSyntaxChecker(benchmark::State& state) {
  for (auto _ : state) {
    // A new checker per iteration, unlike LoadedOnce, so fetching the script and initialising are
    // paid in full each time; the checker's destruction falls within the timed loop too.
    JsHintJavaScriptValidator javaScript(&deliveredJsHint);
    blockOn(javaScript.init());
  }
}
BENCHMARK(BM_LoadSyntaxChecker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
