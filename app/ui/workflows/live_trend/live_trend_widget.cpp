/*
 * Shows the live trend in a workflow frame and keeps it in step with the states the cubit emits.
 * Each state goes through render(), which either hands new points to the chart on screen or has
 * renderState() build the page again. Over BLE the pages sit inside a flow widget that asks for
 * their host later, so the host, page and chart pointers can be null for a while. User actions go
 * back to the cubit; an export grabs the chart, writes the files and then pauses sampling. The
 * destructor silences the view before it closes the cubit.
 */
#include "ui/workflows/live_trend/live_trend_widget.h"

#include <QBuffer>
#include <QDir>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_workflow.h"
#include "ui/common/common_widgets.h"
#include "ui/common/desktop_opening.h"
#include "ui/common/message_dialog.h"
#include "ui/nfc/nfc_workflow.h"
#include "ui/nfc/transfer_status_views.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/frame/workflow_section_list.h"
#include "ui/workflows/live_trend/live_trend_export.h"

namespace halvex::ui::workflows {

// The graphs' order is kept, a parameter without a display title goes by its plain name, and a
// graph without a colour is drawn black.
std::vector<ui_library::HalvexChartGraph> chartGraphsOf(const std::vector<LiveTrendGraph>& graphs,
                                                        const l10n::AppLocalizations& texts,
                                                        const units::UnitSettings& unitSettings) {
  std::vector<ui_library::HalvexChartGraph> out;
  for (const auto& graph : graphs) {
    ui_library::HalvexChartGraph chart;
    const auto& parameter = graph.uiModel->displayParameter;
    chart.name = qtext(parameter.displayTitle ? translate(*parameter.displayTitle, texts) : parameter.name);
    chart.color = graph.color ? QColor::fromRgb(*graph.color) : QColor(Qt::black);
    chart.minY = graph.minValue;
    chart.maxY = graph.maxValue();
    // The unit chosen by the user's settings wins over the parameter's own; with neither, the
    // chart's unit keeps its default. Only the symbol is picked here: points and limits are copied
    // as they stand, so they must already be in that unit.
    if (const auto unit = units::UnitConverter(unitSettings).getTargetUnit(parameter)) {
      chart.unit = qtext(units::unitSymbol(*unit));
    } else if (parameter.displayUnit) {
      chart.unit = qtext(translate(*parameter.displayUnit, texts));
    }
    for (const auto& point : graph.points) chart.points.push_back({point.x, point.y, qtext(point.label)});
    out.push_back(std::move(chart));
  }
  return out;
}

namespace {
// A connector already in the dependencies wins over the one from the connection parts, and
// `connection` may be null. The copy is completed before the cubit is created, because the cubit
// receives its dependencies only once.
LiveTrendDependencies withNfcConnector(LiveTrendDependencies dependencies, const std::shared_ptr<NfcBleFlowParts>& connection) {
  if (!dependencies.nfcConnector && connection) dependencies.nfcConnector = connection->nfcConnector;
  return dependencies;
}

// Has no parent yet; whoever puts it into a layout or screen takes it over. The margins are zero
// so that a page inside it is not inset twice.
QWidget* columnHost() {
  auto* host = new QWidget;
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  return host;
}

// Where a status screen of the NFC and BLE pages stands for a live-trend state.
TransferStatus transferStatusOf(const LiveTrendState& state) {
  switch (state.status) {
    case LiveTrendStatus::ready: return {TransferPhase::ready, state.isCancelling, nullptr};
    case LiveTrendStatus::scanning: return {TransferPhase::transferring, state.isCancelling, nullptr};
    case LiveTrendStatus::paused: return {TransferPhase::paused, false, nullptr};
    case LiveTrendStatus::error:
      return {TransferPhase::error, false, state.errorResponse ? state.errorResponse->pointer() : nullptr};
    // statePage() gives an ongoing state its own views, so this case only completes the switch and
    // falls through to the transferring answer below.
    case LiveTrendStatus::ongoing: break;
  }
  return {TransferPhase::transferring, false, nullptr};
}
}  // namespace

// Cancel is the only button: going on is not a click but the loss of the tag, which share() waits
// for through the cubit.
QWidget* moveAwayFromDeviceDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                  std::function<void()> onCancel) {
  ui_library::ButtonOptions cancel;
  cancel.text = qtext(texts.cancel());
  cancel.onPressed = std::move(onCancel);
  ui_library::HalvexDialogOptions options;
  options.icon = new ui_library::HalvexIcon(ui_library::HalvexIcons::attention, 36, theme.semanticColors().warning.value);
  options.secondaryButton = new ui_library::SecondaryButton(theme, cancel);
  options.secondaryButton->setObjectName("dialogDecline");
  auto* text = new ui_library::StyledText(qtext(texts.connectDeviceNfcMoveDeviceToShareContent()), theme.dialogContentStyle, 0);
  auto* dialog = ui_library::HalvexDialog::warning(theme, qtext(texts.connectDeviceNfcMoveDeviceToShareTitle()), text, options);
  dialog->setObjectName("moveAwayFromDeviceDialog");
  return dialog;
}

// `access_` copies the device view out of `dependencies` before the cubit's initializer moves them
// away. Members are initialised in the order of their declaration, so `access_` has to stay
// declared ahead of `cubit_`.
LiveTrendWidget::LiveTrendWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                 LiveTrendDependencies dependencies, std::optional<QString> title,
                                 std::function<void()> onClosed, std::shared_ptr<FolderPickerServices> folderPicker,
                                 std::shared_ptr<NfcBleFlowParts> connection, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(texts), access_(dependencies.deviceView),
      cubit_(LiveTrendCubit::create(withNfcConnector(std::move(dependencies), connection))), onClosed_(std::move(onClosed)),
      folderPicker_(std::move(folderPicker)), connection_(connection ? *connection : NfcBleFlowParts{}) {
  setObjectName("liveTrend");
  controls_ = connection_.controls ? *connection_.controls : ConnectControls::standard(sharedTexts());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  frame_ = new WorkflowFrame(theme_, texts_, std::move(title), [this] { leave(); }, this);
  frame_->setDialogSize(kDialogWidth, kDialogHeight);
  column->addWidget(frame_);
  subscriptions_.add(cubit_->stream().listen([this](const LiveTrendState& state) { render(state); }));
  // Draws the state the cubit already holds, so the frame has a screen before the USB start below
  // can bring further states.
  render(cubit_->state());
  // Over USB the device view's connection is open already: sampling starts at once. Over NFC the
  // state holder connects itself; over BLE the BLE flow hands over the converter's link.
  if (cubit_->state().connectionType == ConnectionType::usb) fireAndForget(cubit_->onConnectDevice());
}

// The order matters. Clearing the flag makes a suspended exportChart() give up when it resumes,
// and cancelling the subscriptions keeps states emitted during close() from being rendered into a
// widget that is going away. The cubit is closed only after that.
LiveTrendWidget::~LiveTrendWidget() {
  *alive_ = false;
  subscriptions_.cancelAll();
  if (popup_) popup_->remove();
  cubit_->close();  // resets the override; the state holder outlives the view until then
}

// The aliasing constructor with an empty owner gives a pointer that owns and deletes nothing. It
// serves interfaces that want a shared pointer, and the texts must therefore outlive everything
// that keeps one.
std::shared_ptr<const l10n::AppLocalizations> LiveTrendWidget::sharedTexts() const {
  return std::shared_ptr<const l10n::AppLocalizations>(std::shared_ptr<void>(), &texts_);
}

// Created at first use. The destructor and renderState() test `popup_` directly instead, so that
// clearing popups does not create one.
ui_library::HalvexPopup& LiveTrendWidget::popup() {
  if (!popup_) popup_ = ui_library::HalvexPopup::of(this, theme_);
  return *popup_;
}

// The frame's close, the back actions, the finish button and the BLE flow can all end up here; the
// latch lets `onClosed_` run once at most. The cubit is not closed here but in the destructor.
void LiveTrendWidget::leave() {
  if (finished_) return;
  finished_ = true;
  if (onClosed_) onClosed_();
}

QWidget* LiveTrendWidget::statusView(const QString& title, const QString& text, const QString& actionText,
                                     std::function<void()> action) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(new ui_library::StyledText(title, theme_.textTheme.titleSmall, 1, Qt::AlignCenter));
  // An error without a response brings an empty text; its line is then left out instead of leaving
  // a gap.
  if (!text.isEmpty()) column->addWidget(new ui_library::StyledText(text, theme_.textTheme.bodyLarge, 0, Qt::AlignCenter));
  ui_library::ButtonOptions options;
  options.text = actionText;
  options.onPressed = std::move(action);
  auto* button = new ui_library::PrimaryButton(theme_, options);
  button->setObjectName("statusAction");
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch();
  return page;
}

QWidget* LiveTrendWidget::loadingView() const {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  // The two stretches share the remaining height equally, so 128 pixels above them put the spinner
  // about 64 pixels below the middle of a dialog.
  if (frame_->isDialog()) column->addSpacing(128);
  column->addStretch();
  column->addWidget(new ui_library::HalvexSpinner(theme_), 0, Qt::AlignHCenter);
  column->addStretch();
  return page;
}

namespace {
constexpr int kDialogChartHeight = 440;
}

// Leaves the new chart in `chart_`, where render() feeds it and exportChart() grabs it.
// statePage() calls this only when there is at least one graph.
QWidget* LiveTrendWidget::liveView(const LiveTrendState& state) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  const auto& groups = state.uiModel.predefinedDatapointGroups;
  // A single data set leaves nothing to choose, so the card appears from two on.
  if (groups.size() > 1) {
    // The library's options list in a card, as the parameter rows choose: its entries are
    // sized for a click, which a plain combo box's are not.
    std::vector<ui_library::OptionsListItem> items;
    ui_library::OptionsListOptions look;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const int index = static_cast<int>(i);
      items.push_back({qtext(translate(groups[i].title, texts_)), index == state.selectedDataSetIndex, index});
      if (items.back().isSelected) look.selectedOption = items.back();
    }
    // The raw pointer relies on this widget holding `cubit_` for as long as its chooser can be
    // clicked.
    auto* cubit = cubit_.get();
    auto* chooser = new ui_library::OptionsList(
        theme_, items, qtext(texts_.selectedDataSet()), look.selectedOption ? look.selectedOption->text : QString(),
        [cubit](const ui_library::OptionsListItem& chosen) { cubit->onDataSetSelected(chosen.index); }, look);
    chooser->setObjectName("dataSet");
    column->addWidget(new ui_library::LabeledCard(theme_, qtext(texts_.dataSet()), chooser));
  }
  ui_library::HalvexChartOptions options;
  options.xUnit = "s";
  options.isLive = true;
  const auto settings = access_->uiModelInputs().unitSettings;
  chart_ = new ui_library::HalvexChart(theme_, chartGraphsOf(state.graphs, texts_, settings), options);
  chart_->setObjectName("liveTrendChart");
  // In the dialog the chart is 440 high across the dialog's width; on a page it is half as high as wide.
  if (frame_->isDialog()) chart_->setFixedHeight(kDialogChartHeight);
  column->addWidget(chart_);
  column->addSpacing(16);
  const auto& control = state.uiModel.controlConfiguration;
  // The row needs a control in both models: the current one supplies what is shown, the initial
  // one the reference it is compared with.
  if (control && state.initialUiModel && state.initialUiModel->controlConfiguration) {
    // The parameter row of the device view: editable while the device still holds the value it
    // started with, else read-only and marked changed.
    const auto& initial = state.initialUiModel->controlConfiguration->parameter;
    SectionListRequest request;
    request.sections = {SectionUiModel{TranslatedString::simple(std::string(texts_.controls())), {control->parameter}}};
    request.referenceParameters = {initial};
    request.unitSettings = settings;
    request.editable = control->parameter.editable && control->parameter.value == initial.value;
    auto cubit = cubit_;
    // Copied because the callback outlives this call, while `control` refers into `state`, which
    // may be gone by then.
    const auto options = control->parameter.options;
    request.onValueChanged = [cubit, options](const DisplayParameter& parameter, const ParameterValue& value) {
      // The row may report a position or an option's name. With options "Off", "Low" and "High",
      // both 2.0 and "High" give index 2. An unknown name leaves -1 and nothing is sent to the
      // device; if two options share a name, the last one wins.
      int index = -1;
      if (const auto* position = std::get_if<double>(&value)) index = static_cast<int>(*position);
      if (const auto* name = std::get_if<std::string>(&value))
        for (std::size_t i = 0; i < options.size(); ++i)
          if (options[i].name == *name) index = static_cast<int>(i);
      if (index >= 0) fireAndForget(cubit->onOverrideControlSelected(parameter, index));
    };
    auto* controls = sectionListFactory()(theme_, texts_, std::move(request));
    controls->setObjectName("overrideDropdown");
    column->addWidget(controls);
    column->addSpacing(32);
  }
  return page;
}

namespace {
// What the override control shows (its value, the value before the latest update, whether it may
// be picked); the live view is built again when it changes.
std::optional<std::tuple<ParameterValue, ParameterValue, bool>> overrideShown(const LiveTrendState& state) {
  const auto& control = state.uiModel.controlConfiguration;
  // Two states without a control both give nullopt and so compare equal, which lets a trend
  // without one keep its live view.
  if (!control || !state.initialUiModel || !state.initialUiModel->controlConfiguration) return std::nullopt;
  return std::tuple(control->parameter.value, state.initialUiModel->controlConfiguration->parameter.value,
                    control->parameter.editable);
}
}  // namespace

void LiveTrendWidget::render(const LiveTrendState& state) {
  // The device view follows the live values.
  if (shown_ && !(shown_->deviceConfiguration.propertyToValue() == state.deviceConfiguration.propertyToValue()))
    access_->onWorkflowSuccess(state.deviceConfiguration);
  // Decides whether the page can stay. The first state with graphs follows one without, so the
  // spinner gives way to a newly built live view; the next one with the same data set only moves
  // the chart. Choosing another data set, or a change in the override control, builds the page
  // again. Without this test each tick would replace the chooser and the control row while the
  // user is working with them.
  const bool sameLiveView = shown_ && chart_ && shown_->status == LiveTrendStatus::ongoing &&
                            state.status == LiveTrendStatus::ongoing && !shown_->graphs.empty() && !state.graphs.empty() &&
                            shown_->selectedDataSetIndex == state.selectedDataSetIndex &&
                            shown_->connectionType == state.connectionType &&
                            overrideShown(*shown_) == overrideShown(state);
  // Stored after the comparisons above, which need the previous state, and before the early
  // return, so that the next state is compared with this one.
  shown_ = state;
  if (sameLiveView) {
    // Sampling emits many states: only the chart needs the new points.
    chart_->setGraphs(chartGraphsOf(state.graphs, texts_, access_->uiModelInputs().unitSettings));
    return;
  }
  // A new status alone keeps the body, so a running BLE flow is not replaced while its states
  // change.
  if (builtFor_ != state.connectionType) buildConnectionBody(state.connectionType);
  renderState(state);
  WorkflowScreen screen;
  screen.body = connectionBody_;
  if (state.status == LiveTrendStatus::ongoing && !state.graphs.empty()) {
    screen.buttons.push_back({qtext(texts_.share()), [this] { fireAndForget(share()); }, true, false, "share"});
    screen.buttons.push_back(
        {qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { leave(); }, true, true, "finish"});
  }
  // The dialog's close always leaves; the page's close control only while leaving is allowed.
  screen.closeEnabled = frame_->isDialog() || state.showCloseButton();
  // With no back action set, the screen offers none while the cubit is still connecting or
  // scanning.
  if (state.showCloseButton()) screen.onBack = [this] { leave(); };
  frame_->setScreen(std::move(screen));
}

// The body depends on the connection kind only: the state's page goes into its state host.
void LiveTrendWidget::buildConnectionBody(ConnectionType type) {
  builtFor_ = type;
  // These point into the body being replaced. A page left here would make renderState() look for
  // it in the new host's layout.
  stateHost_ = nullptr;
  statePage_ = nullptr;
  chart_ = nullptr;
  bleRetry_ = nullptr;
  if (type == ConnectionType::usb || type == ConnectionType::nfc) {
    // For USB and NFC the host itself is the body, so pages can be shown at once.
    connectionBody_ = stateHost_ = columnHost();
    return;
  }
  // Other kinds get an empty body and no host, which makes renderState() return without building a
  // page.
  if (type != ConnectionType::ble) {
    connectionBody_ = new QWidget;
    return;
  }
  // The flow's callbacks into the cubit hold it weakly, so they neither prolong its life nor call
  // it once it is gone. Those that capture `this` rely on the flow living inside this widget's
  // frame.
  std::weak_ptr<LiveTrendCubit> weak = cubit_;
  BleFlowParams flow;
  flow.inModal = frame_->isDialog();
  flow.inWorkflow = true;
  flow.onBack = [this] { leave(); };
  flow.onConnectingToGateway = [weak] {
    if (auto c = weak.lock()) c->onConnecting();
  };
  flow.onConnectedToGateway = [weak](std::shared_ptr<DeviceConnector> connector) {
    if (auto c = weak.lock()) c->onDeviceConnectorChanged(std::move(connector));
  };
  flow.onGatewayConnectionFailed = [weak](std::exception_ptr) {
    if (auto c = weak.lock()) c->onGatewayLost();
  };
  // Runs when the flow has a connection to show, and again if it builds that view anew. The
  // connector is ignored because onConnectedToGateway passes it on. States that arrived while
  // there was no host were not drawn, so the cubit's current state is rendered into the new host
  // straight away. The page and chart pointers are reset first, since they belong to an earlier
  // host.
  flow.connectedViewBuilder = [this](std::shared_ptr<DeviceConnector>, std::function<void()> retry) -> QWidget* {
    bleRetry_ = std::move(retry);
    stateHost_ = columnHost();
    statePage_ = nullptr;
    chart_ = nullptr;
    renderState(cubit_->state());
    return stateHost_;
  };
  connectionBody_ = new BleFlow(theme_, sharedTexts(), std::move(flow), bleFlowParts(connection_, controls_));
}

void LiveTrendWidget::renderState(const LiveTrendState& state) {
  // Scanning, a pause or an error takes down an open popup, such as the request to move away from
  // the device, because it belongs to the live view being replaced.
  if (state.status != LiveTrendStatus::ongoing && state.status != LiveTrendStatus::ready && popup_) popup_->remove();
  // Over BLE there is no host until the flow asks for its connected view; the builder there draws
  // the state that is skipped here.
  if (!stateHost_) return;
  if (statePage_) {
    stateHost_->layout()->removeWidget(statePage_);
    statePage_->hide();
    // Deleted later rather than now, because the state may come from a click on a button of this
    // very page, whose handler is still running. Hiding it first keeps the old and new pages from
    // showing together.
    statePage_->deleteLater();
  }
  // Cleared before the new page is built, since only the live view sets it again. Otherwise
  // render() and exportChart() could reach a chart that is about to be deleted.
  chart_ = nullptr;
  statePage_ = statePage(state);
  stateHost_->layout()->addWidget(statePage_);
  statePage_->show();
}

// An ongoing state has no graphs until the first values are plotted; the spinner covers that time.
QWidget* LiveTrendWidget::statePage(const LiveTrendState& state) {
  if (state.status == LiveTrendStatus::ongoing) return state.graphs.empty() ? loadingView() : liveView(state);
  return connectionStatusPage(state);
}

// NFC and BLE have status pages of their own; the other kinds leave the first switch and use the
// plain views at the end.
QWidget* LiveTrendWidget::connectionStatusPage(const LiveTrendState& state) {
  std::weak_ptr<LiveTrendCubit> weak = cubit_;
  TransferActions actions;
  actions.inModal = frame_->isDialog();
  actions.inWorkflow = true;
  actions.onTransfer = [weak] {
    if (auto c = weak.lock()) fireAndForget(c->onConnectDevice());
  };
  actions.onCancel = [weak] {
    if (auto c = weak.lock()) fireAndForget(c->onScanningPaused());
  };
  actions.onBack = [this] { leave(); };
  const auto status = transferStatusOf(state);
  switch (state.connectionType) {
    case ConnectionType::nfc:
      return makeNfcWorkflow(theme_, sharedTexts(), controls_, nfcReadStatusView(texts_, controls_, status, actions),
                             connection_.screen);
    case ConnectionType::ble: {
      BleTransferActions ble;
      // Copies the shared actions into the base part of the BLE actions; the two fields that only
      // BLE has are filled in below.
      static_cast<TransferActions&>(ble) = actions;
      // A lost converter is looked for again by the BLE flow; any other failure connects again.
      ble.gatewayRetry = bleRetry_ ? bleRetry_ : actions.onTransfer;
      ble.popRoute = actions.onBack;
      auto view = bleReadStatusView(texts_, controls_, status, ble);
      // Puts the scanning-paused paragraph in place of the text that bleReadStatusView() chose.
      if (state.status == LiveTrendStatus::paused) view.text = std::string(texts_.connectDeviceScanningPausedParagraph());
      return makeBleWorkflow(theme_, sharedTexts(), controls_, view, connection_.screen);
    }
    default: break;
  }
  switch (state.status) {
    case LiveTrendStatus::error:
      return statusView(qtext(texts_.error()), state.errorResponse ? qtext(state.errorResponse->toString()) : QString(),
                        qtext(texts_.retry()), actions.onTransfer);
    case LiveTrendStatus::paused:
      return statusView(qtext(texts_.connectDeviceScanningPaused()), qtext(texts_.connectDeviceScanningPausedParagraph()),
                        qtext(texts_.retry()), actions.onTransfer);
    // Ready and scanning share the spinner. Over USB the constructor starts the connection itself,
    // so ready needs no start button.
    default: return loadingView();
  }
}

// Exports at once, except while sampling over NFC: there it shows a dialog, sets the mark and
// returns, and the export starts from the callback when the tag is lost.
QCoro::Task<void> LiveTrendWidget::share() {
  auto cubit = cubit_;
  if (cubit->state().connectionType == ConnectionType::nfc && cubit->state().status == LiveTrendStatus::ongoing) {
    // The dialog and the cubit may call back after the widget is gone; the guarded pointer is null
    // by then. The cubit is captured as a shared pointer, so cancelling can still clear the mark.
    QPointer<LiveTrendWidget> self(this);
    popup().show(moveAwayFromDeviceDialog(theme_, texts_, [self, cubit] {
      if (self) self->popup().remove();
      cubit->setWantsToShare(false);
    }));
    // Set after the dialog is up, so that a tag lost right away finds the popup it has to remove.
    cubit->setWantsToShare(true, [self] {
      if (!self) return;
      self->popup().remove();
      fireAndForget(self->exportChart());
    });
    co_return;
  }
  co_await exportChart();
}

QCoro::Task<void> LiveTrendWidget::exportChart() {
  // The copy of the flag outlives the widget. Each co_await below can resume after the widget's
  // destruction, so the flag is tested before any member is touched; a new wait needs the same
  // test.
  auto alive = alive_;
  auto cubit = cubit_;
  cubit->updateIsAddingToGraphs(false);
  // Gives the event loop a turn between the request to stop adding points and the grab of the
  // chart.
  co_await delay(std::chrono::milliseconds(20));
  if (!*alive) co_return;
  QByteArray png;
  // The chart can vanish during the wait, for instance when an error replaces the live view. The
  // picture then stays empty and no folder is asked for.
  if (chart_) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart_->grab().save(&buffer, "PNG");
  }
  if (!png.isEmpty() && folderPicker_) {
    auto folder = co_await folderPicker_->getDirectory();
    if (!*alive) co_return;
    // No folder means that nothing is written and sampling is not paused.
    if (folder) {
      const auto metadata = access_->device()->metadata();
      const auto base = liveTrendExportBaseName(metadata->serialNumber().toString(), metadata->deviceType(), clockNow());
      // The rows have to be taken before the pause below, because getCsvData() answers an empty
      // text outside sampling.
      const auto written = writeLiveTrendExport(QString::fromStdString(folder->string()), base, png,
                                                cubit->getCsvData(texts_));
      // "Shared" only when something was saved.
      if (written.anyWritten()) cubit->onShared();
      // Stands outside the test above, so sampling pauses after a failed save too.
      co_await cubit->onScanningPaused();
      if (!*alive) co_return;
      // After the pause, which clears the popups: the files are no use unless the user can find them.
      if (written.anyWritten()) showSaved(QDir(QString::fromStdString(folder->string())).filePath(QString::fromStdString(base)), written);
    }
  }
  // Reached with or without a saved file as long as the widget lives, so a cancelled folder choice
  // does not leave the graphs stopped or the sharing mark set.
  cubit->updateIsAddingToGraphs(true);
  cubit->setWantsToShare(false);
}

// `base` is the full path without an extension. The picture is written first and a failure there
// ends the export, so whenever this is called the picture exists and only the CSV file is in
// question.
void LiveTrendWidget::showSaved(const QString& base, const LiveTrendExportResult& written) {
  const std::string picture = wrappable(base + ".png");
  const QString text = written.csvWritten ? qtext(texts_.trendSharedAs(picture, wrappable(base + ".csv")))
                                          : qtext(texts_.fileSavedAs(picture));
  ui_library::HalvexPopup* shown = &popup();
  shown->show(messageDialog(theme_, MessageDialogKind::info, qtext(texts_.share()), text,
                            MessageDialogButton(qtext(texts_.ok()), [shown] { shown->remove(); })));
}

}  // namespace halvex::ui::workflows
