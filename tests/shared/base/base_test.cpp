/*
 * Checks small shared helpers: the debouncer, argument validation, preparing functions for workers
 * and date formatting. Timing tests keep the event loop turning while they wait, since the
 * debouncer's action runs from that loop. The worker tests run a prepared function on a new thread
 * and get its text back through a port, which shows what that thread sees of the service locator.
 * Locator and time zone are global state that the tests set themselves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shared/async/ports.h"
#include "shared/async/worker.h"
#include "shared/base/argument_validation.h"
#include "shared/base/debouncer.h"
#include "shared/base/get_formatted_date_use_case.h"
#include "shared/base/worker_helper.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using namespace std::chrono_literals;

TEST(DebouncerTest, OnlyTheLastActionOfABurstRunsOnceAfterTheDelay) {
  EXPECT_EQ(Debouncer().delay(), 600ms);
  Debouncer debouncer(150ms);
  std::vector<int> ran;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 3; ++i) {
    // i is captured by value, because the action runs after the loop variable is gone.
    debouncer.run([&ran, i] { ran.push_back(i); });
    test::processEventsUntil([] { return false; }, 30ms);  // a burst within 100 ms
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return !ran.empty(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  // Waits twice the delay again, so that actions 1 and 2 would show up if they had been postponed
  // instead of replaced.
  test::processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(ran, std::vector<int>{3});

  debouncer.run([&ran] { ran.push_back(4); });  // a later burst runs again
  ASSERT_TRUE(test::processEventsUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran.back(), 4);
}

TEST(DebouncerTest, DestroyedDebouncerRunsNothing) {
  bool ran = false;
  {
    Debouncer debouncer(20ms);
    debouncer.run([&ran] { ran = true; });
  }
  // Four times the delay, so a timer that survived its debouncer would have fired by now.
  test::processEventsUntil([] { return false; }, 80ms);
  EXPECT_FALSE(ran);
}

TEST(ArgumentValidationTest, EmptyGatewayTypesAreRefused) {
  try {
    throwErrorIfEmpty(std::vector<int>{});
    // Reached only if nothing was thrown. FAIL() records the failure and returns instead of
    // throwing, so the catch below does not see it.
    FAIL() << "no error";
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "gatewayTypes must not be empty");
  }
  EXPECT_NO_THROW(throwErrorIfEmpty(std::vector<int>{1}));
}

struct Greeting {
  std::string text;
};

// Runs `entry` on a new worker and waits for the one text it sends back.
std::string runOnWorker(const std::function<std::string()>& entry) {
  ReceivePort results;
  auto send = results.sendPort();
  // No error port is given, so an entry that throws sends nothing to wait for. That is why the
  // functions below catch their StateError and return its text.
  auto worker = Worker::spawn("helper-test", [entry, send] { send.send(entry()); });
  // The port is passed as a parameter, not captured, because the lambda object is a temporary and
  // the coroutine outlives it.
  return std::any_cast<std::string>(test::runTask([](ReceivePort& port) -> QCoro::Task<Message> {
    co_return co_await port.next();
  }(results)));
}

TEST(WorkerHelperTest, WorkerGetsItsOwnLocatorAndNeverTheMainOne) {
  ioc::ServiceCollection mainServices;
  mainServices.addSingletonFactory<Greeting>([] { return std::make_shared<Greeting>(Greeting{"main"}); });
  // Set before any worker starts, so that a worker falling back to this locator would return
  // "main".
  ioc::setServiceLocator(mainServices.buildServiceLocator());

  auto withOwnLocator = WorkerHelper::createWorkerReadyFunction<std::string>(
      [] { return ioc::serviceLocator()->get<Greeting>()->text; }, false,
      [](ioc::ServiceCollection& services) {
        services.addSingletonFactory<Greeting>([] { return std::make_shared<Greeting>(Greeting{"worker"}); });
      });
  EXPECT_EQ(runOnWorker(withOwnLocator), "worker");

  // Without a function that registers services the worker gets no locator at all, and asking for
  // one throws.
  auto withoutLocator = WorkerHelper::createWorkerReadyFunction<std::string>([] {
    try {
      ioc::serviceLocator();
      return std::string("shared the main locator");
    } catch (const StateError& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(runOnWorker(withoutLocator), "ServiceLocator not initialized");
  EXPECT_EQ(ioc::serviceLocator()->get<Greeting>()->text, "main");
  // Clears the global locator so that later tests do not find this one.
  ioc::setServiceLocator(nullptr);
}

TEST(WorkerHelperTest, BackgroundChannelNeedsTheMainWorker) {
  EXPECT_NO_THROW(WorkerHelper::createWorkerReadyFunction<std::string>([] { return std::string(); }, true));
  auto prepareOffMain = WorkerHelper::createWorkerReadyFunction<std::string>([] {
    try {
      // The check happens while preparing, not when the result runs: this call throws on the
      // worker although the function it would return is not used.
      WorkerHelper::createWorkerReadyFunction<int>([] { return 0; }, true);
      return std::string("prepared");
    } catch (const StateError& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(runOnWorker(prepareOffMain), "Main worker identity token is missing, skipping worker preparation");
}

TEST(GetFormattedDateUseCaseTest, FormatsByLocaleAndFallsBackToEnUs) {
  using namespace std::chrono;
  // The expected texts hold the time as given, 14:05:09, so local time must equal UTC. tzset()
  // makes the process take up the new value.
  setenv("TZ", "UTC0", 1);
  tzset();
  const auto date = sys_days{year{2025} / March / 7} + 14h + 5min + 9s;
  struct Case {
    const char* locale;
    bool withTime;
    std::optional<std::string> pattern;
    const char* expected;
  } cases[] = {
      {"en_US", false, std::nullopt, "3/7/2025"},
      {"de_DE", false, std::nullopt, "7.3.2025"},
      {"de", false, std::nullopt, "7.3.2025"},
      {"xx_NOPE", false, std::nullopt, "3/7/2025"},
      {"", false, std::nullopt, "3/7/2025"},
      {"de_DE", true, std::nullopt, "7.3.2025 14:05:09"},
      {"de_DE", false, "dd.MM.yyyy", "07.03.2025"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetFormattedDateUseCase(c.locale, date, c.withTime, c.pattern).execute(), c.expected) << c.locale;
  // English time carries a day-period mark whose spacing varies between ICU versions.
  const auto english = GetFormattedDateUseCase("en_US", date, true).execute();
  // rfind with position 0 can match just at the start, so this tests the prefix: 14:05:09 becomes
  // 2:05:09 with a PM mark after it.
  EXPECT_EQ(english.rfind("3/7/2025 2:05:09", 0), 0u) << english;
  EXPECT_NE(english.find("PM"), std::string::npos) << english;
}

}  // namespace
}  // namespace halvex
