#include "ui/workflows/frame/workflow_write_flow.h"

#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui::workflows {

using ConfigurationResult = Result<DeviceConfiguration, DeviceCommunicationError>;

QCoro::Task<ConfigurationResult> runWorkflowWrite(std::shared_ptr<DeviceServices> services, WriteFlowRequest request) {
  const auto correlationId = request.configuration.correlationId();
  auto connected = co_await services->connectToDevice(correlationId, request.workflowId);
  if (connected.isError()) co_return ConfigurationResult::error(*connected.errorResponse());
  const auto device = *connected.successResponse();
  const auto expected = request.expectedDevice->metadata();
  if (!(device->metadata()->serialNumber() == expected->serialNumber())) {
    co_await services->disconnectFromDevice();
    co_return ConfigurationResult::error(
        DeviceCommunicationError::of(DeviceWrongSerialNumberException(expected->serialNumber().toString())));
  }
  if (device->metadata()->isPowered() != expected->isPowered()) {
    co_await services->disconnectFromDevice();
    co_return ConfigurationResult::error(DeviceCommunicationError::of(DeviceWrongPowerStateException()));
  }
  // Awaited into locals one by one: GCC 12 miscompiles co_await inside a conditional operator.
  std::optional<WriteResult> outcome;
  if (request.customWrite) {
    auto custom = co_await request.customWrite(services, device);
    outcome.emplace(std::move(custom));
  } else {
    auto plain = co_await services->writeConfiguration(correlationId, device, request.changes, {}, request.workflowId);
    outcome.emplace(std::move(plain));
  }
  if (outcome->isError()) co_return ConfigurationResult::error(*outcome->errorResponse());
  PropertyToValueMap writtenValues;
  if (outcome->successResponse()) writtenValues = *outcome->successResponse();
  auto result = request.configuration.updateProperties(writtenValues);
  const auto writtenProperties = writtenValues.keys();
  if (!request.skipReadBack && !writtenProperties.empty()) {
    ReadOptions options;
    options.correlationId = correlationId;
    options.isWriteFlow = true;
    options.workflow = request.workflowId;
    auto readBack = co_await services->readConfiguration(device, {}, writtenProperties, options);
    if (readBack.isSuccess()) result = result.updateProperties(readBack.successResponse()->propertyToValue());
  }
  co_return ConfigurationResult::success(result);
}

namespace {
WriteFlowFactory& registeredFactory() {
  static WriteFlowFactory factory;
  return factory;
}
}  // namespace

WriteFlowFactory writeFlowFactory() {
  if (registeredFactory()) return registeredFactory();
  return [](const ui_library::Theme& theme, const l10n::AppLocalizations& texts, DeviceViewAccess& access,
            WriteFlowRequest request, WorkflowWriteCallbacks callbacks) -> QWidget* {
    return new BasicWriteFlow(theme, texts, access.deviceServices(), std::move(request), std::move(callbacks));
  };
}

void setWriteFlowFactory(WriteFlowFactory factory) { registeredFactory() = std::move(factory); }

BasicWriteFlow::BasicWriteFlow(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                               std::shared_ptr<DeviceServices> services, WriteFlowRequest request,
                               WorkflowWriteCallbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(texts), services_(std::move(services)), request_(std::move(request)),
      callbacks_(std::move(callbacks)) {
  setObjectName("basicWriteFlow");
  new QVBoxLayout(this);
  showWriting();
  // Started from the event loop, so the workflow has placed this flow before the first report.
  QMetaObject::invokeMethod(this, [this] { retry(); }, Qt::QueuedConnection);
}

BasicWriteFlow::~BasicWriteFlow() { *alive_ = false; }

QString BasicWriteFlow::messageText() const { return message_; }

void BasicWriteFlow::retry() {
  showWriting();
  if (callbacks_.onWriting) callbacks_.onWriting();
  if (!services_) {
    showFailure(qtext(texts_.notPossibleToCompleteWorkflow()));
    if (callbacks_.onFailed) callbacks_.onFailed();
    return;
  }
  fireAndForget(run());
}

QCoro::Task<void> BasicWriteFlow::run() {
  auto alive = alive_;
  auto result = co_await runWorkflowWrite(services_, request_);
  if (!*alive) co_return;
  if (result.isError()) {
    showFailure(qtext(result.errorResponse()->exception().toString()));
    if (callbacks_.onFailed) callbacks_.onFailed();
    co_return;
  }
  if (callbacks_.onSuccess) callbacks_.onSuccess(*result.successResponse());
}

void BasicWriteFlow::showWriting() {
  delete content_;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->addStretch();
  column->addWidget(new ui_library::HalvexSpinner(theme_), 0, Qt::AlignHCenter);
  message_ = qtext(texts_.writing());
  column->addWidget(new ui_library::StyledText(message_, theme_.textTheme.titleSmall, 1, Qt::AlignCenter));
  column->addStretch();
  layout()->addWidget(content_);
}

void BasicWriteFlow::showFailure(const QString& message) {
  delete content_;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->addStretch();
  message_ = message;
  column->addWidget(new ui_library::StyledText(message, theme_.textTheme.bodyLarge, 0, Qt::AlignCenter));
  ui_library::ButtonOptions again;
  again.text = qtext(texts_.retry());
  again.onPressed = [this] { retry(); };
  auto* button = new ui_library::PrimaryButton(theme_, again);
  button->setObjectName("retryWrite");
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch();
  layout()->addWidget(content_);
}

}  // namespace halvex::ui::workflows
