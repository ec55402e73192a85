#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "shared/async/clock.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct DebugSettingsState {
  bool debugMode = false;
  bool loadExternalProfiles = false;
  bool alwaysReadAfterWrite = false;
  bool logToSystem = false;
  bool logToFiles = false;
  bool showLogOnErrors = false;
  bool statsForNerds = false;
  bool enable9600Baud = false;
  bool showRawData = false;
  bool operator==(const DebugSettingsState&) const = default;
};

// The debug settings of the whole program, and the hidden gesture that switches debug mode on:
// five taps within 2 s of the first.
class DebugSettingsCubit final : public SafeCubit<DebugSettingsState>,
                                 public std::enable_shared_from_this<DebugSettingsCubit> {
public:
  explicit DebugSettingsCubit(std::shared_ptr<settings::DebugSettingsService> settings);
  // Reads the stored settings once the holder is shared.
  void start();

  QCoro::Task<void> setDebugSettings();
  QCoro::Task<void> setDebugMode(bool value);
  QCoro::Task<void> setLoadExternalProfiles(bool value);
  QCoro::Task<void> setAlwaysReadAfterWrite(bool value);
  QCoro::Task<void> setLogToSystem(bool value);
  QCoro::Task<void> setLogToFile(bool value);
  QCoro::Task<void> setShowLogOnErrors(bool value);
  QCoro::Task<void> setStatsForNerds(bool value);
  QCoro::Task<void> setEnable9600Baud(bool value);
  QCoro::Task<void> setShowRawData(bool value);
  QCoro::Task<void> toggleStatsForNerds();
  // One tap on the app version card.
  QCoro::Task<void> incrementDebugModeEnablerClickCounter();

  static constexpr std::chrono::seconds kTapWindow{2};
  static constexpr int kTapsToEnable = 5;

private:
  void emitWith(const std::function<void(DebugSettingsState&)>& change);

  std::shared_ptr<settings::DebugSettingsService> settings_;
  int clicks_ = 0;
  Clock::TimePoint firstClick_{};
};

}  // namespace halvex::ui
