#include "ui/workflows/frame/workflow_write_flow.h"

#include "shared/ioc/service_provider.h"

namespace halvex::ui::workflows {

WriteFlowParameters writeFlowParametersFor(const FlowViewEnvironment& environment, WriteFlowRequest request) {
  WriteFlowParameters parameters(request.expectedDevice, request.configuration, request.changes);
  if (!request.workflowId.empty()) parameters.workflow = request.workflowId;
  parameters.skipReadAfterWrite = request.skipReadBack;
  if (request.customWrite) {
    parameters.customWrite = [environment, custom = request.customWrite](std::shared_ptr<DeviceConnector> connector,
                                                                         HalvexDevicePtr device) {
      auto services = environment.services(connector).deviceServices;
      return custom(std::move(services), std::move(device), std::move(connector));
    };
  }
  return parameters;
}

WriteFlowCallbacks writeFlowCallbacksFor(WorkflowWriteCallbacks callbacks) {
  WriteFlowCallbacks flow;
  flow.onWriting = callbacks.onWriting;
  flow.onWritePaused = callbacks.onPaused;
  flow.onWriteError = callbacks.onFailed;
  flow.onWriteSuccess = [done = callbacks.onSuccess](HalvexDevicePtr, DeviceConfiguration written) {
    if (done) done(written);
  };
  return flow;
}

WriteFlowFactory deviceWriteFlowFactory(FlowViewEnvironment environment) {
  return [environment](const ui_library::Theme&, const l10n::AppLocalizations&, DeviceViewAccess&, WriteFlowRequest request,
                       WorkflowWriteCallbacks callbacks) -> QWidget* {
    const bool inModal = request.isDialog;
    return new WriteFlow(environment, inModal, writeFlowParametersFor(environment, std::move(request)),
                         writeFlowCallbacksFor(std::move(callbacks)));
  };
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
    auto locator = ioc::serviceLocator();
    FlowViewEnvironment environment;
    environment.theme = theme;
    // The catalogue lives as long as the program; the flow does not own it.
    environment.texts = std::shared_ptr<const l10n::AppLocalizations>(std::shared_ptr<void>(), &texts);
    environment.connectionType = locator->get<ConnectionTypeService>();
    environment.usb = locator->get<usb::UsbDeviceConnectorHandler>();
    return deviceWriteFlowFactory(environment)(theme, texts, access, std::move(request), std::move(callbacks));
  };
}

void setWriteFlowFactory(WriteFlowFactory factory) { registeredFactory() = std::move(factory); }

}  // namespace halvex::ui::workflows
