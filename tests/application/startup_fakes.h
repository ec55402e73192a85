#pragma once
// Fakes shared by the start-up and error-catching tests: a shell that records what the program
// would show, a log search that records what it would send, and a capture of log lines.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/app_shell/app_shell.h"
#include "application/log_search/log_search_events_service.h"
#include "halvex_logging/logger.h"

namespace halvex::test {

// Everything the program did, in order, as short texts ("shell.runRootApp", "database.initialize").
struct Journal {
  std::vector<std::string> entries;
  void add(std::string entry) { entries.push_back(std::move(entry)); }
  bool contains(const std::string& entry) const;
  // Position of the first entry equal to `entry`, -1 when absent.
  int indexOf(const std::string& entry) const;
};

class RecordingShell final : public startup::AppShell {
public:
  explicit RecordingShell(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  void ensureInitialized() override {}
  void deferFirstFrame() override { journal_->add("shell.deferFirstFrame"); }
  void allowFirstFrame() override { journal_->add("shell.allowFirstFrame"); }
  void runUnrecoverableStateApp() override { journal_->add("shell.runUnrecoverableStateApp"); }
  void runRootApp(const startup::AppColors& colors) override {
    journal_->add("shell.runRootApp");
    rootColors = colors;
  }
  std::optional<startup::AppColors> rootColors;

private:
  std::shared_ptr<Journal> journal_;
};

// What the log search was asked to send.
struct SentEvent {
  std::string type;  // "LOGS", "APP_CRASHED", "RENDERING_ERROR", "RUNTIME_ERROR"
  std::optional<std::string> correlationId;
  std::vector<std::string> lines;  // LOGS: the rendered messages
  std::string message;             // errors: the error's message
};

class RecordingLogSearch final : public cloud::LogSearchEventsService {
public:
  std::vector<SentEvent> sent;
  std::vector<SentEvent> ofType(const std::string& type) const;

  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent> events, std::optional<CorrelationId> id) override;
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId> id, const UnrecoverableError& e,
                                     std::string) override;
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId> id, const RenderingError& e,
                                         std::string) override;
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId> id, const UncategorizedError& e,
                                       std::string) override;

private:
  void record(std::string type, const std::optional<CorrelationId>& id, std::string message);
};

// The given flags are on, every other is off.
class FixedFeatureFlags final : public feature_flags::FeatureFlagRepository {
public:
  explicit FixedFeatureFlags(std::set<feature_flags::FeatureFlagName> enabled = {}) : enabled_(std::move(enabled)) {}
  feature_flags::FeatureFlagPtr getFeatureFlag(feature_flags::FeatureFlagName name) const override;
  std::vector<feature_flags::FeatureFlagPtr> getAllFeatureFlags() const override;
  Stream<feature_flags::FeatureFlagPtr> getFeatureFlagStream(feature_flags::FeatureFlagName name) const override;

private:
  std::set<feature_flags::FeatureFlagName> enabled_;
};

// Log lines of the whole process while it lives, written by a "Capture" appender.
class LogCapture {
public:
  struct Line {
    logging::LogLevel level;
    std::string loggerName;
    std::string message;
    std::string formatted;
  };
  LogCapture();
  ~LogCapture();
  std::vector<Line> lines() const;
  // Waits until a line with that message arrives; false on time-out.
  bool waitFor(const std::string& message) const;
  std::optional<Line> find(const std::string& message) const;
};

}  // namespace halvex::test
