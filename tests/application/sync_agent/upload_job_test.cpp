/*
 * Checks which upload parts a job runs, in what order, and how their outcomes combine into one
 * result. Each table row scripts the parts through step, which notes its name in a list owned by
 * the test; the row then states the expected result, the parts that ran and whether the database
 * was closed.
 */
#include "application/sync_agent/upload_job.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/event_loop.h"

namespace halvex::sync_agent {
namespace {

QCoro::Task<bool> answer(bool value) { co_return value; }


// What each part does when it runs.
enum class Outcome { sent, notSent, throws };

struct Case {
  const char* what;
  bool cloudAllowed;
  UploadJob::Flags flags;
  Outcome reports, deviceData, logSearch;
  bool result;
  std::vector<std::string> ran;
  bool databaseClosed;
};

// The name is noted before the outcome is decided, so a part that throws still counts as run. ran
// is held by reference and must outlive the job.
UploadStep step(const std::string& name, Outcome outcome, std::vector<std::string>& ran) {
  return [name, outcome, &ran]() -> QCoro::Task<bool> {
    ran.push_back(name);
    if (outcome == Outcome::throws) throw std::runtime_error(name + " failed");
    co_return outcome == Outcome::sent;
  };
}

TEST(UploadJobTest, RunsTheEnabledPartsInOrderAndClosesTheDatabase) {
  const UploadJob::Flags all{true, true, true};
  // A part that throws or sends nothing turns the result false but does not stop the later ones.
  // In the last row the two disabled parts would throw if called, so a true result proves they
  // were skipped.
  const Case cases[] = {
      {"cloud not allowed: nothing runs, counts as done", false, all, Outcome::sent, Outcome::sent, Outcome::sent, true,
       {}, false},
      {"everything sent", true, all, Outcome::sent, Outcome::sent, Outcome::sent, true,
       {"reports", "deviceData", "logSearch"}, true},
      {"a failing device-data part does not stop the log-search part", true, all, Outcome::sent, Outcome::throws,
       Outcome::sent, false, {"reports", "deviceData", "logSearch"}, true},
      {"an unsent report fails the run", true, all, Outcome::notSent, Outcome::sent, Outcome::sent, false,
       {"reports", "deviceData", "logSearch"}, true},
      {"parts behind a flag that is off do not run", true, {false, true, false}, Outcome::throws, Outcome::sent,
       Outcome::throws, true, {"deviceData"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each row, so nothing carries over.
    std::vector<std::string> ran;
    bool closed = false;
    UploadJob::Parts parts;
    parts.cloudAllowed = [allowed = c.cloudAllowed] { return answer(allowed); };
    parts.flags = [&c] { return c.flags; };
    parts.reports = step("reports", c.reports, ran);
    parts.deviceData = step("deviceData", c.deviceData, ran);
    parts.logSearch = step("logSearch", c.logSearch, ran);
    parts.closeDatabase = [&closed] { closed = true; };
    UploadJob job(std::move(parts));
    EXPECT_EQ(test::runTask(job.execute()), c.result);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(closed, c.databaseClosed);
  }
}

// The exception from closeDatabase has to come back as false and must not escape from execute().
TEST(UploadJobTest, AFailureToCloseTheDatabaseFailsTheRun) {
  UploadJob::Parts parts;
  parts.flags = [] { return UploadJob::Flags{}; };
  parts.closeDatabase = [] { throw std::runtime_error("busy"); };
  UploadJob job(std::move(parts));
  EXPECT_FALSE(test::runTask(job.execute()));
}

}  // namespace
}  // namespace halvex::sync_agent
