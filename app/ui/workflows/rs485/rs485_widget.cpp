#include "ui/workflows/rs485/rs485_widget.h"

#include <QApplication>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/frame/workflow_section_list.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

namespace {

constexpr int kColumnWidth = 450;

// The sections in a column at most 450 wide, centred.
QWidget* centredColumn(QWidget* content) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 24, 0, 32);
  content->setMaximumWidth(kColumnWidth);
  row->addStretch();
  row->addWidget(content, 1);
  row->addStretch();
  return holder;
}

}  // namespace

Rs485Widget::Rs485Widget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                         std::shared_ptr<DeviceViewAccess> access, std::shared_ptr<DeviceConnector> connector,
                         Rs485Cubit::Dependencies dependencies, std::optional<QString> title,
                         std::function<void()> onClosed, bool startReading, QWidget* parent)
    : FramedWorkflowWidget(theme, texts, std::move(title), std::move(onClosed), parent), access_(access),
      connector_(std::move(connector)), cubit_(std::make_unique<Rs485Cubit>(std::move(access), std::move(dependencies))) {
  setObjectName("rs485Workflow");
  subscriptions_.add(cubit_->stream().listen([this](const Rs485State& state) { render(state); }));
  showReading();
  render(cubit_->state());
  // From the event loop, so the view is placed before the first report.
  if (startReading) QMetaObject::invokeMethod(this, [this] { read(); }, Qt::QueuedConnection);
}

Rs485Widget::~Rs485Widget() {
  *alive_ = false;
  subscriptions_.cancelAll();
  cubit_->close();
}

void Rs485Widget::back() {
  const auto& state = cubit_->state();
  if (!state.isBackAvailable()) return;
  if (const auto* editing = state.as<Rs485EditingState>(); editing && editing->hasUnsavedChanges()) {
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] {
      cubit_->onBack();
      finish();
    });
    return;
  }
  if (state.as<Rs485WritingState>()) {
    // Back from a paused or failed write returns to the edits, which are kept.
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] { cubit_->onBack(); });
    return;
  }
  cubit_->onBack();
  finish();
}

void Rs485Widget::close() {
  const auto& state = cubit_->state();
  if (!state.isClosable()) return;
  auto leave = [this] {
    cubit_->onClose();
    finish();
  };
  const auto* editing = state.as<Rs485EditingState>();
  if ((editing && editing->hasUnsavedChanges()) || state.as<Rs485WritingState>())
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, leave);
  else
    leave();
}

QWidget* Rs485Widget::readBody() {
  if (!readFlow_) {
    readFlow_ = new QWidget;
    readFlow_->setObjectName("rs485ReadFlow");
    readFlow_->setMinimumHeight(200);
    new QVBoxLayout(readFlow_);
  }
  return readFlow_;
}

void Rs485Widget::read() {
  if (!cubit_->state().as<Rs485ReadingState>()) return;
  showReading();
  cubit_->onReading();
  fireAndForget(runRead());
}

void Rs485Widget::showReading() {
  auto* body = readBody();
  delete readContent_;
  readContent_ = new QWidget(body);
  auto* column = new QVBoxLayout(readContent_);
  column->addStretch();
  column->addWidget(new ui_library::HalvexSpinner(theme_), 0, Qt::AlignHCenter);
  readMessage_ = qtext(texts_.reading());
  column->addWidget(new ui_library::StyledText(readMessage_, theme_.textTheme.titleSmall, 1, Qt::AlignCenter));
  column->addStretch();
  body->layout()->addWidget(readContent_);
}

void Rs485Widget::showReadFailure(const QString& message) {
  auto* body = readBody();
  delete readContent_;
  readContent_ = new QWidget(body);
  auto* column = new QVBoxLayout(readContent_);
  column->addStretch();
  readMessage_ = message;
  column->addWidget(new ui_library::StyledText(message, theme_.textTheme.bodyLarge, 0, Qt::AlignCenter));
  ui_library::ButtonOptions again;
  again.text = qtext(texts_.retry());
  again.onPressed = [this] { read(); };
  auto* button = new ui_library::PrimaryButton(theme_, again);
  button->setObjectName("retryRead");
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch();
  body->layout()->addWidget(readContent_);
  cubit_->onReadError();
}

QCoro::Task<void> Rs485Widget::runRead() {
  auto alive = alive_;
  auto services = access_->deviceServices();
  if (!services || !connector_) {
    showReadFailure(qtext(texts_.notPossibleToCompleteWorkflow()));
    co_return;
  }
  const auto correlationId = access_->deviceConfiguration().correlationId();
  const std::string workflow = kRs485WorkflowId;
  auto connected = co_await services->connectToDevice(correlationId, workflow);
  if (!*alive) co_return;
  if (connected.isError()) {
    showReadFailure(qtext(connected.errorResponse()->exception().toString()));
    co_return;
  }
  const auto device = *connected.successResponse();
  if (const auto refused = cubit_->isReadAllowed(device)) {
    showReadFailure(qtext(refused->exception().toString()));
    co_return;
  }
  auto result = co_await cubit_->read(connector_, device);
  if (!*alive) co_return;
  if (result.isError()) {
    showReadFailure(qtext(result.errorResponse()->exception().toString()));
    co_return;
  }
  cubit_->onReadSuccess(*result.successResponse());
}

void Rs485Widget::render(const Rs485State& state) {
  // A flow that reports while it is being built: the newest state is rendered afterwards.
  if (rendering_) return;
  rendering_ = true;
  WorkflowScreen screen;
  screen.closeEnabled = state.isClosable();
  if (state.isBackAvailable()) screen.onBack = [this] { back(); };
  if (!state.as<Rs485WritingState>()) writeFlow_ = nullptr;
  if (!state.as<Rs485ReadingState>()) readFlow_ = nullptr;
  if (state.as<Rs485ReadingState>()) {
    screen.body = readBody();
  } else if (const auto* editing = state.as<Rs485EditingState>()) {
    SectionListRequest request;
    request.sections = editing->sections;
    for (const auto& section : editing->initialSections)
      for (const auto& model : section.parameters) request.referenceParameters.push_back(model);
    request.unitSettings = access_->uiModelInputs().unitSettings;
    request.onValueChanged = [this](const DisplayParameter& parameter, const ParameterValue& value) {
      // Queued: the editor that reports the change is rebuilt by it.
      QMetaObject::invokeMethod(
          this, [this, parameter, value] { cubit_->onPropertyChanged(parameter, value); }, Qt::QueuedConnection);
    };
    screen.body = centredColumn(sectionListFactory()(theme_, texts_, std::move(request)));
    const bool changed = editing->hasUnsavedChanges();
    screen.buttons.push_back({qtext(texts_.revert()),
                              [this] {
                                showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] { cubit_->onRevert(); });
                              },
                              changed, false, "revert"});
    screen.buttons.push_back({qtext(texts_.writeToDevice()),
                              [this] {
                                if (auto* focused = QApplication::focusWidget()) focused->clearFocus();
                                cubit_->onWrite();
                              },
                              changed, true, "writeToDevice"});
  } else if (const auto* writing = state.as<Rs485WritingState>()) {
    if (!writeFlow_) {
      auto* cubit = cubit_.get();
      auto connector = connector_;
      CustomWriteOperation custom = [cubit, connector](std::shared_ptr<DeviceServices>, HalvexDevicePtr device,
                                                       std::shared_ptr<DeviceConnector>) {
        return cubit->write(connector, std::move(device));
      };
      WriteFlowRequest request{access_->device(), access_->deviceConfiguration(), writing->editingState.addressChanges,
                               frame()->isDialog(), kRs485WorkflowId, std::move(custom), true};
      WorkflowWriteCallbacks callbacks;
      callbacks.onWriting = [cubit] { cubit->onWriting(); };
      callbacks.onPaused = [cubit] { cubit->onWritePaused(); };
      callbacks.onFailed = [cubit] { cubit->onWriteError(); };
      auto access = access_;
      callbacks.onSuccess = [cubit, access](const DeviceConfiguration& written) {
        if (cubit->isClosed()) return;
        access->onWorkflowSuccess(written);
        cubit->onWriteSuccess();
      };
      writeFlow_ = writeFlowFactory()(theme_, texts_, *access_, std::move(request), std::move(callbacks));
    }
    screen.body = writeFlow_;
  } else {
    screen.body = centredColumn(new WorkflowCompletedWidget(theme_, texts_));
    screen.buttons.push_back({qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { close(); }, true, true, "finish"});
  }
  rendering_ = false;
  if (state.revision != cubit_->state().revision) {
    if (screen.body != writeFlow_ && screen.body != readFlow_) delete screen.body;
    render(cubit_->state());
    return;
  }
  frame()->setScreen(std::move(screen));
}

}  // namespace halvex::ui::workflows
