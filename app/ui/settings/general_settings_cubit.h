#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/report/report_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

// One entry of the language list.
struct Language {
  std::string displayName;
  bool selected = false;
  bool operator==(const Language&) const = default;
};

struct GeneralSettingsState {
  std::optional<std::string> locale;  // the interface language's code, none until loaded
  std::vector<Language> supportedLanguages;
  bool isCloudConnectionEnabled = true;
  bool showDisableCloudConnectionDialog = false;  // one-shot
  bool isDemoModeEnabled = false;
  bool operator==(const GeneralSettingsState&) const = default;
};

// The general settings of the whole program: the interface language, the cloud connection
// (switched off only after the user confirmed) and the demo-mode flag.
class GeneralSettingsCubit final : public SafeCubit<GeneralSettingsState>,
                                   public std::enable_shared_from_this<GeneralSettingsCubit> {
public:
  GeneralSettingsCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                       std::shared_ptr<settings::GeneralSettingsServices> settings,
                       std::shared_ptr<report::ReportService> reports);
  ~GeneralSettingsCubit() override;

  // The language codes of the seven languages, in list order.
  static std::vector<std::string> supportedLocales();
  // The supported language of a device locale ("de_CH", "iw"), else English.
  static std::string localResolutionCallback(const std::string& deviceLocale);

  QCoro::Task<void> loadLanguageSettings(std::string interfaceLocale);
  QCoro::Task<void> onSelectLanguage(Language language);
  void updateSelectedLanguageState(const Language& language);
  void toggleCloudConnection(bool enabled);
  QCoro::Task<void> updateCloudConnectionStatus(bool enabled);
  void showDisableCloudConnectionDialog(bool show);
  void close() override;

private:
  void emitWith(const std::function<void(GeneralSettingsState&)>& change);

  std::shared_ptr<cloud::AuthenticationService> authentication_;
  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  std::shared_ptr<report::ReportService> reports_;
  logging::LoggerPtr logger_;
  Subscription cloudConnection_;
  Subscription demoMode_;
};

}  // namespace halvex::ui
