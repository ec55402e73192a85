/*
 * Turns a workflow's write request into the parameters and callbacks of a WriteFlow widget, and
 * hands read requests unchanged to a ReadFlow. Workflows fetch a factory first and then call it to
 * get the widget. A registered factory takes precedence; without one, a fallback builds the flow's
 * environment from the service locator at the moment of the call. The registered factories are
 * state shared by the whole program, so registering one affects later fetches everywhere.
 */
#include "ui/workflows/frame/workflow_write_flow.h"

#include "shared/ioc/service_provider.h"

namespace halvex::ui::workflows {

WriteFlowParameters writeFlowParametersFor(const FlowViewEnvironment& environment, WriteFlowRequest request) {
  WriteFlowParameters parameters(request.expectedDevice, request.configuration, request.changes);
  if (!request.workflowId.empty()) parameters.workflow = request.workflowId;
  parameters.skipReadAfterWrite = request.skipReadBack;
  if (request.customWrite) {
    // The write runs after this function has returned, so the lambda holds its own copies of the
    // environment and the operation. Services are built only then, on the connector the flow
    // passes in.
    parameters.customWrite = [environment, custom = request.customWrite](std::shared_ptr<DeviceConnector> connector,
                                                                         HalvexDevicePtr device) {
      // The connector is copied here because the next statement moves it away.
      auto services = environment.services(connector).deviceServices;
      return custom(std::move(services), std::move(device), std::move(connector));
    };
  }
  return parameters;
}

WriteFlowCallbacks writeFlowCallbacksFor(WorkflowWriteCallbacks callbacks, bool skipSuccessDelay) {
  WriteFlowCallbacks flow;
  flow.skipSuccessDelay = skipSuccessDelay;
  flow.onWriting = callbacks.onWriting;
  flow.onWritePaused = callbacks.onPaused;
  flow.onWriteError = callbacks.onFailed;
  // This wrapper is set even when the workflow gave no success callback, hence the test inside it.
  // The device is dropped; only the written configuration is passed on.
  flow.onWriteSuccess = [done = callbacks.onSuccess](HalvexDevicePtr, DeviceConfiguration written) {
    if (done) done(written);
  };
  return flow;
}

WriteFlowFactory deviceWriteFlowFactory(FlowViewEnvironment environment) {
  return [environment](const ui_library::Theme&, const l10n::AppLocalizations&, DeviceViewAccess&, WriteFlowRequest request,
                       WorkflowWriteCallbacks callbacks) -> QWidget* {
    // Both flags are read before the request is moved, since the evaluation order of the
    // constructor's arguments is unspecified.
    const bool inModal = request.isDialog;
    const bool skipSuccessDelay = request.skipSuccessDelay;
    return new WriteFlow(environment, inModal, writeFlowParametersFor(environment, std::move(request)),
                         writeFlowCallbacksFor(std::move(callbacks), skipSuccessDelay));
  };
}

ReadFlowFactory deviceReadFlowFactory(FlowViewEnvironment environment) {
  return [environment](const ui_library::Theme&, const l10n::AppLocalizations&, bool isDialog, ReadFlowParameters parameters,
                       ReadFlowCallbacks callbacks) -> QWidget* {
    return new ReadFlow(environment, isDialog, std::move(parameters), std::move(callbacks));
  };
}

namespace {
// A function-local static exists from its first use, so registering during static initialisation
// works too. An empty function means that nothing is registered.
WriteFlowFactory& registeredFactory() {
  static WriteFlowFactory factory;
  return factory;
}
ReadFlowFactory& registeredReadFactory() {
  static ReadFlowFactory factory;
  return factory;
}

// The flows' environment of a program that registered none: the locator's connection kind and USB handler.
FlowViewEnvironment locatorEnvironment(const ui_library::Theme& theme, const l10n::AppLocalizations& texts) {
  auto locator = ioc::serviceLocator();
  FlowViewEnvironment environment;
  environment.theme = theme;
  // The catalogue lives as long as the program; the flow does not own it.
  environment.texts = std::shared_ptr<const l10n::AppLocalizations>(std::shared_ptr<void>(), &texts);
  environment.connectionType = locator->get<ConnectionTypeService>();
  environment.usb = locator->get<usb::UsbDeviceConnectorHandler>();
  return environment;
}
}  // namespace

// Returns a copy: a factory registered later does not change one already fetched. The fallback
// asks the locator only when called, so the services may be registered after the fetch.
WriteFlowFactory writeFlowFactory() {
  if (registeredFactory()) return registeredFactory();
  return [](const ui_library::Theme& theme, const l10n::AppLocalizations& texts, DeviceViewAccess& access,
            WriteFlowRequest request, WorkflowWriteCallbacks callbacks) -> QWidget* {
    return deviceWriteFlowFactory(locatorEnvironment(theme, texts))(theme, texts, access, std::move(request),
                                                                     std::move(callbacks));
  };
}

// Setting an empty factory brings the fallback back.
void setWriteFlowFactory(WriteFlowFactory factory) { registeredFactory() = std::move(factory); }

ReadFlowFactory readFlowFactory() {
  if (registeredReadFactory()) return registeredReadFactory();
  return [](const ui_library::Theme& theme, const l10n::AppLocalizations& texts, bool isDialog, ReadFlowParameters parameters,
            ReadFlowCallbacks callbacks) -> QWidget* {
    return deviceReadFlowFactory(locatorEnvironment(theme, texts))(theme, texts, isDialog, std::move(parameters),
                                                                    std::move(callbacks));
  };
}

void setReadFlowFactory(ReadFlowFactory factory) { registeredReadFactory() = std::move(factory); }

}  // namespace halvex::ui::workflows
