/*
 * Checks the first debug data that DebugDataServiceImpl gathers, with providers that answer
 * constants in place of the real platform. The test runs the service's coroutine to its end
 * through test::runTask and compares the result with what the fakes were given. The cloud target
 * is compared with the environment's own value, so no target is written into the test.
 */
#include <gtest/gtest.h>

#include "application/debug_data/debug_data_service.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

class FixedPlatformInformation final : public PlatformInformationProvider {
public:
  explicit FixedPlatformInformation(std::map<PlatformAttribute, std::string> attributes)
      : attributes_(std::move(attributes)) {}
  QCoro::Task<std::map<PlatformAttribute, std::string>> infos() override { co_return attributes_; }

private:
  std::map<PlatformAttribute, std::string> attributes_;
};

class FixedVersion final : public platform_information::AppVersionProvider {
public:
  QCoro::Task<std::string> version() override { co_return "2.4.1"; }
  QCoro::Task<std::string> buildNumber() override { co_return "77"; }
  QCoro::Task<std::string> packageName() override { co_return "halvex"; }
};

TEST(DebugDataServiceTest, InitialDataNamesVersionCloudAndComputer) {
  struct Case {
    std::map<PlatformAttribute, std::string> attributes;
    std::optional<std::string> operatingSystem, model;
  } cases[] = {
      {{{PlatformAttribute::operatingSystemVersion, "Debian GNU/Linux 12"}, {PlatformAttribute::model, "T14"}},
       "Debian GNU/Linux 12", "T14"},
      {{}, std::nullopt, std::nullopt},  // attributes the computer does not tell stay absent
  };
  for (const auto& c : cases) {
    // Built anew for each case, so nothing gathered for one case can show up in the next.
    DebugDataServiceImpl service(makeConnectionTypeService(), std::make_shared<FixedPlatformInformation>(c.attributes),
                                 std::make_shared<FixedVersion>());
    const auto info = test::runTask(service.getInitialDebugData());
    EXPECT_EQ(info.appVersion, "2.4.1");
    EXPECT_EQ(info.cloudTarget, env::SharedEnv::cloudTarget());
    EXPECT_FALSE(info.cloudHost.empty());
    EXPECT_EQ(info.cloudHost.find('/'), std::string::npos) << "a host, not the whole address: " << info.cloudHost;
    EXPECT_EQ(info.operatingSystem, c.operatingSystem);
    EXPECT_EQ(info.deviceModel, c.model);
  }
}

TEST(DebugDataServiceTest, InitialDataNeedsThePlatformProviders) {
  // Construction without the two providers succeeds; the StateError is expected only from the
  // call, since the constructor stands outside EXPECT_THROW and would fail the test by throwing.
  DebugDataServiceImpl service(makeConnectionTypeService());
  EXPECT_THROW(test::runTask(service.getInitialDebugData()), StateError);
}

}  // namespace
}  // namespace halvex
