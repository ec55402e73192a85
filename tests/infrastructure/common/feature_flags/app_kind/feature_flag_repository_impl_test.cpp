/*
 * Checks how feature flags get their values: from a table chosen by build kind, from environment
 * variables that can switch two of them off, and from maps published on a stream. The environment
 * belongs to the whole process, so tests that depend on it first clear both variables and put the
 * old values back when they end. Registration is checked through the log lines it writes and the
 * instance the service locator then hands out.
 */
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "infrastructure/common/feature_flags/app_kind/feature_flag_tables.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/actions/action_logger.h"

namespace halvex::feature_flags {
namespace {
using env::AppKind;

// Sets or clears an environment variable for the life of the object.
class ScopedVariable {
public:
  // The old value is copied into a string before the change, because the pointer from getenv may
  // not survive setenv or unsetenv. Objects for the same variable can be nested: they end in
  // reverse order, so each puts back what it found.
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    set(value);
  }
  ~ScopedVariable() { set(saved_); }
  // No value removes the variable, while an empty string leaves it set but empty; the cases below
  // tell the two apart.
  void set(const std::optional<std::string>& value) {
    if (value) setenv(name_, value->c_str(), 1);
    else unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name has to outlive the object, as a constant does.
  const char* name_;
  std::optional<std::string> saved_;
};

// Keeps the expected values independent of the environment the tests are started in.
struct Cleared {
  ScopedVariable lifecycle{kLifecycleEnabledVariable, std::nullopt};
  ScopedVariable cloud{kCloudEnabledVariable, std::nullopt};
};

TEST(FeatureFlagRepositoryTest, TablesByBuildKindInTableOrder) {
  Cleared cleared;
  using N = FeatureFlagName;
  const std::vector<N> order = {N::lifecycleListenersEnabled, N::cloudCommunicationEnabled, N::feedEnabled,
                                N::logSearchJobSchedulingEnabled, N::reportJobSchedulingEnabled,
                                N::deviceDataJobSchedulingEnabled, N::debugSettingFileLoggingOptOut,
                                N::errorScreenOnAnyUncaughtObject};
  struct Case {
    AppKind kind;
    std::vector<bool> enabled;  // in `order`
  };
  // Preview differs from release only in debugSettingFileLoggingOptOut; dev has all eight flags
  // on.
  for (const auto& c : {Case{AppKind::release, {true, true, false, true, true, true, false, false}},
                        Case{AppKind::preview, {true, true, false, true, true, true, true, false}},
                        Case{AppKind::dev, {true, true, true, true, true, true, true, true}}}) {
    FeatureFlagRepositoryImpl repository(featureFlagTable(c.kind));
    auto all = repository.getAllFeatureFlags();
    ASSERT_EQ(all.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(all[i]->name(), order[i]) << env::appKindName(c.kind) << " " << toString(order[i]);
      EXPECT_EQ(all[i]->isEnabled(), c.enabled[i]) << env::appKindName(c.kind) << " " << toString(order[i]);
      EXPECT_EQ(repository.getFeatureFlag(order[i]), all[i]);
    }
  }
}

TEST(FeatureFlagRepositoryTest, VariablesSwitchAFlagOffOnlyWithExactlyFalseAndAreReadAtEveryUse) {
  for (auto [variable, name] : {std::pair{kCloudEnabledVariable, FeatureFlagName::cloudCommunicationEnabled},
                                std::pair{kLifecycleEnabledVariable, FeatureFlagName::lifecycleListenersEnabled}}) {
    Cleared cleared;
    FeatureFlagRepositoryImpl repository(featureFlagTable(AppKind::release));
    // The flag is fetched once, before the variable changes, so a value remembered at creation
    // would fail the cases below.
    auto flag = repository.getFeatureFlag(name);
    ScopedVariable value(variable, std::nullopt);
    struct Case {
      std::optional<std::string> value;
      bool enabled;
    };
    // "false" comes twice with other values between, so the flag has to go off, come back on and
    // go off again. Another case, a trailing space or "0" leaves it on.
    for (const auto& c : {Case{std::nullopt, true}, Case{"", true}, Case{"TRUE", true}, Case{"yes", true},
                          Case{"true", true}, Case{"false", false}, Case{"FALSE", true}, Case{"false ", true},
                          Case{"0", true}, Case{"false", false}}) {
      value.set(c.value);
      EXPECT_EQ(flag->isEnabled(), c.enabled) << variable << "=" << c.value.value_or("<unset>");
      EXPECT_EQ(repository.isEnabled(name), c.enabled);
    }
  }
}

TEST(FeatureFlagRepositoryTest, RegistrationLogsTheKindAndEveryFlagAndRegistersThatInstance) {
  Cleared cleared;
  ScopedVariable cloudOff(kCloudEnabledVariable, "false");
  ioc::ServiceCollection services;
  logging::ActionLogger::failAll();
  logging::ActionLogger::started(logging::LoggedAction::appInitialization, "Flags");
  auto repository = addFeatureFlagRepository(services, AppKind::release);
  auto events = logging::ActionLogger::completed(logging::LoggedAction::appInitialization, "Flags");

  std::vector<std::string> lines;
  // The first and last events are left out because they are not the repository's own lines.
  // Writing the bound as i + 1 < size also keeps an empty list from wrapping around below zero.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].loggerName, "FeatureFlagRepositoryImpl");
    lines.push_back(events[i].messageTemplate->render());
  }
  // The release table has cloudCommunicationEnabled on, but the variable is "false" here, so the
  // log has to show the value in force and not the one in the table.
  EXPECT_EQ(lines, (std::vector<std::string>{"Using release environment for feature flags",
                                             "FeatureFlagName.lifecycleListenersEnabled: true",
                                             "FeatureFlagName.cloudCommunicationEnabled: false",
                                             "FeatureFlagName.feedEnabled: false",
                                             "FeatureFlagName.logSearchJobSchedulingEnabled: true",
                                             "FeatureFlagName.reportJobSchedulingEnabled: true",
                                             "FeatureFlagName.deviceDataJobSchedulingEnabled: true",
                                             "FeatureFlagName.debugSettingFileLoggingOptOut: false",
                                             "FeatureFlagName.errorScreenOnAnyUncaughtObject: false"}));
  auto locator = services.buildServiceLocator();
  EXPECT_EQ(locator->get<FeatureFlagRepository>().get(), repository.get());
  EXPECT_EQ(locator->get<FeatureFlagRepository>(), locator->get<FeatureFlagRepository>());
}

TEST(FeatureFlagRepositoryTest, StreamGivesTheNamedFlagFromPublishedMapsWithoutRepeats) {
  FeatureFlagRepositoryImpl repository(featureFlagTable(AppKind::release));
  std::vector<bool> seen;
  auto subscription = repository.getFeatureFlagStream(FeatureFlagName::feedEnabled)
                          .listen([&](const FeatureFlagPtr& flag) { seen.push_back(flag->isEnabled()); });
  auto feed = [](bool on) {
    return FeatureFlagMap{{FeatureFlagName::feedEnabled, std::make_shared<BinaryFeatureFlag>(FeatureFlagName::feedEnabled, on)}};
  };
  // The first map gives true. The second holds a new flag object with the same value and is
  // dropped, the empty map has no such flag and gives nothing, and the last gives false. The
  // table's own value is not sent on listening, or the list would begin with false.
  repository.changes().add(feed(true));
  repository.changes().add(feed(true));
  repository.changes().add(FeatureFlagMap{});
  repository.changes().add(feed(false));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(FeatureFlagRepositoryTest, MissingNameIsAProgrammingError) {
  FeatureFlagRepositoryImpl repository(FeatureFlagMap{});
  EXPECT_THROW(repository.getFeatureFlag(FeatureFlagName::feedEnabled), StateError);
}

}  // namespace
}  // namespace halvex::feature_flags
