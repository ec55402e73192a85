#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <sstream>

#include "database_fixture.h"
#include "infrastructure/data_access/log_search_job/log_search_job_dao.h"

namespace halvex::test {
namespace {

// Starts the writer with stdout on a pipe; answers its pid and the read end.
std::pair<pid_t, int> startWriter(const char* mode = nullptr) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(JOB_WRITER_PATH, JOB_WRITER_PATH, mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

// Reads what the writer reported as stored until it has reported `count` jobs.
std::vector<std::int64_t> readReported(int fd, size_t count, std::string& pending) {
  std::vector<std::int64_t> ids;
  char buffer[256];
  while (ids.size() < count) {
    const auto n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      // Log lines may share the output; the writer's own lines are bare numbers.
      const auto line = pending.substr(0, newline);
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(std::stoll(line));
      pending.erase(0, newline + 1);
    }
  }
  return ids;
}

class DurabilityTest : public DatabaseFixture {};

TEST_F(DurabilityTest, EveryJobReportedStoredSurvivesAKillOfTheWriter) {
  std::mt19937 random(20261217);
  std::set<std::int64_t> committed;
  for (int round = 0; round < 25; ++round) {
    auto [pid, fd] = startWriter();
    ASSERT_GT(pid, 0);
    std::string pending;
    // Let it commit a few jobs, then kill it at a random moment inside its next stores.
    auto ids = readReported(fd, 1 + random() % 5, pending);
    usleep(static_cast<useconds_t>(random() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Lines written before the kill are stores that returned.
    auto late = readReported(fd, SIZE_MAX, pending);
    close(fd);
    ids.insert(ids.end(), late.begin(), late.end());
    ASSERT_FALSE(ids.empty()) << "the writer stored nothing in round " << round;
    committed.insert(ids.begin(), ids.end());
  }

  runTask(initializer()->initialize());
  EXPECT_EQ(runTask(localSettings->tryGetBool("db_access_failed_before")), std::nullopt) << "the file was recovered";
  data_access::LogSearchJobDao dao(database, logger);
  const auto stored = runTask(dao.loadUnsentJobs());
  std::vector<std::int64_t> lost;
  for (auto id : committed)
    if (!stored.count(id)) lost.push_back(id);
  EXPECT_TRUE(lost.empty()) << lost.size() << " of " << committed.size() << " jobs lost, first " << lost.front()
                            << ", stored " << stored.size() << " up to " << stored.rbegin()->first;
}

// A program that leaves main with its database open (the connection outlives the Qt application)
// ends, and what it stored is in the file.
TEST_F(DurabilityTest, AProgramLeavingMainWithItsDatabaseOpenEnds) {
  auto [pid, fd] = startWriter("end");
  ASSERT_GT(pid, 0);
  std::string pending;
  const auto ids = readReported(fd, 1, pending);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 6000 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(fd);
  ASSERT_TRUE(ended) << "the writer did not end after main";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(ids.size(), 1u);

  data_access::LogSearchJobDao dao(database, logger);
  const auto stored = runTask(dao.loadUnsentJobs());
  ASSERT_EQ(stored.count(ids.front()), 1u);
  EXPECT_NE(stored.at(ids.front()).find("stored"), std::string::npos);
}

}  // namespace
}  // namespace halvex::test
