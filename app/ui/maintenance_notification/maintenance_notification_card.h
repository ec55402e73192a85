#pragma once
#include <QWidget>

#include <memory>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/base/url_launcher.h"
#include "ui/maintenance_notification/maintenance_notification_cubit.h"

namespace halvex::ui {

// One notice: the attention icon and the title in the card type's colour, the text and the
// "View details" link that opens the status page.
class NotificationCard final : public QWidget {
  Q_OBJECT
public:
  NotificationCard(const ui_library::Theme& theme, ui_library::HalvexCardType type, QString title, QString text,
                   QString linkText, std::function<void()> onOpenLink, QWidget* parent = nullptr);
  ui_library::HalvexCardType type() const { return type_; }

private:
  ui_library::HalvexCardType type_;
};

// The application's maintenance notice: nothing while the cloud is up, else the card of the status.
class MaintenanceNotificationCard final : public QWidget {
  Q_OBJECT
public:
  MaintenanceNotificationCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                              std::shared_ptr<MaintenanceNotificationCubit> cubit, std::shared_ptr<UrlLauncher> launcher,
                              QWidget* parent = nullptr);
  ~MaintenanceNotificationCard() override;
  NotificationCard* card() const { return card_; }

private:
  void rebuild();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<MaintenanceNotificationCubit> cubit_;
  std::shared_ptr<UrlLauncher> launcher_;
  NotificationCard* card_ = nullptr;
  Subscription subscription_;
};

}  // namespace halvex::ui
