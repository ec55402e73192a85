/*
 * Checks when the cloud upload job is scheduled and how start-up copes with an agent that fails,
 * is late or does not answer. The first test goes through the job runner and the service locator;
 * the initializer tests build CloudInitializerImpl by hand with a schedule function that counts
 * its calls. RecordingController stands in for the agent, and NoAuthentication lets a test sign a
 * user in or out by adding a value to its subject. Sign-ins are handled on the event loop, so it
 * is drained before a count is read.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../application/startup_fakes.h"
#include "application/repositories/app_configuration_repository.h"
#include "application/sync_agent/sync_agent_controller.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "cloud_communication/initializer/cloud_initializer.h"
#include "cloud_communication/jobs/background_jobs.h"
#include "cloud_communication/jobs/job_runner_service.h"
#include "hostlink/ready_event.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/async/uncaught.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::cloud {
namespace {

using feature_flags::FeatureFlagName;

// The call count and the callback are recorded before the failure switches are looked at, so both
// are there even when initialize throws. With both switches on, failInitialize wins.
class RecordingController final : public sync_agent::SyncAgentController {
public:
  QCoro::Task<void> initialize(SchedulingCallback scheduling) override {
    ++initializeCalls;
    callback = std::move(scheduling);
    if (failInitialize) throw sync_agent::SyncAgentException("Failed to create registry keys. HR=0x80070005");
    if (agentNeverReady) throw hostlink::TimeoutException("Process did not signal ready within 60000 ms");
    co_return;
  }
  QCoro::Task<void> schedule(sync_agent::BackgroundPeriodicJobDescriptor job) override {
    scheduled.push_back(job.jobId);
    co_return;
  }
  QCoro::Task<void> terminate() override { co_return; }

  int initializeCalls = 0;
  bool failInitialize = false;
  bool agentNeverReady = false;
  SchedulingCallback callback;
  std::vector<std::string> scheduled;
};

class CloudAllowed final : public app_configuration::AppConfigurationRepository {
public:
  const app_configuration::AppConfiguration& get() override { return configuration_; }

private:
  app_configuration::AppConfiguration configuration_;
};

// The sign-in state lives in `users` alone: isAuthenticated and userStream follow it, while
// authenticate reports success without changing it and getUser stays empty.
class NoAuthentication final : public AuthenticationService {
public:
  QCoro::Task<Result<bool, AuthenticationError>> authenticate(std::string, std::string) override {
    co_return Result<bool, AuthenticationError>::success(true);
  }
  QCoro::Task<bool> isAuthenticated() override { co_return users.value().has_value(); }
  QCoro::Task<void> revokeAuthentication() override { co_return; }
  QCoro::Task<std::optional<HalvexCloudUserDto>> getUser() override { co_return std::nullopt; }
  Stream<std::optional<HalvexCloudUserDto>> userStream() override { return users.stream(); }

  // Starts signed out. A behavior subject hands its latest value to a new listener, so a user
  // added before the initializer listens is still seen.
  BehaviorSubject<std::optional<HalvexCloudUserDto>> users{std::optional<HalvexCloudUserDto>()};
};

class BackgroundJobsTest : public test::SettingsFixture {
protected:
  void build(std::set<FeatureFlagName> flags) {
    buildLocator([this, flags](ioc::ServiceCollection& services) {
      settings::addSettingsRepository(services);
      settings::addGeneralSettingsServices(services);
      services.addSingletonFactory<feature_flags::FeatureFlagRepository>(
          [flags] { return std::make_shared<test::FixedFeatureFlags>(flags); });
      services.addSingletonFactory<app_configuration::AppConfigurationRepository>(
          [] { return std::make_shared<CloudAllowed>(); });
      // The factory shares ownership of the controller through this copy instead of capturing the
      // fixture. A rebuilt locator thus hands out the same instance the test inspects.
      auto controller = controller_;
      services.addSingletonFactory<sync_agent::SyncAgentController>([controller] { return controller; });
    });
  }

  std::shared_ptr<RecordingController> controller_ = std::make_shared<RecordingController>();
};

TEST_F(BackgroundJobsTest, TheUploadJobIsScheduledOnlyWhenTheCloudMayBeUsedAndAnUploadKindIsOn) {
  struct Case {
    const char* what;
    std::set<FeatureFlagName> flags;
    bool setting;
    size_t scheduled;
  };
  const auto cloudOn = FeatureFlagName::cloudCommunicationEnabled;
  const Case cases[] = {
      {"everything on", {cloudOn, FeatureFlagName::logSearchJobSchedulingEnabled}, true, 1},
      {"reports alone are enough", {cloudOn, FeatureFlagName::reportJobSchedulingEnabled}, true, 1},
      {"device data alone is enough", {cloudOn, FeatureFlagName::deviceDataJobSchedulingEnabled}, true, 1},
      {"no upload kind on", {cloudOn}, true, 0},
      {"cloud communication off", {FeatureFlagName::logSearchJobSchedulingEnabled}, true, 0},
      {"the user switched the cloud off", {cloudOn, FeatureFlagName::logSearchJobSchedulingEnabled}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One controller serves the whole table. Without the clear, the job of the first case would
    // still be counted in the second, giving 2 where 1 is expected.
    controller_->scheduled.clear();
    build(c.flags);
    test::runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(c.setting));
    test::runTask(JobRunnerService::instance().scheduleUploadJob());
    EXPECT_EQ(controller_->scheduled.size(), c.scheduled);
    if (c.scheduled == 1) {
      EXPECT_EQ(controller_->scheduled.front(), sync_agent::kUploadJobId);
    }
  }
}

TEST_F(BackgroundJobsTest, JobsAreFoundByIdOnly) {
  build({});
  try {
    test::runTask(executeJob("no.such.job"));
    ADD_FAILURE() << "an unknown job ran";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "No background job descriptor was registered for given jobId no.such.job.");
  }
  ASSERT_EQ(backgroundJobs().size(), 1u);
  EXPECT_EQ(backgroundJobs().front().jobId, sync_agent::kUploadJobId);

  // Takes the locator away to show that building the upload job without one ends in a StateError
  // that names the reason.
  ioc::setServiceLocator(nullptr);
  try {
    test::runTask(uploadJobDescriptor().factory());
    ADD_FAILURE() << "built without a locator";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "ServiceLocator not initialized");
  }
}

// A free coroutine with a pointer argument: the argument is copied into the coroutine frame,
// whereas the captures of a coroutine lambda live in the closure and are lost with it.
QCoro::Task<void> countSchedule(int* count) {
  ++*count;
  co_return;
}

TEST_F(BackgroundJobsTest, TheInitializerSchedulesOnSignInAndWhenTheCloudIsSwitchedOn) {
  build({});
  auto authentication = std::make_shared<NoAuthentication>();
  int schedules = 0;
  CloudInitializerImpl initializer(controller_, authentication, [&schedules] { return countSchedule(&schedules); });
  HalvexCloudUserDto user;
  user.id = "u-1";
  authentication->users.add(user);  // signed in before start-up: the first value schedules

  // The count runs like this: 1 for the user already present, still 1 after signing out, 2 after
  // signing in again, 2 after callback(false) and 3 after callback(true).
  test::runTask(initializer.initialize());
  EXPECT_EQ(controller_->initializeCalls, 1);
  EXPECT_EQ(schedules, 1);
  authentication->users.add(std::nullopt);
  test::drainEvents();
  EXPECT_EQ(schedules, 1) << "signing out schedules nothing";
  authentication->users.add(user);
  test::drainEvents();
  EXPECT_EQ(schedules, 2) << "signing in again schedules again";

  ASSERT_TRUE(controller_->callback);
  test::runTask(controller_->callback(false));
  EXPECT_EQ(schedules, 2) << "the cloud switched off schedules nothing";
  test::runTask(controller_->callback(true));
  EXPECT_EQ(schedules, 3);
}

TEST_F(BackgroundJobsTest, AFailedAgentStartEndsTheInitializerBeforeItFollowsTheUser) {
  build({});
  controller_->failInitialize = true;
  auto authentication = std::make_shared<NoAuthentication>();
  int schedules = 0;
  CloudInitializerImpl initializer(controller_, authentication, [&schedules] { return countSchedule(&schedules); });
  // The exception leaves initialize, and the sign-in added afterwards is not counted: the
  // initializer must not follow the user stream before the agent has started.
  EXPECT_THROW(test::runTask(initializer.initialize()), sync_agent::SyncAgentException);
  HalvexCloudUserDto user;
  user.id = "u-1";
  authentication->users.add(user);
  test::drainEvents();
  EXPECT_EQ(schedules, 0);
}

// A slow or missing agent holds only the uploads, never the program: the window comes up, and a
// sign-in still asks for the job (which the agent gets once it is ready).
TEST_F(BackgroundJobsTest, AnAgentThatIsNotReadyInTimeDoesNotEndTheStart) {
  build({});
  controller_->agentNeverReady = true;
  auto authentication = std::make_shared<NoAuthentication>();
  int schedules = 0;
  CloudInitializerImpl initializer(controller_, authentication, [&schedules] { return countSchedule(&schedules); });
  // The TimeoutException is handled inside initialize, unlike the SyncAgentException of the test
  // before. The initializer goes on to follow the user, and the sign-in below counts as 1.
  EXPECT_NO_THROW(test::runTask(initializer.initialize()));
  HalvexCloudUserDto user;
  user.id = "u-1";
  authentication->users.add(user);
  test::drainEvents();
  EXPECT_EQ(schedules, 1);
}

// The co_return after the throw is not reached, but it makes this a coroutine: the exception is
// stored in the task and surfaces when that is awaited. Without it, a plain function would throw
// straight out of the call.
QCoro::Task<void> silentAgent(int* count) {
  ++*count;
  throw sync_agent::SyncAgentTimeoutException("Timeout while waiting for response #10.");
  co_return;
}

// An agent that does not answer costs a sign-in its uploads only: the failure is logged with its
// reason, nothing reaches the uncaught-error handler (which puts up the error screen), and the
// next sign-in and the cloud switched on ask again.
TEST_F(BackgroundJobsTest, AScheduleTheAgentDoesNotAnswerIsLoggedAndTheProgramGoesOn) {
  build({});
  test::LogCapture log;
  std::vector<std::string> uncaught;
  setUncaughtErrorHandler([&uncaught](std::exception_ptr error) { uncaught.push_back(describeThrown(error)); });
  auto authentication = std::make_shared<NoAuthentication>();
  int schedules = 0;
  CloudInitializerImpl initializer(controller_, authentication, [&schedules] { return silentAgent(&schedules); });
  test::runTask(initializer.initialize());
  HalvexCloudUserDto user;
  user.id = "u-1";
  authentication->users.add(user);
  test::drainEvents();
  // Out and in again asks a second time. With the first sign-in and the callback below, that makes
  // 1 + 1 + 1 = 3 requests, and silentAgent fails them all.
  authentication->users.add(std::nullopt);
  authentication->users.add(user);
  test::drainEvents();
  ASSERT_TRUE(controller_->callback);
  EXPECT_NO_THROW(test::runTask(controller_->callback(true)));
  setUncaughtErrorHandler(nullptr);

  EXPECT_EQ(schedules, 3);
  // The message is built on failure only, when the list has an entry, so front() is not called on
  // an empty vector.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  // Counts the error lines that begin with the fixed text and also contain the agent's reason.
  // rfind with position 0 is a prefix test, and a matching line adds true, that is 1.
  const auto logged = [&log] {
    int count = 0;
    for (const auto& line : log.lines()) {
      count += line.level == logging::LogLevel::error &&
               line.message.rfind("Error scheduling a upload background job: ", 0) == 0 &&
               line.message.find("Timeout while waiting for response #10.") != std::string::npos;
    }
    return count;
  };
  // Waits up to five seconds for the lines instead of reading the log once: one line per failed
  // request, so three.
  EXPECT_TRUE(test::processEventsUntil([&] { return logged() == 3; }, std::chrono::seconds(5))) << logged();
}

}  // namespace
}  // namespace halvex::cloud
