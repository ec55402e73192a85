/*
 * Makes the database unreadable between two start-ups and checks that the second one replaces it
 * and hands a report to the log search without waiting for the answer. The fake cloud holds its
 * reply on a promise, so the test can look at the state in between and release it afterwards.
 */
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "outbox_fixture.h"

#include "application/sync_agent/sync_agent_terminator.h"
#include "infrastructure/database/database_initialization_service.h"

namespace halvex::test {
namespace {

class NoAgent final : public SyncAgentTerminator {
public:
  QCoro::Task<void> terminate() override { co_return; }
};

// The start-up probe and recovery as the program registers them, reporting to the fake cloud.
class DatabaseRecoveryReportTest : public OutboxFixture {
protected:
  DatabaseRecoveryReportTest()
      : OutboxFixture([](ioc::ServiceCollection& services) {
          addDatabaseInitializationService(services);
          services.addSingletonFactory<SyncAgentTerminator>([] { return std::make_shared<NoAgent>(); });
        }) {}

  void initialize() {
    ioc::serviceLocator()->get<data_access::AppDatabaseProvider>()->setFirstRetryDelay(std::chrono::milliseconds(5));
    auto service = runTask(ioc::serviceLocator()->getAsync<DatabaseInitializationService>());
    runTask(service->initialize());
  }
};

TEST_F(DatabaseRecoveryReportTest, ARecoveryHandsItsReportOverWithoutWaitingForTheCloudToAnswer) {
  initialize();
  // Closed first, so that the next start-up has to open the file again and notices the missing
  // key.
  ioc::serviceLocator()->get<data_access::AppDatabaseProvider>()->close();
  runTask(secureSettings()->deleteKey("db_key"));

  // The log search takes the report, then does not answer until the test lets it.
  std::promise<void> release;
  // The handler is stored as a copyable function, and a plain future cannot be copied.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> answered{false};
  cloud.on("POST", "/api/v3/logs/.*", [released, &answered](const auto&, const auto&) {
    // The limit lets the handler end even if the release never comes.
    released.wait_for(std::chrono::seconds(10));
    answered = true;
    return fake_cloud::Reply::empty(200);
  });

  initialize();
  EXPECT_FALSE(answered) << "start-up waited for the cloud's answer";
  EXPECT_EQ(sql<std::int64_t>([](data_access::SqlDatabase& db) {
              return db.query("SELECT count(*) AS n FROM cloud_job").front().integer("n");
            }),
            0)
      << "the new database is usable";
  ASSERT_TRUE(cloud.waitForRequest("POST", "/api/v3/logs/.*"));
  EXPECT_NE(cloud.requests("POST", "/api/v3/logs/.*").at(0).body.find("RUNTIME_ERROR"), std::string::npos);
  release.set_value();
  // The handler writes to a local variable of this test, so the test must not end before it has
  // done so.
  EXPECT_TRUE(processEventsUntil([&] { return answered.load(); }, std::chrono::seconds(5)));
  drainEvents();
}

}  // namespace
}  // namespace halvex::test
