/*
 * Declares a card for licence entries and the cubit that decides whether the filing entry appears.
 * An optional number is the whole state: a value means the row is shown, empty means it is left
 * out. The owner creates the cubit as a shared pointer, calls start() on it and hands it to the
 * card, which listens to its states and closes it at the end.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/license_agreement/license_agreement_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/base/url_launcher.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct LicenseState {
  std::optional<std::string> icpNumber;
  bool operator==(const LicenseState&) const { return false; }  // each decision is emitted anew
};

// Whether the ICP filing entry shows: asked at creation, for every app language and locale change.
class LicenseCubit final : public SafeCubit<LicenseState>, public std::enable_shared_from_this<LicenseCubit> {
public:
  LicenseCubit(std::shared_ptr<settings::GeneralSettingsServices> settings, std::shared_ptr<UrlLauncher> launcher,
               std::shared_ptr<app_configuration::LicenseAgreementService> licenses, std::string icpRegistryUrl);
  void start();
  QCoro::Task<void> onLocaleChanged();
  QCoro::Task<void> goToIcpWebsite();
  void close() override;

private:
  QCoro::Task<void> setIcpNumberVisibility();

  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::shared_ptr<app_configuration::LicenseAgreementService> licenses_;
  // Handed to the launcher exactly as given; no method changes it after construction.
  std::string icpRegistryUrl_;
  Subscription languages_;
};

// The agreement entry and, in the mainland-China editions, the ICP filing entry.
class LicenseCard final : public QWidget {
  Q_OBJECT
public:
  LicenseCard(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, std::shared_ptr<LicenseCubit> cubit,
              std::function<void(QWidget* from)> openAgreement, QWidget* parent = nullptr);
  ~LicenseCard() override;
  // Both pointers are replaced when the card redraws, so ask again rather than keep them. The
  // filing row is null while there is no number.
  QWidget* agreementRow() const { return agreement_; }
  QWidget* icpRow() const { return icp_; }

protected:
  bool event(QEvent* event) override;

private:
  void rebuild(const std::optional<std::string>& icpNumber);

  ui_library::Theme theme_;
  QString agreementText_;
  std::shared_ptr<LicenseCubit> cubit_;
  // May be empty, in which case a tap on the agreement row has no effect. It receives the card
  // itself as its argument.
  std::function<void(QWidget*)> openAgreement_;
  QWidget* content_ = nullptr;
  QWidget* agreement_ = nullptr;
  QWidget* icp_ = nullptr;
  // Tells a card that was never drawn from one drawn without a number, since shownNumber_ is empty
  // in both cases.
  bool built_ = false;
  std::optional<std::string> shownNumber_;
  Subscription states_;
};

}  // namespace halvex::ui
