/*
 * Counts the reports and device data that a signed-in user still has waiting for the cloud, and
 * draws the figures as a settings card. A change of user, of the queue or of the database folder
 * leads to a recount, while the first read of the user and the reload button lead to an upload.
 * Results go through emitWith into one state object, whose stream makes the card rebuild its
 * content from scratch. start has to run once a shared_ptr holds the cubit, and the card closes
 * the cubit when it is destroyed.
 */
#include "ui/settings/report_outbox.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_icon_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"
#include "ui/services/ui_services.h"

namespace halvex::ui {

using namespace ui_library;

bool ReportOutboxState::operator==(const ReportOutboxState& o) const {
  if (user != o.user || numberOfReports != o.numberOfReports || numberOfDeviceData != o.numberOfDeviceData ||
      tryingToUploadReports != o.tryingToUploadReports ||
      lastUploadExceptions.size() != o.lastUploadExceptions.size())
    return false;
  // The sizes were compared first, so both indexes stay in range. Failures match by code and
  // correlation id at the same position: the same code from a second attempt with a new id still
  // makes a different state.
  for (size_t i = 0; i < lastUploadExceptions.size(); ++i) {
    const auto& a = lastUploadExceptions[i].exception();
    const auto& b = o.lastUploadExceptions[i].exception();
    if (a.code() != b.code() || a.correlationId().value() != b.correlationId().value()) return false;
  }
  return true;
}

// Goes by the numeric code alone: of 4, 8, 8 the first is taken because nothing is held yet, then
// the first 8 replaces it and, through >=, the second 8 replaces that. The pointer leads into this
// state's vector and is null when there are no failures.
const report::MidReportException* ReportOutboxState::lastUploadExceptionWithHighestPriority() const {
  const report::MidReportException* highest = nullptr;
  for (const auto& error : lastUploadExceptions)
    if (!highest || error.exception().code() >= highest->code()) highest = &error.exception();
  return highest;
}

ReportOutboxCubit::ReportOutboxCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                                     std::shared_ptr<report::ReportService> reports,
                                     std::shared_ptr<storage::StoragePathProvider> paths,
                                     std::shared_ptr<device_data::DeviceDataJobRepository> deviceData)
    : SafeCubit(ReportOutboxState{}),
      authentication_(std::move(authentication)),
      reports_(std::move(reports)),
      paths_(std::move(paths)),
      deviceData_(std::move(deviceData)) {}

// Kept apart from the constructor because the coroutines lock weak_from_this to stay alive, which
// yields nothing until a shared_ptr owns the cubit.
void ReportOutboxCubit::start() {
  fireAndForget(initialize());
  if (paths_) fireAndForget(watchDatabase());
  users_ = authentication_->userStream().listen([this](const std::optional<cloud::HalvexCloudUserDto>& user) {
    emitWith([&](ReportOutboxState& s) {
      s.user = user;
      s.numberOfReports = 0;
      s.numberOfDeviceData = 0;
      s.lastUploadExceptions.clear();
    });
    // Runs after the emit because it reads the user from the state; after a sign-out it returns at
    // once and the zeros stand.
    fireAndForget(loadUnsentReports());
  });
  changes_ = reports_->cloudJobsChangedStream().listen([this](bool) { fireAndForget(loadUnsentReports()); });
}

QCoro::Task<void> ReportOutboxCubit::watchDatabase() {
  // The task runs detached, so this strong reference in its frame keeps the cubit alive over the
  // wait; the other coroutines that touch members after waiting do the same.
  const auto keepAlive = weak_from_this().lock();
  auto asking = paths_->getDatabaseDirectory();
  const auto folder = co_await std::move(asking);
  // close may have run during the wait; a watch made now would be left running after it.
  if (isClosed()) co_return;
  databaseWatch_ = std::make_unique<FolderWatch>(folder);
  databaseChanges_ = databaseWatch_->changes().listen([this](const std::string&) { reloadSoon(); });
}

void ReportOutboxCubit::reloadSoon() {
  // One write touches the file and its journal several times: one count for them.
  if (reloadPending_) return;
  // The first change starts the 100 ms and later ones do not extend them: changes at 0, 20 and 70
  // ms give one count at 100, and one at 130 starts the next wait.
  reloadPending_ = true;
  // Weak, so that a pending timer does not prolong the cubit's life.
  std::weak_ptr<ReportOutboxCubit> weak = weak_from_this();
  QTimer::singleShot(100, [weak] {
    auto self = weak.lock();
    if (!self || self->isClosed()) return;
    // Cleared before the load starts, so that a write during the load asks for another count.
    self->reloadPending_ = false;
    fireAndForget(self->loadUnsentReports());
  });
}

// The listeners capture a bare this, so they are cancelled here, and the folder's subscription
// goes before the watch it came from.
void ReportOutboxCubit::close() {
  users_.cancel();
  changes_.cancel();
  databaseChanges_.cancel();
  databaseWatch_.reset();
  SafeCubit::close();
}

// Copies the state as it is at this moment, not as it was before some co_await, so a caller that
// waited overwrites just the fields it sets.
void ReportOutboxCubit::emitWith(const std::function<void(ReportOutboxState&)>& change) {
  ReportOutboxState next = state();
  change(next);
  emitState(std::move(next));
}

QCoro::Task<void> ReportOutboxCubit::initialize() {
  const auto keepAlive = weak_from_this().lock();
  auto asking = authentication_->getUser();
  const auto user = co_await std::move(asking);
  if (!user || isClosed()) co_return;
  // The user must be in the state first, since tryUploadingReports returns without one.
  emitWith([&](ReportOutboxState& s) { s.user = user; });
  auto uploading = tryUploadingReports();
  co_await std::move(uploading);
}

// No value differs from zero: callers write a zero into the state but leave the old figure on no
// value. The user comes by value, so that it lives in the coroutine's frame.
QCoro::Task<std::optional<int>> ReportOutboxCubit::countDeviceData(cloud::HalvexCloudUserDto user) {
  if (!deviceData_) co_return std::nullopt;
  try {
    auto loading = deviceData_->loadUnsent(device_data::CloudUserIdentity{user.id, user.email});
    const auto loaded = co_await std::move(loading);
    co_return static_cast<int>(loaded.requests.size());
  } catch (const std::exception&) {
    co_return std::nullopt;  // the row keeps its figure
  }
}

QCoro::Task<void> ReportOutboxCubit::loadUnsentReports() {
  const auto keepAlive = weak_from_this().lock();
  if (!state().user || state().user->id.empty()) co_return;
  // A copy, since the state may be replaced during the waits below.
  const auto user = *state().user;
  auto loading = reports_->loadUnsentMidReportJobs(user.id);
  const auto jobs = co_await std::move(loading);
  const int count = jobs ? static_cast<int>(jobs->size()) : 0;
  auto counting = countDeviceData(user);
  const auto deviceData = co_await std::move(counting);
  emitWith([&](ReportOutboxState& s) {
    s.numberOfReports = count;
    if (deviceData) s.numberOfDeviceData = *deviceData;
    // With no report waiting the failures are dropped, even if the service still holds some.
    s.lastUploadExceptions = count < 1 ? std::vector<report::MidReportError>{} : reports_->lastUploadExceptions();
  });
}

QCoro::Task<void> ReportOutboxCubit::tryUploadingReports() {
  const auto keepAlive = weak_from_this().lock();
  if (!state().user) co_return;
  // The user may sign out while the upload runs: the count is of the user it started for.
  const auto user = *state().user;
  const std::string id = user.id;
  // While this is set the card shows a loader in place of the reload button, so a second press
  // cannot start an upload beside this one.
  emitWith([](ReportOutboxState& s) { s.tryingToUploadReports = true; });
  auto publishing = reports_->publishAndCleanupMidReportJobs(id);
  co_await std::move(publishing);
  auto loading = reports_->loadUnsentMidReportJobs(id);
  const auto jobs = co_await std::move(loading);
  auto counting = countDeviceData(user);
  const auto deviceData = co_await std::move(counting);
  emitWith([&](ReportOutboxState& s) {
    // Ahead of the user check, so that the loader also ends when someone else has signed in
    // meanwhile.
    s.tryingToUploadReports = false;
    if (!s.user || s.user->id != id) return;  // another user's figures are not this one's
    if (jobs) s.numberOfReports = static_cast<int>(jobs->size());
    if (deviceData) s.numberOfDeviceData = *deviceData;
    s.lastUploadExceptions = reports_->lastUploadExceptions();
  });
}

// Codes without a case of their own, such as 0 or 10, get the general message.
std::string_view reportFailureMessage(int code, const l10n::AppLocalizations& t) {
  switch (code) {
    case 3: return t.reportErrorUnknownTemplate();
    case 4: return t.reportErrorInvalidRequest();
    case 5: return t.reportErrorUnknownDevice();
    case 6: return t.reportErrorNoLogin();
    case 7: return t.midErrorHasNoRole();
    case 8: return t.reportErrorCloudDown();
    case 9: return t.reportErrorNotConnected();
    default: return t.reportErrorGeneral();
  }
}

namespace {

// The failure card: a long press (600 ms) copies the list.
class LongPressCard final : public QWidget {
public:
  // A press starts the timer and a release stops it: 400 ms do nothing, while after 600 ms the
  // callback runs with the button still down.
  LongPressCard(QWidget* child, std::function<void()> onLongPress) : onLongPress_(std::move(onLongPress)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    timer_.setSingleShot(true);
    timer_.setInterval(600);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onLongPress_(); });
  }

protected:
  // Without the base call the press stays accepted, which makes this widget the receiver of the
  // release that stops the timer.
  void mousePressEvent(QMouseEvent*) override { timer_.start(); }
  void mouseReleaseEvent(QMouseEvent*) override { timer_.stop(); }

private:
  std::function<void()> onLongPress_;
  QTimer timer_;
};

}  // namespace

ReportOutboxCard::ReportOutboxCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   std::shared_ptr<ReportOutboxCubit> cubit, std::shared_ptr<ClipboardServices> clipboard,
                                   QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), clipboard_(std::move(clipboard)) {
  setObjectName("reportOutboxCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Needs the layout set above, as rebuild puts its content into layout().
  rebuild(cubit_->state());
  states_ = cubit_->stream().listen([this](const ReportOutboxState& state) { rebuild(state); });
}

ReportOutboxCard::~ReportOutboxCard() {
  // Cancelled before the close, so that nothing the close sets off can rebuild a card being
  // destroyed.
  states_.cancel();
  cubit_->close();
}

QString ReportOutboxCard::failureListText() const {
  QStringList lines;
  for (const auto& error : cubit_->state().lastUploadExceptions) {
    const auto& e = error.exception();
    lines << qtext(reportFailureMessage(e.code(), *texts_)) + " (Correlation ID = " +
                 QString::fromStdString(e.correlationId().value()) + ")";
  }
  return lines.join('\n');
}

// The cast holds because rebuild sets this pointer to a StyledText or to null; the two getters
// below rely on the same.
QString ReportOutboxCard::countText() const {
  return count_ ? static_cast<StyledText*>(count_)->text() : QString();
}

QString ReportOutboxCard::deviceDataCountText() const {
  return deviceDataCount_ ? static_cast<StyledText*>(deviceDataCount_)->text() : QString();
}

QString ReportOutboxCard::failureText() const {
  return failureMessage_ ? static_cast<StyledText*>(failureMessage_)->text() : QString();
}

void ReportOutboxCard::copyFailures() {
  if (clipboard_) clipboard_->copyToClipboard(failureListText().toStdString());
}

void ReportOutboxCard::rebuild(const ReportOutboxState& state) {
  // The old content may hold the reload button whose press got us here.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  // These point into the content just given up; with nobody signed in they stay null and the text
  // getters for the rows return empty strings.
  reload_ = nullptr;
  failure_ = nullptr;
  count_ = nullptr;
  deviceDataCount_ = nullptr;
  failureMessage_ = nullptr;
  setVisible(state.user.has_value());
  if (!state.user) return;
  const auto& t = *texts_;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->addWidget(new HalvexIcon(Glyph{0xE97D}, 36));  // reports
  auto* texts = new QVBoxLayout;
  texts->addWidget(new StyledText(qtext(t.reportOutbox()), theme_.textTheme.titleSmall));
  // One takes the singular, the rest the plural: 0 reports, 1 report, 2 reports.
  auto* count = new StyledText(QString::number(state.numberOfReports) + " " +
                                   qtext(state.numberOfReports == 1 ? t.report() : t.reports()),
                               theme_.textTheme.bodyLarge);
  count->setObjectName("outboxCount");
  count_ = count;
  texts->addWidget(count);
  row->addLayout(texts, 1);
  if (state.tryingToUploadReports) {
    row->addWidget(halvexLoader(theme_, qtext(t.circularProgressIndicator())));
  } else {
    auto cubit = cubit_;
    ButtonOptions options = buttonOptions({}, [cubit] { fireAndForget(cubit->tryUploadingReports()); });
    options.icon = Glyph{0xE9C0};  // reload
    auto* button = new PrimaryIconButton(theme_, options);
    button->setObjectName("outboxReloadButton");
    reload_ = button;
    row->addWidget(button);
  }
  column->addLayout(row);
  // Depends on the queue given to the constructor, not on the figure, so the row is there at zero
  // too.
  if (cubit_->countsDeviceData()) {
    // Device data waits in the same outbox (sent by the same background upload).
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(new HalvexIcon(HalvexIcons::iconDataFromValue("upload").value_or(HalvexIcons::list), 36));
    auto* dataTexts = new QVBoxLayout;
    dataTexts->addWidget(new StyledText(qtext(t.deviceDataOutbox()), theme_.textTheme.titleSmall));
    auto* dataCount = new StyledText(qtext(t.deviceDataUploads(state.numberOfDeviceData)), theme_.textTheme.bodyLarge);
    dataCount->setObjectName("outboxDeviceDataCount");
    deviceDataCount_ = dataCount;
    dataTexts->addWidget(dataCount);
    dataRow->addLayout(dataTexts, 1);
    column->addLayout(dataRow);
  }
  if (const auto* highest = state.lastUploadExceptionWithHighestPriority()) {
    const QColor warning = SemanticColors::light().warning.value;
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    lines->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    head->addWidget(new HalvexIcon(HalvexIcons::attention, 24, warning));
    head->addWidget(new StyledText(qtext(t.reportUploadFailed()), theme_.textTheme.titleSmall.withColor(warning)), 1);
    lines->addLayout(head);
    auto* message = new StyledText(qtext(reportFailureMessage(highest->code(), t)), theme_.textTheme.bodyMedium, 0);
    message->setObjectName("outboxFailureMessage");
    failureMessage_ = message;
    lines->addWidget(message);
    failure_ = new LongPressCard(new HalvexCard(theme_, inner, HalvexCardType::warning), [this] { copyFailures(); });
    column->addWidget(failure_);
  }
  content_ = new LabeledCard(theme_, qtext(t.reports()), body, nullptr, std::nullopt);
  layout()->addWidget(content_);
  // A child laid into an already visible parent would otherwise appear only in a later pass of the
  // event loop.
  content_->show();
}

}  // namespace halvex::ui
