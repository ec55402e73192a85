/*
 * Writes an angle correction curve to a device and draws the step's modal. The modal renders the
 * step cubit's state and, in manual mode, embeds a detail view with a cubit of its own for
 * choosing the curve file. A valid file travels from that view through the modal's callback into
 * the step cubit's file setup, where onWrite later finds the curve. In automatic mode the write
 * begins from start(), or later when communication becomes allowed again. The paused and error
 * pages get the same write action, so a retry takes the same path as the first attempt.
 */
#include "ui/manufacturing_tool/angle_correction_step.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/chart/halvex_chart.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/table/halvex_table.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using Kind = AngleCorrectionState::Kind;
using Status = ManufacturingToolWorkflowStatus;
using manufacturing::ManufacturingToolWorkflow;

// Done and writing are derived from the workflow list instead of being kept as separate flags, so
// they cannot drift from the list the modal shows.
bool AngleCorrectionState::isDone() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::angleCorrection) == Status::done;
}
bool AngleCorrectionState::isWriting() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::angleCorrection) == Status::processing;
}

AngleCorrectionCubit::AngleCorrectionCubit(ManufacturingStepServices services,
                                           std::shared_ptr<usb::UsbDeviceConnector> connector, HalvexDevicePtr device,
                                           DeviceConfiguration configuration, FileSetup setup, WorkflowsWithStatus workflows)
    : ManufacturingWorkflowStepCubit(AngleCorrectionState{Kind::masterDetail, std::move(workflows), std::nullopt},
                                     ManufacturingToolWorkflow::angleCorrection),
      s_(std::move(services)), connector_(std::move(connector)), device_(std::move(device)),
      configuration_(std::move(configuration)), setup_(std::move(setup)) {
  listenToCommunication(s_.communicationState, [this](CommunicationState c) { onCommunication(c); });
}

void AngleCorrectionCubit::start() {
  if (setup_.proceedAutomatically) fireAndForget(onWrite());
}

// Blocking only marks the tracker as cancelled; the outcome of a running write is still handled in
// onWrite. "Allowed" starts a write only if one was postponed, the mode is automatic and the step
// is not done.
void AngleCorrectionCubit::onCommunication(CommunicationState c) {
  if (isClosed()) return;
  if (c == CommunicationState::blocked) {
    if (s_.tracker) s_.tracker->status = OperationStatus::cancelled;
  } else if (c == CommunicationState::allowed && writePending_ && setup_.proceedAutomatically && !state().isDone()) {
    fireAndForget(onWrite());
  }
}

QCoro::Task<void> AngleCorrectionCubit::onWrite() {
  // Clicks, start() and communication events can all lead here. writing_ is set before the first
  // await, so a second call during a write returns at once, and after a success isDone() takes
  // over as the guard.
  if (writing_ || state().isDone()) co_return;
  const auto communication = s_.communication();
  if (communication == CommunicationState::blocked) {
    pause();
    co_return;
  }
  // In this state the first workflow goes on, while a later one notes its request, which
  // onCommunication picks up in automatic mode once communication is allowed.
  if (communication == CommunicationState::blockedAfterCompletion && !isFirstWorkflow()) {
    writePending_ = true;
    co_return;
  }
  // Once a write runs, a later "allowed" must not write the curve again.
  writePending_ = false;
  // A missing curve takes the same route as a failed write. writing_ is still false here, so a
  // retry is possible.
  if (!setup_.angleCorrectionCurveFile) {
    pauseOrFail(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
    co_return;
  }
  writing_ = true;
  if (s_.tracker) s_.tracker->status = OperationStatus::started;
  setStatus(Status::processing);
  // The wall clock gives the start time for the log; the steady clock measures the duration, so a
  // change of the system time cannot distort it.
  const auto startedAt = std::chrono::system_clock::now();
  const auto stopwatch = std::chrono::steady_clock::now();
  auto task = s_.angleCorrection->write(setup_.angleCorrectionCurveFile->curve, usb::BusTarget::of(*connector_));
  auto written = co_await std::move(task);
  // If the modal was closed during the write, nothing is emitted or logged.
  if (isClosed()) co_return;
  // Cleared before the outcome is set, because a retry from the paused or error page would
  // otherwise return at the guard above.
  writing_ = false;
  const auto duration =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopwatch);
  // The device may be null; the log entry then gets null metadata.
  const auto metadata = device_ ? device_->metadata() : nullptr;
  if (written.isSuccess()) {
    // Logging is not awaited, so a slow log service does not delay the step's status.
    if (s_.logSearch)
      fireAndForget(s_.logSearch->submitSuccessfulOperation(std::string("ANGLE_CORRECTION"), configuration_.correlationId(),
                                                            metadata, HalvexDeviceOperation::write, duration, startedAt,
                                                            HalvexDeviceTransferType::wired));
    setStatus(Status::done);
    co_return;
  }
  const DeviceCommunicationError error = errorOf(written);
  if (s_.logSearch)
    fireAndForget(s_.logSearch->submitFailedOperation(configuration_.correlationId(), metadata, error.pointer(),
                                                      HalvexDeviceOperation::write, duration, startedAt, std::string(),
                                                      HalvexDeviceTransferType::wired, std::string("ANGLE_CORRECTION")));
  pauseOrFail(error);
}

// Flags are compared first, then whether a result is present, then its outcome, and only then its
// content. This order keeps the dereferences below valid: both sides hold a result of the same
// outcome by then.
bool AngleCorrectionDetailViewState::operator==(const AngleCorrectionDetailViewState& o) const {
  if (uploadingFile != o.uploadingFile || showInvalidFileToast != o.showInvalidFileToast || refused != o.refused)
    return false;
  if (result.has_value() != o.result.has_value()) return false;
  if (!result) return true;
  if (result->isSuccess() != o.result->isSuccess()) return false;
  // Files are compared by value, so loading an equal file again gives an equal result.
  if (result->isSuccess()) return *result->successResponse() == *o.result->successResponse();
  return result->errorResponse() == o.result->errorResponse();
}

// A file that was chosen earlier becomes a successful result, so the view opens with its curve;
// without one there is no result at all.
AngleCorrectionDetailViewCubit::AngleCorrectionDetailViewCubit(std::shared_ptr<usb::AngleCorrectionServices> curves,
                                                               std::shared_ptr<files::FileServices> fileServices,
                                                               std::optional<AngleCorrectionCurveFile> file)
    : SafeCubit(AngleCorrectionDetailViewState{
          file ? std::optional(manufacturing::CurveFileResult::success(*file)) : std::nullopt, false, false, nullptr}),
      curves_(std::move(curves)), fileServices_(std::move(fileServices)) {}

QCoro::Task<void> AngleCorrectionDetailViewCubit::onFileUpload() {
  // One upload at a time; without either service the call does nothing.
  if (state().uploadingFile || !curves_ || !fileServices_) co_return;
  AngleCorrectionDetailViewState s = state();
  s.uploadingFile = true;
  emitState(s);
  auto task = curves_->uploadFile(*fileServices_);
  std::optional<manufacturing::CurveFileResult> result = co_await std::move(task);
  if (isClosed()) co_return;
  // The state is read again because it may have changed during the await.
  s = state();
  s.uploadingFile = false;
  // No result ends the spinner and leaves the earlier file as it was.
  if (!result) {
    emitState(s);
    co_return;
  }
  // A refused file never displaces a valid one. With valid file A held, a refused file B leaves A
  // in place and only raises the toast; with no valid file, the refusal becomes the result and the
  // row shows as invalid.
  if (result->isSuccess() || !s.validFile()) s.result = *result;
  emitState(s);
  if (!result->isSuccess()) {
    // The toast flag is a pulse: one state with it set, then one without, so that a later render
    // does not show the same toast again.
    s.showInvalidFileToast = true;
    s.refused = *result->errorResponse();
    emitState(s);
    s.showInvalidFileToast = false;
    s.refused.reset();
    emitState(s);
  }
}

namespace {
// A number with the locale's separator: two decimals, or the shortest form.
QString decimalText(double value, QChar separator, bool twoDecimals) {
  // QString::number writes a dot whatever the locale, so replacing it is enough. With a comma as
  // separator, 1.5 becomes "1,50" with two decimals and "1,5" in the short form.
  QString text = twoDecimals ? QString::number(value, 'f', 2) : QString::number(value, 'g', 15);
  return text.replace('.', separator);
}

QWidget* curveChart(const ManufacturingRunnerLook& look, const manufacturing::AngleCorrectionCurve& curve) {
  HalvexChartGraph graph;
  graph.name = qtext(look.t().correctionFactor());
  graph.color = look.theme.colorScheme.primary;
  graph.minY = 0;
  graph.maxY = 0;
  for (const auto& p : curve.points) graph.maxY = std::max(graph.maxY, p.factorF);
  // With no points, or no factor above zero, the axis would have no height, so it runs to 1.
  if (graph.maxY <= 0) graph.maxY = 1;
  for (const auto& p : curve.points) {
    // Rounding the value itself keeps the plotted point and its label equal. A point with
    // relPosition 50 and factor 1.234 lands at x 0.5, y 1.23.
    const double y = std::round(p.factorF * 100) / 100;
    graph.points.push_back({static_cast<double>(p.relPosition) / 100, y, decimalText(y, look.decimalSeparator, true)});
  }
  // The curve's points may come in any order; the graph gets them from left to right.
  std::sort(graph.points.begin(), graph.points.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  HalvexChartOptions options;
  options.animationDurationMs = 500;
  options.xUnit = qtext(look.t().relativePosition()) + " [%/100]";
  auto* chart = new HalvexChart(look.theme, {graph}, options);
  chart->setFixedHeight(260);
  return chart;
}

// Unlike the chart, the table keeps the curve's own order and does not round to two decimals: a
// factor of 1.234 stays 1.234 here. The keys of the row cells have to match the column keys.
QWidget* curveTable(const ManufacturingRunnerLook& look, const manufacturing::AngleCorrectionCurve& curve) {
  const auto& t = look.t();
  const auto header = [&](std::string_view text) {
    return new StyledText(qtext(text), look.theme.textTheme.bodyMedium, 2, Qt::AlignCenter);
  };
  const auto cell = [&](const QString& text) {
    return new StyledText(text, look.theme.textTheme.bodyMedium.withSize(16), 1, Qt::AlignCenter);
  };
  HalvexTableData data;
  data.columns = {{"relativePosition", header(t.relativePosition())},
                  {"correctionFactor", header(t.correctionFactor())},
                  {"gain", header(t.gain())},
                  {"offset", header(t.offset())}};
  for (const auto& p : curve.points) {
    HalvexTableRow row;
    row.cells["relativePosition"] = cell(QString::number(p.relPosition));
    row.cells["correctionFactor"] = cell(decimalText(p.factorF, look.decimalSeparator, false));
    row.cells["gain"] = cell(QString::number(p.gain));
    row.cells["offset"] = cell(QString::number(p.offset));
    data.rows.push_back(std::move(row));
  }
  auto* table = new HalvexTable(look.theme, std::move(data), 40);
  table->setObjectName("angleCorrectionTable");
  return table;
}
}  // namespace

AngleCorrectionDetailView::AngleCorrectionDetailView(ManufacturingRunnerLook look,
                                                     std::shared_ptr<AngleCorrectionDetailViewCubit> cubit,
                                                     std::function<void(AngleCorrectionCurveFile)> onValidFile,
                                                     QWidget* parent)
    : QWidget(parent), look_(std::move(look)), cubit_(std::move(cubit)), onValidFile_(std::move(onValidFile)) {
  setObjectName("angleCorrectionDetailView");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // A file that is already present is reported through onValidFile_ during this first render, so
  // the callback has to be ready for a call from inside the constructor.
  render(cubit_->state());
  QPointer<AngleCorrectionDetailView> self(this);
  subscription_ = cubit_->stream().listen([self](const AngleCorrectionDetailViewState& state) {
    if (self) self->render(state);
  });
}

// The view closes the cubit it was given, so a cubit must not be shared between views. An upload
// still waiting then ends without emitting.
AngleCorrectionDetailView::~AngleCorrectionDetailView() {
  subscription_.cancel();
  if (toast_) toast_->remove();
  cubit_->close();
}

// Builds the whole content anew for a state and swaps it for the old one.
void AngleCorrectionDetailView::render(const AngleCorrectionDetailViewState& state) {
  const auto& t = look_.t();
  const bool invalid = state.result && !state.result->isSuccess();
  const auto* file = state.validFile();
  // An invalid result wins over a file name, and the name over the prompt to select a file.
  fileText_ = invalid ? qtext(t.invalidFile()) : file ? qtext(file->name()) : qtext(t.selectFile());

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  QWidget* trailing = nullptr;
  // The spinner takes the button's place, so the row offers no second upload while one runs.
  if (state.uploadingFile) {
    trailing = new HalvexSpinner(look_.theme);
  } else {
    auto cubit = cubit_;
    trailing = new SecondaryIconButton(look_.theme, buttonOptions([cubit] { fireAndForget(cubit->onFileUpload()); }, {},
                                                                  *HalvexIcons::iconDataFromValue("upload")));
    trailing->setObjectName("angleCorrectionUpload");
  }
  ListItemOptions row;
  row.title = qtext(t.angleCorrectionCurveFile());
  row.trailingText = fileText_;
  row.trailingTextStyle = look_.theme.textTheme.bodyMedium.withColor(invalid ? look_.theme.semanticColors().error.value
                                                                               : palette::grey);
  row.trailingIcon = trailing;
  row.position = ListItemPosition::standalone;
  row.type = invalid ? ListItemType::error : ListItemType::regular;
  column->addWidget(new ListItem(look_.theme, row));
  if (!file) {
    column->addWidget(noFilePlaceholder(look_.theme, qtext(t.noFileHasBeenUploadedYet()), 650));
  } else {
    column->addWidget(curveChart(look_, file->curve));
    column->addWidget(curveTable(look_, file->curve));
    column->addSpacing(12);
  }
  if (content_) {
    // replaceWidget hands back the old layout item, which the caller must delete; the old widget
    // itself is not deleted by it. That one goes through deleteLater, because a click on its
    // upload button can lead to this render while the button's handler is still running.
    delete layout()->replaceWidget(content_, content);
    content_->hide();
    content_->deleteLater();
  } else {
    layout()->addWidget(content);
  }
  content_ = content;

  if (state.showInvalidFileToast) {
    // The toast is created at the first refusal and reused. Its close handler uses the raw
    // pointer, which toast_ keeps valid.
    if (!toast_) toast_ = HalvexToast::of(this, look_.theme);
    HalvexToast* toast = toast_.get();
    toast->showErrorToast(curveFileRefusedToast(t, state.refused.get(), [toast] { toast->remove(); }));
  } else if (file && onValidFile_) {
    onValidFile_(*file);
  }
}

AngleCorrectionModal::AngleCorrectionModal(
    ManufacturingRunnerLook look, std::shared_ptr<AngleCorrectionCubit> cubit,
    std::function<std::shared_ptr<AngleCorrectionDetailViewCubit>(std::optional<AngleCorrectionCurveFile>)> makeDetailCubit,
    std::shared_ptr<usb::UsbDeviceConnector> connector, Callbacks callbacks, QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)),
      makeDetailCubit_(std::move(makeDetailCubit)), connector_(std::move(connector)), callbacks_(std::move(callbacks)) {
  render(cubit_->state());
  QPointer<AngleCorrectionModal> self(this);
  subscription_ = cubit_->stream().listen([self](const AngleCorrectionState& state) {
    if (self) self->render(state);
  });
  // Started only after the subscription, because an automatic write sets its status before its
  // first await and the modal has to hear of it.
  cubit_->start();
}

AngleCorrectionModal::~AngleCorrectionModal() {
  subscription_.cancel();
  // A write still waiting finds the cubit closed when it resumes and stops there.
  cubit_->close();
}

void AngleCorrectionModal::render(const AngleCorrectionState& state) {
  const auto& t = look_.t();
  const FileSetup& setup = cubit_->fileSetup();
  const bool automatic = setup.proceedAutomatically;
  // The handlers below capture copies of the cubit and the callback instead of this, so they do
  // not depend on the modal's lifetime.
  auto cubit = cubit_;
  auto onClose = callbacks_.onClose;
  const std::string context = closeContextOf(state.kind);
  auto write = [cubit] { fireAndForget(cubit->onWrite()); };
  ModalOptions options;
  options.title = qtext(t.angleCorrection());
  options.minWidth = 480;
  options.maxWidth = 1200;
  options.onClose = [onClose, context] {
    if (onClose) onClose(context);
  };
  // The modal cannot be closed from the master-detail page during a write.
  options.closeDisabled = state.isWriting() && state.kind == Kind::masterDetail;
  int height = 620;
  detail_ = nullptr;
  switch (state.kind) {
    case Kind::masterDetail: {
      height = 900;
      // A file can be chosen only in manual mode and before the write; otherwise detail_ stays
      // null. A new detail view starts from the file in the setup, so the choice survives a
      // re-render of the modal.
      if (!automatic && !state.isDone() && !state.isWriting() && makeDetailCubit_) {
        QPointer<AngleCorrectionModal> self(this);
        detail_ = new AngleCorrectionDetailView(look_, makeDetailCubit_(setup.angleCorrectionCurveFile),
                                                [self](AngleCorrectionCurveFile file) {
                                                  if (!self) return;
                                                  FileSetup next = self->cubit_->fileSetup();
                                                  // A new detail view reports its initial file at
                                                  // once, from inside this render. Without this check
                                                  // that report would change the setup again and
                                                  // notify the owner for nothing.
                                                  if (next.angleCorrectionCurveFile == file) return;
                                                  next.angleCorrectionCurveFile = std::move(file);
                                                  self->cubit_->onFileSetupChanged(next);
                                                  if (self->callbacks_.onFileSetupChanged)
                                                    self->callbacks_.onFileSetupChanged(next);
                                                });
      }
      options.body = new ManufacturingWorkflowsMasterDetailView(look_, setup, state.workflows, detail_);
      // In automatic mode nobody has to press write or continue, so the footer gets no buttons.
      if (!automatic) {
        options.footerButtons = workflowStepButtons(look_, state.workflows, ManufacturingToolWorkflow::angleCorrection, onClose,
                                                    write, qtext(t.write()), callbacks_.onContinue);
      }
      break;
    }
    case Kind::paused:
      options.body =
          manufacturingPausePage(look_, qtext(t.connectDeviceWritingPaused()), qtext(t.connectDeviceWritingPausedParagraph()), write);
      break;
    // The error is dereferenced unchecked, so a state of this kind must carry one.
    case Kind::error: options.body = manufacturingErrorPage(look_, *state.error, connector_, write); break;
  }
  options.minHeight = height;
  options.maxHeight = height;
  showFrame(std::move(options));
  // Checked after the frame is shown, so onDone runs with the finished page already in place.
  if (becameDone(state.isDone())) {
    if (callbacks_.onDone) callbacks_.onDone(state.workflows);
  }
}

}  // namespace halvex::ui
