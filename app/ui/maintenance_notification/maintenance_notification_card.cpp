/*
 * Shows the cloud's maintenance notice as a card and keeps it in step with a cubit. A state from
 * the cubit's stream leads to a rebuild, which drops the old card, chooses type and texts by
 * status, and either adds a new card or hides the whole widget. A click on the link goes through a
 * plain callback to the cubit, so the card itself knows no address. The cubit and the texts are
 * dereferenced unchecked and must not be null; the launcher may be.
 */
#include "ui/maintenance_notification/maintenance_notification_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/text_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
// Types other than warning and error take the info colour.
QColor titleColorOf(const Theme& theme, HalvexCardType type) {
  const auto colors = theme.semanticColors();
  if (type == HalvexCardType::warning) return colors.warning.value;
  if (type == HalvexCardType::error) return colors.error.value;
  return colors.info.value;
}
}  // namespace

NotificationCard::NotificationCard(const Theme& theme, HalvexCardType type, QString title, QString text,
                                   QString linkText, std::function<void()> onOpenLink, QWidget* parent)
    : QWidget(parent), type_(type) {
  setObjectName("notificationCard");
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  const QColor color = titleColorOf(theme, type);
  titleRow->addWidget(new HalvexIcon(HalvexIcons::attention, 24, color));
  auto* titleText = new StyledText(title, theme.textTheme.titleSmall.withColor(color), 1);
  titleText->setObjectName("notificationTitle");
  titleRow->addWidget(titleText, 1);
  column->addLayout(titleRow);
  column->addSpacing(24);
  auto* body = new StyledText(text, theme.textTheme.bodyLarge, 0);
  body->setObjectName("notificationText");
  column->addWidget(body);
  // The label is rich text, so the translated link text is escaped: a "<" or "&" in it would
  // otherwise be read as markup. The "#" target only makes the link clickable; the handler ignores
  // it.
  auto* link = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#000000\">%1</a>").arg(linkText.toHtmlEscaped()));
  link->setObjectName("viewDetailsLink");
  link->setFont(theme.textTheme.titleSmall.font());
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(link, &QLabel::linkActivated, link, [onOpenLink](const QString&) {
    if (onOpenLink) onOpenLink();
  });
  column->addWidget(link);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new HalvexCard(theme, inner, type));
}

MaintenanceNotificationCard::MaintenanceNotificationCard(const Theme& theme,
                                                         std::shared_ptr<const l10n::AppLocalizations> texts,
                                                         std::shared_ptr<MaintenanceNotificationCubit> cubit,
                                                         std::shared_ptr<UrlLauncher> launcher, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), launcher_(std::move(launcher)) {
  setObjectName("maintenanceNotificationCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The handler ignores the state it is passed, because rebuild reads the cubit's current one.
  subscription_ = cubit_->stream().listen([this](const MaintenanceNotificationState&) { rebuild(); });
  rebuild();
}

// The stream handler captures a raw this, so it has to be cancelled before the members go.
MaintenanceNotificationCard::~MaintenanceNotificationCard() { subscription_.cancel(); }

void MaintenanceNotificationCard::rebuild() {
  if (card_) {
    layout()->removeWidget(card_);
    card_->hide();
    // Deletion waits for the event loop, so a card whose own signal led here is not destroyed in
    // mid-call; hiding it covers the time until then.
    card_->deleteLater();
    card_ = nullptr;
  }
  const auto& t = *texts_;
  HalvexCardType type;
  QString title, text;
  switch (cubit_->state().status) {
    case cloud::CloudStatus::upcomingMaintenance:
      type = HalvexCardType::info;
      title = qtext(t.upcomingMaintenanceTitle());
      text = qtext(t.upcomingMaintenanceText());
      break;
    case cloud::CloudStatus::currentMaintenance:
      type = HalvexCardType::warning;
      title = qtext(t.ongoingMaintenanceTitle());
      text = qtext(t.ongoingMaintenanceText());
      break;
    case cloud::CloudStatus::incident:
      type = HalvexCardType::error;
      title = qtext(t.cloudUnavailableTitle());
      text = qtext(t.cloudUnavailableText());
      break;
    // Up and unknown end here, with card_ already null.
    default:
      setVisible(false);  // no space at all
      return;
  }
  // The link handler holds shared copies instead of this, so it does not depend on the widget's
  // lifetime.
  auto cubit = cubit_;
  auto launcher = launcher_;
  card_ = new NotificationCard(theme_, type, title, text, qtext(t.viewDetails()), [cubit, launcher] {
    if (launcher) fireAndForget(cubit->openStatusPage(launcher));
  });
  // The gap above the card belongs to this widget and disappears when it is hidden.
  static_cast<QVBoxLayout*>(layout())->setContentsMargins(0, 24, 0, 0);
  layout()->addWidget(card_);
  setVisible(true);
}

}  // namespace halvex::ui
