#include "ui/settings/debug_settings_cubit.h"

#include "shared/async/tasks.h"

namespace halvex::ui {

DebugSettingsCubit::DebugSettingsCubit(std::shared_ptr<settings::DebugSettingsService> settings)
    : SafeCubit(DebugSettingsState{}), settings_(std::move(settings)) {}

void DebugSettingsCubit::start() { fireAndForget(setDebugSettings()); }

void DebugSettingsCubit::emitWith(const std::function<void(DebugSettingsState&)>& change) {
  DebugSettingsState next = state();
  change(next);
  emitState(std::move(next));
}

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
  auto reloading = setDebugSettings();
  co_await std::move(reloading);
}

QCoro::Task<void> DebugSettingsCubit::setLoadExternalProfiles(bool value) {
  const auto keepAlive = weak_from_this().lock();
  auto storing = settings_->setLoadExternalProfiles(value);
  co_await std::move(storing);
  emitWith([value](DebugSettingsState& s) { s.loadExternalProfiles = value; });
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
  auto reading = settings_->getStatsForNerds();
  const bool on = co_await std::move(reading);
  auto storing = setStatsForNerds(!on);
  co_await std::move(storing);
}

QCoro::Task<void> DebugSettingsCubit::incrementDebugModeEnablerClickCounter() {
  const auto keepAlive = weak_from_this().lock();
  const auto now = Clock::current().now();
  // The window starts at the first tap and is not extended by later ones.
  if (clicks_ > 0 && now - firstClick_ >= kTapWindow) clicks_ = 0;
  if (clicks_ == 0) firstClick_ = now;
  if (++clicks_ != kTapsToEnable) co_return;
  clicks_ = 0;
  auto enabling = setDebugMode(true);
  co_await std::move(enabling);
}

}  // namespace halvex::ui
