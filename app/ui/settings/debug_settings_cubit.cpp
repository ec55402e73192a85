/*
 * Loads and stores the debug switches through DebugSettingsService and publishes them as one
 * state, along with the external profiles' folder, errors and pending changes. Setters store first
 * and publish afterwards. While external profiles are on, a folder watch records changed paths,
 * and a single loop per watch waits for them to settle, validates and removes what it has covered.
 * watchGeneration_ ties this together: each start or stop of watching raises it, and work resumed
 * with an older number gives up. Since the methods are coroutines, most hold a shared pointer to
 * the cubit until they finish.
 */
#include "ui/settings/debug_settings_cubit.h"

#include <QUrl>

#include <algorithm>

#include "shared/async/tasks.h"

namespace halvex::ui {

namespace {

// A free coroutine with a by-value parameter, so the dependencies and the use case live in its
// frame until the check ends. In a coroutine lambda the captures would live only as long as the
// lambda object.
QCoro::Task<std::vector<ExternalProfileError>> checkExternalProfiles(
    ValidateExternalProfileUseCase::Dependencies dependencies) {
  ValidateExternalProfileUseCase useCase(std::move(dependencies));
  auto checking = useCase.execute();
  co_return co_await std::move(checking);
}

}  // namespace

std::function<QCoro::Task<std::vector<ExternalProfileError>>()> DebugSettingsExternalProfiles::validating(
    ValidateExternalProfileUseCase::Dependencies dependencies) {
  // Copies the dependencies for each call, so the function can be called again for later checks.
  return [dependencies] { return checkExternalProfiles(dependencies); };
}

DebugSettingsCubit::DebugSettingsCubit(std::shared_ptr<settings::DebugSettingsService> settings,
                                       std::optional<DebugSettingsExternalProfiles> externalProfiles)
    : SafeCubit(DebugSettingsState{}), settings_(std::move(settings)), externalProfiles_(std::move(externalProfiles)) {
  // A caller can supply its own wait; the fixed delay is only the default.
  if (externalProfiles_ && !externalProfiles_->settle)
    externalProfiles_->settle = [] { return delay(kExternalProfilesSettleTime); };
}

DebugSettingsCubit::~DebugSettingsCubit() { stopWatchingExternalProfiles(); }

void DebugSettingsCubit::start() { fireAndForget(setup()); }

QCoro::Task<void> DebugSettingsCubit::setup() {
  // Keeps the cubit alive until the coroutine ends, even if its last outside owner lets go during
  // a wait. lock() gives null instead of throwing when no shared pointer owns the cubit. The other
  // coroutines below do the same.
  const auto keepAlive = weak_from_this().lock();
  auto reading = setDebugSettings();
  co_await std::move(reading);
  // Debug mode is not asked: the service reports external profiles off while it is off.
  if (state().loadExternalProfiles) {
    auto watching = listenToExternalProfileChanges();
    co_await std::move(watching);
  }
}

void DebugSettingsCubit::close() {
  stopWatchingExternalProfiles();
  SafeCubit::close();
}

// Changes a copy of the state as it is at this moment. Called after the waits, it therefore keeps
// what other methods published in the meantime.
void DebugSettingsCubit::emitWith(const std::function<void(DebugSettingsState&)>& change) {
  DebugSettingsState next = state();
  change(next);
  emitState(std::move(next));
}

// Reads the settings one after another and publishes them in a single emission, so listeners never
// see a half-loaded state. The emission replaces the whole state: folder, errors and pending
// changes start out empty again until listenToExternalProfileChanges() fills them.
QCoro::Task<void> DebugSettingsCubit::setDebugSettings() {
  const auto keepAlive = weak_from_this().lock();
  DebugSettingsState read;
  {
    auto reading = settings_->getDebugMode();
    read.debugMode = co_await std::move(reading);
  }
  {
    auto reading = settings_->getLoadExternalProfiles();
    read.loadExternalProfiles = co_await std::move(reading);
  }
  {
    auto reading = settings_->getAlwaysReadAfterWrite();
    read.alwaysReadAfterWrite = co_await std::move(reading);
  }
  {
    auto reading = settings_->getLogToSystem();
    read.logToSystem = co_await std::move(reading);
  }
  {
    auto reading = settings_->getLogToFiles();
    read.logToFiles = co_await std::move(reading);
  }
  {
    auto reading = settings_->getShowLogOnErrors();
    read.showLogOnErrors = co_await std::move(reading);
  }
  {
    auto reading = settings_->getStatsForNerds();
    read.statsForNerds = co_await std::move(reading);
  }
  {
    auto reading = settings_->getEnable9600Baud();
    read.enable9600Baud = co_await std::move(reading);
  }
  {
    auto reading = settings_->getShowRawData();
    read.showRawData = co_await std::move(reading);
  }
  emitState(read);
}

QCoro::Task<void> DebugSettingsCubit::setDebugMode(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setDebugMode(value);
  co_await std::move(storing);
  // Reads everything again, not just this switch, because the service's answer for external
  // profiles depends on debug mode.
  auto reloading = setDebugSettings();
  co_await std::move(reloading);
  if (!value) {
    stopWatchingExternalProfiles();
  } else if (state().loadExternalProfiles) {
    auto watching = listenToExternalProfileChanges();
    co_await std::move(watching);
  }
}

QCoro::Task<void> DebugSettingsCubit::setLoadExternalProfiles(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setLoadExternalProfiles(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) {
    s.loadExternalProfiles = value;
    // Errors and pending changes mean nothing without external profiles; clearing them also lets
    // the card close its error dialog.
    if (!value) {
      s.externalProfileErrors.clear();
      s.externalProfileChanges.clear();
    }
  });
  if (value) {
    auto watching = listenToExternalProfileChanges();
    co_await std::move(watching);
  } else {
    stopWatchingExternalProfiles();
  }
}

QCoro::Task<void> DebugSettingsCubit::setAlwaysReadAfterWrite(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setAlwaysReadAfterWrite(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.alwaysReadAfterWrite = value; });
}

QCoro::Task<void> DebugSettingsCubit::setLogToSystem(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setLogToSystem(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.logToSystem = value; });
}

QCoro::Task<void> DebugSettingsCubit::setLogToFile(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setLogToFiles(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) {
    s.logToFiles = value;
    // Showing the log on errors depends on file logging, so the published state drops it too.
    if (!value) s.showLogOnErrors = false;
  });
}

QCoro::Task<void> DebugSettingsCubit::setShowLogOnErrors(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setShowLogOnErrors(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.showLogOnErrors = value; });
}

QCoro::Task<void> DebugSettingsCubit::setStatsForNerds(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setStatsForNerds(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.statsForNerds = value; });
}

QCoro::Task<void> DebugSettingsCubit::setEnable9600Baud(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setEnable9600Baud(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.enable9600Baud = value; });
}

QCoro::Task<void> DebugSettingsCubit::setShowRawData(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setShowRawData(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.showRawData = value; });
}

QCoro::Task<void> DebugSettingsCubit::toggleStatsForNerds() {
  const auto keepAlive = weak_from_this().lock();
  // Asks the service rather than the state, so the toggle is right even before the settings have
  // been loaded.
  auto reading = settings_->getStatsForNerds();
  const bool on = co_await std::move(reading);
  auto storing = setStatsForNerds(!on);
  co_await std::move(storing);
}

// Turns debug mode on after kTapsToEnable taps within kTapWindow of the first one. A tap that
// comes exactly kTapWindow after the first is already too late: it resets the count and becomes
// tap 1 of a new window.
QCoro::Task<void> DebugSettingsCubit::incrementDebugModeEnablerClickCounter() {
  const auto keepAlive = weak_from_this().lock();
  const auto now = Clock::current().now();
  // The window starts at the first tap and is not extended by later ones.
  if (clicks_ > 0 && now - firstClick_ >= kTapWindow) clicks_ = 0;
  if (clicks_ == 0) firstClick_ = now;
  if (++clicks_ != kTapsToEnable) co_return;
  // Reset before the wait, so that taps arriving during it start a new series.
  clicks_ = 0;
  auto enabling = setDebugMode(true);
  co_await std::move(enabling);
}

// Ends the current watch and makes all work begun for it outdated. The subscription is cancelled
// before the watch whose stream it listens to is destroyed.
void DebugSettingsCubit::stopWatchingExternalProfiles() {
  ++watchGeneration_;
  changes_.cancel();
  watch_.reset();
}

// Replaces any current watch by a new one: locates the folder, publishes it, validates once and
// only then starts watching. Each wait may be overtaken by another call. If this call runs as
// generation 5 and a second one raises the number to 6, this one finds 5 != 6 after its wait and
// leaves without touching the newer watch.
QCoro::Task<void> DebugSettingsCubit::listenToExternalProfileChanges() {
  const auto keepAlive = weak_from_this().lock();
  stopWatchingExternalProfiles();
  if (!externalProfiles_ || isClosed()) co_return;
  // Read after the stop above, which has just raised the number.
  const int generation = watchGeneration_;
  auto paths = externalProfiles_->paths;
  auto locating = paths->getExternalProfilesDirectory();
  const std::filesystem::path folder = co_await std::move(locating);
  if (generation != watchGeneration_ || isClosed()) co_return;
  // Published before the check, so the card can offer the folder while validation still runs.
  emitWith([&folder](DebugSettingsState& s) { s.externalProfilesFolder = folder.string(); });
  auto validating = validateExternalProfiles();
  co_await std::move(validating);
  // A newer watch, or none, was asked for meanwhile.
  if (generation != watchGeneration_ || isClosed()) co_return;
  watch_ = std::make_unique<ExternalProfilesFolderWatch>(folder);
  std::weak_ptr<DebugSettingsCubit> weak = weak_from_this();
  changes_ = watch_->changes().listen([this, weak, generation](const std::string& path) {
    const auto self = weak.lock();
    if (!self || generation != watchGeneration_) return;
    emitWith([&path](DebugSettingsState& s) { s.externalProfileChanges.push_back(path); });
    // A burst of changes starts one loop only; later paths just join the list. A new generation
    // starts its own loop even if one of an older generation is still waiting.
    if (processingGeneration_ != generation) {
      processingGeneration_ = generation;
      fireAndForget(processExternalProfileChanges(generation));
    }
  });
}

// Repeats settling and validating until no change is pending.
QCoro::Task<void> DebugSettingsCubit::processExternalProfileChanges(int generation) {
  const auto keepAlive = weak_from_this().lock();
  while (!state().externalProfileChanges.empty()) {
    // Changes that arrive meanwhile are checked by this same pass.
    auto settle = externalProfiles_->settle;
    auto waiting = settle();
    co_await std::move(waiting);
    // The wait may have outlived its watch, the cubit or the setting; a check would then be
    // pointless.
    if (generation != watchGeneration_ || isClosed() || !state().loadExternalProfiles) break;
    // Counts what this check covers. With 3 paths pending and 2 more arriving during validation,
    // the first 3 are erased, and the remaining 2 cause another round.
    const size_t seen = state().externalProfileChanges.size();
    auto validating = validateExternalProfiles();
    co_await std::move(validating);
    if (generation != watchGeneration_ || isClosed()) break;
    // Changes made while the check ran are kept for another pass.
    emitWith([seen](DebugSettingsState& s) {
      // The list may have been emptied meanwhile, for instance by a reload of the settings, so the
      // count is limited to its present size.
      s.externalProfileChanges.erase(s.externalProfileChanges.begin(),
                                     s.externalProfileChanges.begin() +
                                         static_cast<std::ptrdiff_t>(std::min(seen, s.externalProfileChanges.size())));
    });
  }
  // Clears only its own mark; if a newer generation has set the mark, its loop is still running.
  if (processingGeneration_ == generation) processingGeneration_ = -1;
}

QCoro::Task<void> DebugSettingsCubit::validateExternalProfiles() {
  const auto keepAlive = weak_from_this().lock();
  auto validate = externalProfiles_->validate;
  auto checking = validate();
  std::vector<ExternalProfileError> errors = co_await std::move(checking);
  if (isClosed()) co_return;
  if (!errors.empty() && state().showLogOnErrors && externalProfiles_->errorLog)
    fireAndForget(externalProfiles_->errorLog->showLogOnErrors());
  // Replaces the earlier errors as a whole, so a check without errors clears them.
  emitWith([&errors](DebugSettingsState& s) { s.externalProfileErrors = std::move(errors); });
}

// Gives false when nothing can open the folder, which the card reports to the user; otherwise the
// launcher's answer is passed on.
QCoro::Task<bool> DebugSettingsCubit::openExternalProfilesFolder() {
  const auto keepAlive = weak_from_this().lock();
  if (!externalProfiles_ || !externalProfiles_->launcher) co_return false;
  auto launcher = externalProfiles_->launcher;
  auto locating = externalProfiles_->paths->getExternalProfilesDirectory();
  const std::filesystem::path folder = co_await std::move(locating);
  // A folder that is not there yet cannot be opened, and the user wants to put files into it.
  std::error_code ignored;
  // A failure is not reported here; what counts is whether the launcher can open the folder.
  std::filesystem::create_directories(folder, ignored);
  // The launcher takes a URL, so the path is turned into a file URL first.
  auto opening = launcher->launch(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString());
  co_return co_await std::move(opening);
}

}  // namespace halvex::ui
