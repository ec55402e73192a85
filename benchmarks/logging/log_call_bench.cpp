// Cost of a log call on the calling worker once the dispatcher worker is up, and of the rendering
// the dispatcher worker does per event.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>

#include "shared/async/tasks.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_impl.h"
#include "shared/logging/message_template_impl.h"

namespace {
using namespace halvex::logging;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "log_call_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

QCoro::Task<void> awaitReady(std::shared_ptr<LoggerContext> context) { co_await context->asyncInitializationDone(); }

void BM_LogCallWithDispatcherWorkerUp(benchmark::State& state) {
  application();
  // No rules: the worker drops each event at once, so the queue stays short.
  auto context = LoggerContext::open("bench::" + std::to_string(::getpid()), LoggerConfiguration(LogLevel::info));
  halvex::blockOn(awaitReady(context));
  LoggerImpl logger("Bench", context->channel());
  for (auto _ : state) logger.info("Read {Count} data points from {Device}", {"12", "VAV-Compact"});
  context->close();
}
BENCHMARK(BM_LogCallWithDispatcherWorkerUp);

void BM_RenderTemplate(benchmark::State& state) {
  for (auto _ : state) {
    MessageTemplateImpl t("{Name} took {Duration} ms for {NumberOfDataPoints} data point(s)", {"USB Read", "120", "4"});
    benchmark::DoNotOptimize(t.render());
  }
}
BENCHMARK(BM_RenderTemplate);

}  // namespace
