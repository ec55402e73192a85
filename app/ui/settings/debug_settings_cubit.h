#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/use_cases/external_profiles/validate_external_profile_use_case.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "shared/async/clock.h"
#include "shared/base/url_launcher.h"
#include "shared/storage/storage_path_provider.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/error_log/error_log_handler.h"
#include "ui/settings/external_profiles_folder_watch.h"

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
  // Paths changed in the external profiles folder and not checked yet.
  std::vector<std::string> externalProfileChanges;
  // The files that failed the last check of the external profiles folder.
  std::vector<ExternalProfileError> externalProfileErrors;
  // Where external profiles are put, once it is watched; empty before.
  std::string externalProfilesFolder;
  bool operator==(const DebugSettingsState&) const = default;
};

// What watching the external profiles folder needs.
struct DebugSettingsExternalProfiles {
  // Checks every profile of the folder, registers the valid ones and answers the failed files.
  std::function<QCoro::Task<std::vector<ExternalProfileError>>()> validate;
  std::shared_ptr<storage::StoragePathProvider> paths;
  // Opens the log after failed profiles when the debug settings ask for it; may be none.
  std::shared_ptr<ErrorLogHandler> errorLog;
  // The wait that gathers a burst of changes before the folder is checked again.
  std::function<QCoro::Task<void>()> settle;
  // Opens the folder for the user; may be none.
  std::shared_ptr<UrlLauncher> launcher;

  // The check of the delivered use case over the program's repositories.
  static std::function<QCoro::Task<std::vector<ExternalProfileError>>()> validating(
      ValidateExternalProfileUseCase::Dependencies dependencies);
};

// The debug settings of the whole program, and the hidden gesture that switches debug mode on:
// five taps within 2 s of the first. While external profiles are loaded it watches their folder
// and checks the profiles again after every burst of changes.
class DebugSettingsCubit final : public SafeCubit<DebugSettingsState>,
                                 public std::enable_shared_from_this<DebugSettingsCubit> {
public:
  // Without the external profiles' needs the folder is not watched.
  explicit DebugSettingsCubit(std::shared_ptr<settings::DebugSettingsService> settings,
                              std::optional<DebugSettingsExternalProfiles> externalProfiles = std::nullopt);
  ~DebugSettingsCubit() override;
  // Reads the stored settings once the holder is shared, then watches the folder when asked to.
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
  // Makes the external profiles folder if missing and opens it; false when it could not be opened
  // (nothing to open folders with on this desktop, or no launcher).
  QCoro::Task<bool> openExternalProfilesFolder();
  // One tap on the app version card.
  QCoro::Task<void> incrementDebugModeEnablerClickCounter();
  void close() override;

  bool isWatchingExternalProfiles() const { return watch_ != nullptr; }

  static constexpr std::chrono::seconds kTapWindow{2};
  static constexpr int kTapsToEnable = 5;
  static constexpr std::chrono::seconds kExternalProfilesSettleTime{2};

private:
  QCoro::Task<void> setup();
  QCoro::Task<void> listenToExternalProfileChanges();
  void stopWatchingExternalProfiles();
  QCoro::Task<void> processExternalProfileChanges(int generation);
  QCoro::Task<void> validateExternalProfiles();
  void emitWith(const std::function<void(DebugSettingsState&)>& change);

  std::shared_ptr<settings::DebugSettingsService> settings_;
  std::optional<DebugSettingsExternalProfiles> externalProfiles_;
  int clicks_ = 0;
  Clock::TimePoint firstClick_{};
  // Each watch has its own number; a wait of an older one ends when it sees a newer number.
  int watchGeneration_ = 0;
  int processingGeneration_ = -1;  // the watch whose changes are being processed
  std::unique_ptr<ExternalProfilesFolderWatch> watch_;
  Subscription changes_;
};

}  // namespace halvex::ui
