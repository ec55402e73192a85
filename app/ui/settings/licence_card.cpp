/*
 * Shows a card with the licence agreement row and, if the licence service supplies a filing
 * number, a second row that opens the registry's address. The cubit asks for the number in
 * start(), again on an app language change and again when the widget receives a locale change
 * event. Each answer is emitted as a state, and the card compares its number with the one shown to
 * decide whether to redraw. The card closes the cubit when it is destroyed.
 */
#include "ui/settings/licence_card.h"

#include <QEvent>
#include <QVBoxLayout>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

using namespace ui_library;

LicenseCubit::LicenseCubit(std::shared_ptr<settings::GeneralSettingsServices> settings,
                           std::shared_ptr<UrlLauncher> launcher,
                           std::shared_ptr<app_configuration::LicenseAgreementService> licenses, std::string icpRegistryUrl)
    : SafeCubit(LicenseState{}),
      settings_(std::move(settings)),
      launcher_(std::move(launcher)),
      licenses_(std::move(licenses)),
      icpRegistryUrl_(std::move(icpRegistryUrl)) {}

// Separate from the constructor because weak_from_this() yields nothing until a shared pointer
// owns the object, and the coroutine started here relies on it to stay alive. Call it after the
// cubit has been created as a shared pointer. Without settings services there is no language
// subscription, but the first query still runs.
void LicenseCubit::start() {
  if (settings_) {
    languages_ = settings_->appLanguageChangedStream().listen(
        [this](settings::AppLanguage) { fireAndForget(setIcpNumberVisibility()); });
  }
  fireAndForget(setIcpNumberVisibility());
}

void LicenseCubit::close() {
  languages_.cancel();
  SafeCubit::close();
}

QCoro::Task<void> LicenseCubit::setIcpNumberVisibility() {
  const auto keepAlive = weak_from_this().lock();
  auto asking = licenses_->getIcpNumber();
  auto number = co_await std::move(asking);
  emitState(LicenseState{std::move(number)});
}

QCoro::Task<void> LicenseCubit::onLocaleChanged() {
  auto deciding = setIcpNumberVisibility();
  co_await std::move(deciding);
}

// Without a launcher a tap on the row does nothing.
QCoro::Task<void> LicenseCubit::goToIcpWebsite() {
  const auto keepAlive = weak_from_this().lock();
  if (!launcher_) co_return;
  auto opening = launcher_->launch(icpRegistryUrl_);
  co_await std::move(opening);
}

LicenseCard::LicenseCard(const Theme& theme, const l10n::AppLocalizations& texts, std::shared_ptr<LicenseCubit> cubit,
                         std::function<void(QWidget*)> openAgreement, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      agreementText_(qtext(texts.endUserLicenseAgreement())),
      cubit_(std::move(cubit)),
      openAgreement_(std::move(openAgreement)) {
  setObjectName("licenseCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The first drawing uses the state the cubit already has; the subscription then handles what is
  // emitted later.
  rebuild(cubit_->state().icpNumber);
  states_ = cubit_->stream().listen([this](const LicenseState& state) { rebuild(state.icpNumber); });
}

// Cancelling first keeps a late state from calling rebuild on a half-destroyed card. Closing the
// cubit here means it should serve this card alone.
LicenseCard::~LicenseCard() {
  states_.cancel();
  cubit_->close();
}

// The event still goes to the base class, so Qt's own handling of a locale change takes place too.
bool LicenseCard::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) fireAndForget(cubit_->onLocaleChanged());
  return QWidget::event(event);
}

void LicenseCard::rebuild(const std::optional<std::string>& icpNumber) {
  // Redrawn only when the entry comes or goes.
  if (built_ && shownNumber_ == icpNumber) return;
  // The flag is needed because no number is also the initial value of shownNumber_: without it, a
  // first call with no number would look unchanged and the card would stay empty. A change from
  // one number to another redraws as well.
  built_ = true;
  shownNumber_ = icpNumber;
  // The old content is hidden at once but deleted only by the event loop, so a handler of one of
  // its rows that is still running keeps its widget.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ListItemOptions agreement;
  agreement.leading = new HalvexIcon(Glyph{0xE97C}, 36);  // report
  agreement.title = agreementText_;
  agreement.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
  agreement.onTap = [this] {
    if (openAgreement_) openAgreement_(this);
  };
  agreement_ = new ListItem(theme_, agreement);
  agreement_->setObjectName("licenseAgreementRow");
  column->addWidget(agreement_);
  // The previous row goes away with the old content, so the pointer must be cleared even when no
  // new row follows.
  icp_ = nullptr;
  if (icpNumber) {
    column->addWidget(settingsDivider(theme_));
    ListItemOptions icp;
    icp.leading = new HalvexIcon(Glyph{0xE974}, 36);  // productInformation
    icp.title = QStringLiteral("ICP备案号");
    icp.subtitle = QString::fromStdString(*icpNumber);
    icp.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
    // The handler holds its own share of the cubit and so doesn't depend on the card's member.
    auto cubit = cubit_;
    icp.onTap = [cubit] { fireAndForget(cubit->goToIcpWebsite()); };
    icp_ = new ListItem(theme_, icp);
    icp_->setObjectName("icpRow");
    column->addWidget(icp_);
  }
  content_ = new PlainCard(theme_, body);
  layout()->addWidget(content_);
  content_->show();
}

}  // namespace halvex::ui
