#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>

namespace halvex {
namespace {

using namespace std::chrono_literals;

// Hostile rules, each in a child process under a watchdog: a rule that freezes the engine fails the
// case instead of hanging the test run, and a crash shows as a crash.
TEST(RuleLimitsTest, HostileRulesEndAsRuleFailuresWithinTheLimitAndTheEngineLives) {
  struct Case {
    const char* name;
    const char* script;
    const char* outcome;  // what describe() says of the failure
    std::chrono::milliseconds timeLimit = 500ms;
  };
  const Case cases[] = {
      {"backtracking regular expression", "/^(a+)+$/.test('a'.repeat(32) + 'b')", "time limit exceeded"},
      {"backtracking expression, error caught",
       "for (;;) { try { /^(a+)+$/.test('a'.repeat(32) + 'b'); } catch (e) {} }", "time limit exceeded"},
      {"result with a looping getter", "({ get x() { for (;;) {} } })", "time limit exceeded"},
      {"result array with a looping element", "[1, 2, { get y() { for (;;) {} } }]", "time limit exceeded"},
      {"result proxy whose ownKeys loops", "new Proxy({}, { ownKeys() { for (;;) {} } })", "time limit exceeded"},
      {"result proxy with an endless length",
       "new Proxy([], { get(t, k) { for (var i = 0; i < 100000; i++); return k === 'length' ? 4294967295 : 1; } })",
       "time limit exceeded"},
      {"result too large to convert", "new Array(100000).fill(0)", "script error unconvertible result", 20s},
      {"error whose name getter loops",
       "var e = new Error('x'); Object.defineProperty(e, 'name', { get() { for (;;) {} } }); throw e;",
       "time limit exceeded"},
      {"error whose message getter loops",
       "var e = new Error('x'); Object.defineProperty(e, 'message', { get() { for (;;) {} } }); throw e;",
       "time limit exceeded"},
      {"large allocation", "new ArrayBuffer(1024 * 1024 * 1024)", "memory limit exceeded"},
      {"doubling text", "var s = 'x'; while (true) s = s + s;", "memory limit exceeded"},
      {"deep recursion", "function f(n) { return f(n + 1) + 1; } f(0)", "script error InternalError"},
      {"regular expression on a full heap",
       "var text = 'a'.repeat(100000) + 'b'; var keep = [];"
       " try { for (;;) keep.push('y'.repeat(4096) + keep.length); } catch (e) {} /^(a|a)*$/.test(text)",
       "memory limit exceeded", 20s},  // time enough to fill the heap on a loaded machine
  };
  // A few at a time: each start of a sanitized process is slow on a loaded machine, so one after
  // the other they could outlast the run's time-out; all at once, their memory (over half a
  // gigabyte each) could exhaust a machine that runs the other tests beside them.
  constexpr size_t kAtOnce = 4;
  for (size_t first = 0; first < std::size(cases); first += kAtOnce) {
    const size_t end = std::min(std::size(cases), first + kAtOnce);
    std::vector<std::unique_ptr<QProcess>> runners;
    for (size_t i = first; i < end; ++i) {
      auto& runner = *runners.emplace_back(std::make_unique<QProcess>());
      runner.start(RULE_RUNNER_PATH,
                   {QString::number(cases[i].timeLimit.count()), QString::number(16 * 1024 * 1024), cases[i].script});
    }
    // The watchdog: far beyond any limit, yet a frozen engine ends its case instead of the run. The
    // outcome itself says whether the limit fired, so no wall-clock bound is needed here.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (size_t i = first; i < end; ++i) {
      const auto& c = cases[i];
      auto& runner = *runners[i - first];
      SCOPED_TRACE(c.name);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!runner.waitForFinished(static_cast<int>(std::max<int64_t>(left.count(), 1)))) {
        runner.kill();
        runner.waitForFinished();
        ADD_FAILURE() << "the rule froze the engine";
        continue;
      }
      ASSERT_EQ(runner.exitStatus(), QProcess::NormalExit) << runner.readAllStandardError().toStdString();
      ASSERT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
      const auto lines = QString::fromUtf8(runner.readAllStandardOutput()).split('\n');
      ASSERT_GE(lines.size(), 2);
      EXPECT_EQ(lines[0].toStdString(), c.outcome);
      EXPECT_EQ(lines[1].toStdString(), "alive");
    }
  }
}

}  // namespace
}  // namespace halvex
