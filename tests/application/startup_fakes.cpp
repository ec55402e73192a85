/*
 * Implements the recorders that the start-up tests read after a run. Journal and
 * RecordingLogSearch keep plain lists in the objects the test holds. LogCapture works differently:
 * its constructor puts an appender into the process-wide logger, the appender stores lines from
 * the dispatcher worker in a global list under a mutex, and the lookup methods read copies of that
 * list. FixedFeatureFlags only answers from the set it was given.
 */
#include "startup_fakes.h"

#include <algorithm>

#include "shared/logging/appenders/log_appender.h"
#include "shared/logging/logger_context.h"
#include "support/event_loop.h"

namespace halvex::test {

// Position 0 is a hit as well, hence the comparison with zero and not a plain truth test.
bool Journal::contains(const std::string& entry) const { return indexOf(entry) >= 0; }

int Journal::indexOf(const std::string& entry) const {
  auto it = std::find(entries.begin(), entries.end(), entry);
  return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

// Returns copies in sending order, so a result held by a test does not change when more events are
// sent.
std::vector<SentEvent> RecordingLogSearch::ofType(const std::string& type) const {
  std::vector<SentEvent> found;
  std::copy_if(sent.begin(), sent.end(), std::back_inserter(found), [&](const SentEvent& e) { return e.type == type; });
  return found;
}

void RecordingLogSearch::record(std::string type, const std::optional<CorrelationId>& id, std::string message) {
  // The id is stored as its plain value, and an absent id stays empty. Lines start out empty;
  // submitLogs fills them afterwards.
  sent.push_back({std::move(type), id ? std::optional(id->value()) : std::nullopt, {}, std::move(message)});
}

QCoro::Task<void> RecordingLogSearch::submitLogs(std::vector<logging::LogEvent> events,
                                                 std::optional<CorrelationId> id) {
  if (events.empty()) co_return;  // as the real one: nothing is sent for an empty list
  record("LOGS", id, "");
  // back() is the event recorded one line above, as nothing suspends in between.
  for (const auto& event : events) sent.back().lines.push_back(event.messageTemplate->render());
}

QCoro::Task<void> RecordingLogSearch::submitAppCrashed(std::optional<CorrelationId> id, const UnrecoverableError& e,
                                                       std::string) {
  record("APP_CRASHED", id, e.message());
  co_return;
}

QCoro::Task<void> RecordingLogSearch::submitRenderingError(std::optional<CorrelationId> id, const RenderingError& e,
                                                           std::string) {
  record("RENDERING_ERROR", id, e.message());
  co_return;
}

QCoro::Task<void> RecordingLogSearch::submitRuntimeError(std::optional<CorrelationId> id, const UncategorizedError& e,
                                                         std::string) {
  record("RUNTIME_ERROR", id, e.message());
  co_return;
}

feature_flags::FeatureFlagPtr FixedFeatureFlags::getFeatureFlag(feature_flags::FeatureFlagName name) const {
  return std::make_shared<feature_flags::BinaryFeatureFlag>(name, enabled_.count(name) > 0);
}

// Lists the enabled flags only, so the default set gives an empty list, while getFeatureFlag also
// answers for flags that are off.
std::vector<feature_flags::FeatureFlagPtr> FixedFeatureFlags::getAllFeatureFlags() const {
  std::vector<feature_flags::FeatureFlagPtr> flags;
  for (auto name : enabled_) flags.push_back(getFeatureFlag(name));
  return flags;
}

Stream<feature_flags::FeatureFlagPtr> FixedFeatureFlags::getFeatureFlagStream(feature_flags::FeatureFlagName) const {
  // Nothing is ever published on it: the flags are fixed, so subscribers hear of no change.
  static BroadcastSubject<feature_flags::FeatureFlagPtr> silent;
  return silent.stream();
}

namespace {

// Global because the logger creates the appender through a factory and knows no LogCapture. Two
// captures alive at once would share the list, and destroying one empties it for both.
std::mutex gCaptureMutex;
std::vector<LogCapture::Line> gCaptured;
constexpr const char* kCaptureAppender = "Capture";

// Runs on the dispatcher worker, so the lines go to a locked list.
class CaptureAppender final : public logging::LogAppender {
protected:
  QCoro::Task<void> writeToTarget(std::string line, const logging::LogEvent& event) override {
    // Held to the end of the body; a co_await added below would keep the mutex locked across a
    // suspension.
    std::lock_guard lock(gCaptureMutex);
    gCaptured.push_back({event.level, event.loggerName, event.messageTemplate->render(), std::move(line)});
    co_return;
  }
};

class CaptureAppenderFactory final : public logging::AppenderFactory {
public:
  std::shared_ptr<logging::LogAppender> create() const override { return std::make_shared<CaptureAppender>(); }
};

}  // namespace

LogCapture::LogCapture() {
  auto context = logging::LoggerContextInstance::get();
  // The factory comes first, since the rule in the configuration below refers to the appender by
  // this name.
  context->registerAppenderFactory(kCaptureAppender, std::make_shared<CaptureAppenderFactory>());
  context->configure(logging::LoggerConfiguration(logging::LogLevel::debug, {logging::Rule(kCaptureAppender)}));
}

LogCapture::~LogCapture() {
  auto context = logging::LoggerContextInstance::get();
  // The rule goes before the list is cleared, and the lock is taken only afterwards, so a writer
  // can finish meanwhile.
  context->configure(context->configuration().withoutRulesFor(kCaptureAppender));
  std::lock_guard lock(gCaptureMutex);
  gCaptured.clear();
}

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard lock(gCaptureMutex);
  return gCaptured;
}

std::optional<LogCapture::Line> LogCapture::find(const std::string& message) const {
  // Searches a copy, so the mutex is free during the comparison and the returned line belongs to
  // the caller.
  for (auto& line : lines())
    if (line.message == message) return line;
  return std::nullopt;
}

bool LogCapture::waitFor(const std::string& message) const {
  return processEventsUntil([&] { return find(message).has_value(); }, std::chrono::seconds(5));
}

}  // namespace halvex::test
