#include "ui/workflows/live_trend/live_trend_widget.h"

#include <QBuffer>
#include <QComboBox>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/live_trend/live_trend_export.h"

namespace halvex::ui::workflows {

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

LiveTrendWidget::LiveTrendWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                 LiveTrendDependencies dependencies, std::optional<QString> title,
                                 std::function<void()> onClosed, std::shared_ptr<FolderPickerServices> folderPicker,
                                 QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(texts), access_(dependencies.deviceView),
      cubit_(LiveTrendCubit::create(std::move(dependencies))), onClosed_(std::move(onClosed)),
      folderPicker_(std::move(folderPicker)) {
  setObjectName("liveTrend");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  frame_ = new WorkflowFrame(theme_, texts_, std::move(title), [this] { leave(); }, this);
  frame_->setDialogSize(kDialogWidth, kDialogHeight);
  column->addWidget(frame_);
  subscriptions_.add(cubit_->stream().listen([this](const LiveTrendState& state) { render(state); }));
  render(cubit_->state());
  // The device view's connection is open already: sampling starts at once.
  fireAndForget(cubit_->onConnectDevice());
}

LiveTrendWidget::~LiveTrendWidget() {
  *alive_ = false;
  subscriptions_.cancelAll();
  cubit_->close();  // resets the override; the state holder outlives the view until then
}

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
  if (actionText.isEmpty()) column->addWidget(new ui_library::HalvexSpinner(theme_), 0, Qt::AlignHCenter);
  column->addWidget(new ui_library::StyledText(title, theme_.textTheme.titleSmall, 1, Qt::AlignCenter));
  if (!text.isEmpty()) column->addWidget(new ui_library::StyledText(text, theme_.textTheme.bodyLarge, 0, Qt::AlignCenter));
  if (!actionText.isEmpty()) {
    ui_library::ButtonOptions options;
    options.text = actionText;
    options.onPressed = std::move(action);
    auto* button = new ui_library::PrimaryButton(theme_, options);
    button->setObjectName("statusAction");
    column->addWidget(button, 0, Qt::AlignHCenter);
  }
  column->addStretch();
  return page;
}

QWidget* LiveTrendWidget::liveView(const LiveTrendState& state) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  const auto& groups = state.uiModel.predefinedDatapointGroups;
  if (groups.size() > 1) {
    column->addWidget(new ui_library::StyledText(qtext(texts_.dataSet()), theme_.textTheme.titleSmall, 1));
    auto* chooser = new QComboBox;
    chooser->setObjectName("dataSet");
    for (const auto& group : groups) chooser->addItem(qtext(translate(group.title, texts_)));
    chooser->setCurrentIndex(state.selectedDataSetIndex);
    auto* cubit = cubit_.get();
    connect(chooser, &QComboBox::activated, chooser, [cubit](int index) { cubit->onDataSetSelected(index); });
    column->addWidget(chooser);
  }
  ui_library::HalvexChartOptions options;
  options.xUnit = "s";
  options.isLive = true;
  const auto settings = access_->uiModelInputs().unitSettings;
  chart_ = new ui_library::HalvexChart(theme_, chartGraphsOf(state.graphs, texts_, settings), options);
  chart_->setObjectName("liveTrendChart");
  column->addWidget(chart_, 1);
  const auto& control = state.uiModel.controlConfiguration;
  if (control && state.initialUiModel && state.initialUiModel->controlConfiguration) {
    column->addWidget(new ui_library::StyledText(qtext(texts_.controls()), theme_.textTheme.titleSmall, 1));
    auto* options = new QComboBox;
    options->setObjectName("overrideDropdown");
    for (const auto& option : control->parameter.options) options->addItem(qtext(translate(option, texts_)));
    const auto shown = textForm(control->parameter.value);
    for (int i = 0; i < options->count(); ++i)
      if (control->parameter.options[static_cast<std::size_t>(i)].en == shown) options->setCurrentIndex(i);
    options->setEnabled(control->parameter.editable &&
                        control->parameter.value == state.initialUiModel->controlConfiguration->parameter.value);
    auto cubit = cubit_;
    const auto parameter = control->parameter.displayParameter;
    connect(options, &QComboBox::activated, options,
            [cubit, parameter](int index) { fireAndForget(cubit->onOverrideControlSelected(parameter, index)); });
    column->addWidget(options);
  }
  return page;
}

void LiveTrendWidget::render(const LiveTrendState& state) {
  // The device view follows the live values.
  if (shown_ && !(shown_->deviceConfiguration.propertyToValue() == state.deviceConfiguration.propertyToValue()))
    access_->onWorkflowSuccess(state.deviceConfiguration);
  const bool sameLiveView = shown_ && chart_ && shown_->status == LiveTrendStatus::ongoing &&
                            state.status == LiveTrendStatus::ongoing && !shown_->graphs.empty() && !state.graphs.empty() &&
                            shown_->selectedDataSetIndex == state.selectedDataSetIndex;
  shown_ = state;
  if (sameLiveView) {
    // Sampling emits many states: only the chart needs the new points.
    chart_->setGraphs(chartGraphsOf(state.graphs, texts_, access_->uiModelInputs().unitSettings));
    return;
  }
  chart_ = nullptr;
  WorkflowScreen screen;
  screen.closeEnabled = true;  // the live trend can always be left from its dialog
  auto* cubit = cubit_.get();
  switch (state.status) {
    case LiveTrendStatus::error:
      screen.body = statusView(qtext(texts_.error()), state.errorResponse ? qtext(state.errorResponse->toString()) : QString(),
                               qtext(texts_.retry()), [cubit] { fireAndForget(cubit->onConnectDevice()); });
      break;
    case LiveTrendStatus::paused:
      screen.body = statusView(qtext(texts_.connectDeviceScanningPaused()), qtext(texts_.connectDeviceScanningPausedParagraph()),
                               qtext(texts_.retry()), [cubit] { fireAndForget(cubit->onConnectDevice()); });
      break;
    case LiveTrendStatus::ongoing:
      if (!state.graphs.empty()) {
        screen.body = liveView(state);
        screen.buttons.push_back({qtext(texts_.share()), [this] { fireAndForget(share()); }, true, false, "share"});
        screen.buttons.push_back(
            {qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { leave(); }, true, true, "finish"});
        break;
      }
      [[fallthrough]];
    case LiveTrendStatus::scanning:
    case LiveTrendStatus::ready:
      screen.body = statusView(qtext(texts_.connectDeviceReadyToScan()), {}, {}, nullptr);
      break;
  }
  if (state.showCloseButton()) screen.onBack = [this] { leave(); };
  frame_->setScreen(std::move(screen));
}

QCoro::Task<void> LiveTrendWidget::share() {
  auto alive = alive_;
  auto cubit = cubit_;
  cubit->updateIsAddingToGraphs(false);
  co_await delay(std::chrono::milliseconds(20));
  if (!*alive) co_return;
  QByteArray png;
  if (chart_) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart_->grab().save(&buffer, "PNG");
  }
  if (!png.isEmpty() && folderPicker_) {
    auto folder = co_await folderPicker_->getDirectory();
    if (!*alive) co_return;
    if (folder) {
      const auto metadata = access_->device()->metadata();
      const auto base = liveTrendExportBaseName(metadata->serialNumber().toString(), metadata->deviceType(), clockNow());
      const auto written = writeLiveTrendExport(QString::fromStdString(folder->string()), base, png,
                                                cubit->getCsvData(texts_));
      // "Shared" only when something was saved.
      if (written.anyWritten()) cubit->onShared();
      co_await cubit->onScanningPaused();
      if (!*alive) co_return;
    }
  }
  cubit->updateIsAddingToGraphs(true);
  cubit->setWantsToShare(false);
}

}  // namespace halvex::ui::workflows
