#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/settings/general_settings_cubit.h"

namespace halvex::ui_library {
class HalvexSwitch;
class ListItem;
class OptionsList;
}  // namespace halvex::ui_library

namespace halvex::ui {

// A thin line across its width in the theme's divider colour.
QWidget* settingsDivider(const ui_library::Theme& theme);

// The cards of the settings page, each made when the page is built; a card left empty is not shown.
struct SettingsScreenCards {
  using Card = std::function<QWidget*()>;
  bool cloudSupported = false;
  // Shown only when the build supports the cloud.
  Card userAccount, accountSettings, reportOutbox;
  Card bleGatewaySettings, usbGatewaySettings, qvChannelConfiguration, generalSettings, unitSettings;
  // Below the divider.
  Card license, appVersion, debugSettings, deleteAccount;
};

// The settings tab's page: its cards in a fixed order in one scrolling column.
class SettingsScreen final : public QWidget {
  Q_OBJECT
public:
  SettingsScreen(const ui_library::Theme& theme, const SettingsScreenCards& cards, QWidget* parent = nullptr);
  QWidget* column() const { return column_; }

private:
  QWidget* column_ = nullptr;
};

struct GeneralSettingsCardActions {
  std::function<void()> openDemoModeSettings;
  // "Disable" in the cloud dialog also signs the user out.
  std::function<void()> signOut;
};

// Language, cloud connection (off only after the dialog's "Disable") and the demo-mode entry.
class GeneralSettingsCard final : public QWidget {
  Q_OBJECT
public:
  GeneralSettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<GeneralSettingsCubit> cubit, bool cloudSupported, GeneralSettingsCardActions actions,
                      QWidget* parent = nullptr);
  ~GeneralSettingsCard() override;

  ui_library::OptionsList* languageList() const { return languages_; }
  ui_library::HalvexSwitch* cloudSwitch() const { return cloudSwitch_; }
  ui_library::ListItem* demoModeRow() const { return demoRow_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }

private:
  void rebuild(const GeneralSettingsState& state);
  void showDisableDialog();
  void hideDisableDialog();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<GeneralSettingsCubit> cubit_;
  bool cloudSupported_;
  GeneralSettingsCardActions actions_;
  QWidget* content_ = nullptr;
  ui_library::OptionsList* languages_ = nullptr;
  ui_library::HalvexSwitch* cloudSwitch_ = nullptr;
  ui_library::ListItem* demoRow_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

// The program's name and full version; five quick taps on it switch the debug mode on.
class AppVersionCard final : public QWidget {
  Q_OBJECT
public:
  AppVersionCard(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, QString appDisplayName,
                 QString version, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
};

}  // namespace halvex::ui
