/*
 * Reads and writes the debug options in a settings repository and works out which of them count at
 * the moment. Getters keep no cache: they ask the repository on each call, and most pass through a
 * gate that answers false while debug mode is off. Setters store the value and, where an option
 * has a stream, emit it; changing debug mode also recomputes the options that depend on it. The
 * factory first builds the object, then attaches the streams, and only then hands it out.
 * initialize is a separate step that turns on the logging the settings ask for.
 */
#include "application/use_cases/settings/general_settings/debug_settings_service.h"

#include "application/repositories/read_on_listen.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::settings {
namespace {

using BoolRead = QCoro::Task<std::optional<bool>> (SettingsRepository::*)();
using BoolWrite = QCoro::Task<void> (SettingsRepository::*)(bool);

std::string text(bool value) { return value ? "true" : "false"; }

// The shared_from_this base exists for attachStreams, so instances must be owned by a shared_ptr.
// The coroutines use members after suspending and hold no reference to the service themselves, so
// the caller must keep it alive until a task finishes.
class DebugSettingsServiceImpl final : public DebugSettingsService,
                                       public std::enable_shared_from_this<DebugSettingsServiceImpl> {
public:
  // A null logger is replaced by one looked up by name, so logger_ need not be passed in. Streams
  // are not attached here, because weak_from_this is still empty during construction.
  DebugSettingsServiceImpl(std::shared_ptr<SettingsRepository> repository,
                           std::shared_ptr<logging::LogToFilesUseCase> logToFiles,
                           std::shared_ptr<logging::LogToSystemConsoleUseCase> logToSystem,
                           std::shared_ptr<feature_flags::FeatureFlagRepository> flags, logging::LoggerPtr logger)
      : repository_(std::move(repository)),
        logToFiles_(std::move(logToFiles)),
        logToSystem_(std::move(logToSystem)),
        flags_(std::move(flags)),
        logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("DebugSettingsService")) {}

  void attachStreams() {
    // Weak on purpose: the subjects are members, so a shared_ptr kept inside them would make the
    // service own itself and never be freed.
    std::weak_ptr<void> self = weak_from_this();
    using Impl = DebugSettingsServiceImpl;
    // The service's own getters are handed over, not repository reads, so values obtained through
    // them follow the same defaults and the same debug-mode gate as a direct call.
    readOnEveryListen(self, debugMode_, this, &Impl::getDebugMode);
    readOnEveryListen(self, loadExternalProfiles_, this, &Impl::getLoadExternalProfiles);
    readOnEveryListen(self, showRawData_, this, &Impl::getShowRawData);
    readOnEveryListen(self, statsForNerds_, this, &Impl::getStatsForNerds);
  }

  // Cannot go through gated, which itself calls this method and would recurse without end. A value
  // that was never stored counts as off.
  QCoro::Task<bool> getDebugMode() override {
    auto reading = repository_->getDebugMode();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(false);
  }

  QCoro::Task<void> setDebugMode(bool value) override {
    // Must come first: the getters awaited below read debug mode back from the repository and
    // would otherwise work with the old value.
    co_await repository_->setDebugMode(value);
    debugMode_.add(value);
    // Applies the effective value, not the stored one. With console logging stored as true,
    // turning debug mode off makes the getter return false and disables it; the stored true stays,
    // so turning debug mode on again brings it back.
    co_await switchLogging(*logToSystem_, co_await getLogToSystem());
    co_await switchLogging(*logToFiles_, co_await getLogToFiles());
    // Listeners get the recomputed values although the options themselves were not written: a
    // stored true is emitted as false when debug mode goes off and as true when it comes back.
    loadExternalProfiles_.add(co_await getLoadExternalProfiles());
    showRawData_.add(co_await getShowRawData());
    statsForNerds_.add(co_await getStatsForNerds());
    logger_->debug("Changed debug mode to {Value}", {text(value)});
  }
  Stream<bool> debugModeActiveStream() override { return debugMode_.stream(); }

  QCoro::Task<bool> getLogToFiles() override {
    // With this flag debug mode is not consulted at all, so switching it leaves file logging as it
    // was.
    if (flags_->isEnabled(feature_flags::FeatureFlagName::debugSettingFileLoggingOptOut)) {
      auto reading = repository_->getLogToFiles();
      const auto stored = co_await std::move(reading);
      // Here a missing value means on, unlike in gated, where it means off; a stored false still
      // turns file logging off.
      co_return stored.value_or(true);
    }
    co_return co_await gated(&SettingsRepository::getLogToFiles);
  }
  QCoro::Task<void> setLogToFiles(bool value) override {
    if (value) {
      // The switch happens before the value is stored, so if enable throws, the repository keeps
      // its earlier setting.
      co_await logToFiles_->enable();
    } else {
      co_await logToFiles_->disable();
      // Showing the log on errors depends on file logging, so it is cleared for good here. Turning
      // file logging on later does not restore it, whereas switching debug mode off only masks the
      // stored choices.
      co_await repository_->setShowLogToErrors(false);
    }
    co_await repository_->setLogToFiles(value);
    logger_->debug("Changed log to files to {Value}", {text(value)});
  }

  // Not a coroutine itself: it passes on the task that gated creates, as the other one-line
  // getters do.
  QCoro::Task<bool> getLogToSystem() override { return gated(&SettingsRepository::getLogToSystem); }
  QCoro::Task<void> setLogToSystem(bool value) override {
    co_await switchLogging(*logToSystem_, value);
    co_await repository_->setLogToSystem(value);
    logger_->debug("Changed log to system to {Value}", {text(value)});
  }

  QCoro::Task<bool> getShowLogOnErrors() override {
    auto askingDebugMode = getDebugMode();
    // Not redundant with the next check: under the opt-out flag getLogToFiles can be true while
    // debug mode is off.
    if (!co_await std::move(askingDebugMode)) co_return false;
    auto askingFiles = getLogToFiles();
    if (!co_await std::move(askingFiles)) co_return false;
    auto reading = repository_->getShowLogToErrors();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(false);
  }
  QCoro::Task<void> setShowLogOnErrors(bool value) override {
    // The null subject means this option has no stream, so a change is noticed only at the next
    // read.
    return storeAndLog(&SettingsRepository::setShowLogToErrors, nullptr, value, "Changed show log on errors to {Value}");
  }

  QCoro::Task<bool> getLoadExternalProfiles() override { return gated(&SettingsRepository::getLoadExternalProfiles); }
  QCoro::Task<void> setLoadExternalProfiles(bool value) override {
    return storeAndLog(&SettingsRepository::setLoadExternalProfiles, &loadExternalProfiles_, value,
                       "Changed load external profiles to {Value}");
  }
  Stream<bool> loadExternalProfilesStream() override { return loadExternalProfiles_.stream(); }

  QCoro::Task<bool> getShowRawData() override { return gated(&SettingsRepository::getShowRawData); }
  QCoro::Task<void> setShowRawData(bool value) override {
    return storeAndLog(&SettingsRepository::setShowRawData, &showRawData_, value, "Changed show raw data to {Value}");
  }
  Stream<bool> showRawDataStream() override { return showRawData_.stream(); }

  QCoro::Task<bool> getStatsForNerds() override { return gated(&SettingsRepository::getStatsForNerds); }
  QCoro::Task<void> setStatsForNerds(bool value) override {
    statsForNerds_.add(value);  // emitted before it is stored, and not logged
    co_await repository_->setStatsForNerds(value);
  }
  Stream<bool> statsForNerdsStream() override { return statsForNerds_.stream(); }

  QCoro::Task<bool> getEnable9600Baud() override { return gated(&SettingsRepository::getEnable9600Baud); }
  QCoro::Task<void> setEnable9600Baud(bool value) override {
    return storeAndLog(&SettingsRepository::setEnable9600Baud, nullptr, value, "Changed enable 9600 baud rate to {Value}");
  }

  QCoro::Task<bool> getAlwaysReadAfterWrite() override { return gated(&SettingsRepository::getAlwaysReadAfterWrite); }
  QCoro::Task<void> setAlwaysReadAfterWrite(bool value) override {
    return storeAndLog(&SettingsRepository::setAlwaysReadAfterWrite, nullptr, value,
                       "Changed always read after write to {Value}");
  }

  QCoro::Task<void> initialize() override {
    // These are effective values, read through the getters. With debug mode off, the opt-out flag
    // on and nothing stored, logToFiles is true and the other seven are false, so only file
    // logging gets enabled below.
    bool debugMode = co_await getDebugMode();
    bool loadExternalProfiles = co_await getLoadExternalProfiles();
    bool alwaysReadAfterWrite = co_await getAlwaysReadAfterWrite();
    bool logToSystem = co_await getLogToSystem();
    bool logToFiles = co_await getLogToFiles();
    bool showLogOnErrors = co_await getShowLogOnErrors();
    bool statsForNerds = co_await getStatsForNerds();
    bool showRawData = co_await getShowRawData();
    logger_->debug("Debug mode: {Value}", {text(debugMode)});
    logger_->debug("Load external profiles: {Value}", {text(loadExternalProfiles)});
    logger_->debug("Always read after write: {Value}", {text(alwaysReadAfterWrite)});
    logger_->debug("Log to system: {Value}", {text(logToSystem)});
    logger_->debug("Log to files: {Value}", {text(logToFiles)});
    logger_->debug("Show log on errors: {Value}", {text(showLogOnErrors)});
    logger_->debug("Stats for nerds: {Value}", {text(statsForNerds)});
    logger_->debug("Show raw data: {Value}", {text(showRawData)});
    // Only enables: a false value leaves the logging as it is and does not call disable.
    if (logToFiles) co_await logToFiles_->enable();
    if (logToSystem) co_await logToSystem_->enable();
  }

private:
  // False while debug mode is off; else the stored value, false when not stored.
  QCoro::Task<bool> gated(BoolRead read) {
    // Named tasks: GCC 12 leaks a task left as a temporary inside the awaited expression.
    auto asking = getDebugMode();
    const bool debugMode = co_await std::move(asking);
    // Returns before the option is read, so its stored value is neither needed nor changed.
    if (!debugMode) co_return false;
    // The outer parentheses are required, since a call binds tighter than .*; the explicit
    // dereference is there because shared_ptr has no ->* operator.
    auto reading = ((*repository_).*read)();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(false);
  }

  // A template because the two logging use cases are passed as their own types; it needs just
  // enable and disable. The reference must stay valid until the task ends, which holds as callers
  // await it at once.
  template <typename UseCase>
  static QCoro::Task<void> switchLogging(UseCase& useCase, bool on) {
    if (on) co_await useCase.enable();
    else co_await useCase.disable();
  }

  // Store, emit, log, in that order: if storing throws, listeners hear nothing and no change is
  // logged. line is kept as a bare pointer across the suspension, so pass a string literal, not
  // the c_str() of a temporary.
  QCoro::Task<void> storeAndLog(BoolWrite store, BroadcastSubject<bool>* subject, bool value, const char* line) {
    co_await ((*repository_).*store)(value);
    if (subject) subject->add(value);
    logger_->debug(line, {text(value)});
  }

  std::shared_ptr<SettingsRepository> repository_;
  std::shared_ptr<logging::LogToFilesUseCase> logToFiles_;
  std::shared_ptr<logging::LogToSystemConsoleUseCase> logToSystem_;
  std::shared_ptr<feature_flags::FeatureFlagRepository> flags_;
  logging::LoggerPtr logger_;
  // One subject for each option that offers a stream; setDebugMode emits on all four.
  BroadcastSubject<bool> debugMode_, loadExternalProfiles_, showRawData_, statsForNerds_;
};

}  // namespace

std::shared_ptr<DebugSettingsService> DebugSettingsServiceFactory::create(
    std::shared_ptr<SettingsRepository> repository, std::shared_ptr<logging::LogToFilesUseCase> logToFiles,
    std::shared_ptr<logging::LogToSystemConsoleUseCase> logToSystem,
    std::shared_ptr<feature_flags::FeatureFlagRepository> flags, logging::LoggerPtr logger) {
  // make_shared sets up the ownership that weak_from_this relies on in the next step.
  auto service = std::make_shared<DebugSettingsServiceImpl>(std::move(repository), std::move(logToFiles),
                                                            std::move(logToSystem), std::move(flags), std::move(logger));
  // Done before returning, so no caller can get a stream that is not yet attached.
  service->attachStreams();
  return service;
}

void addDebugSettingsService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<DebugSettingsService>([](ioc::ServiceProvider& locator) {
    // No logger is passed, so the default null makes the constructor look one up by name.
    return DebugSettingsServiceFactory::create(
        locator.get<SettingsRepository>(), locator.get<logging::LogToFilesUseCase>(),
        locator.get<logging::LogToSystemConsoleUseCase>(), locator.get<feature_flags::FeatureFlagRepository>());
  });
}

}  // namespace halvex::settings
