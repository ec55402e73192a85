/*
 * Gathers what a device view's cubit needs from the service locator and tolerates a missing
 * service where it can: an optional one that is not registered leaves its source unset or its
 * pointer null. Settings that have a stored value and a change stream are joined into one stream
 * by storedThenChanges. For USB, the gateway, speed and bus device are noted while the
 * dependencies are built, and a closure carries them to reopenUsbGateway, which can then be run
 * again for each reconnect attempt.
 */
#include "ui/device_view/device_cubit_wiring.h"

#include "application/cloud_communication/authentication_service.h"
#include "application/platform/os_api.h"
#include "application/platform/platform_services.h"
#include "application/repositories/settings_repository.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "application/use_cases/settings/unit_settings_use_cases.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

QCoro::Task<std::shared_ptr<DeviceConnector>> reopenUsbGateway(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                               usb::UsbGateway gateway,
                                                               std::optional<usb_plugin::BaudRate> baudRate,
                                                               std::optional<usb::QvDevice> qvDevice) {
  // Exceptions from opening, changing the speed or selecting the bus device all end in the null
  // result, so a caller has a single failure case to handle.
  try {
    auto built = co_await handler->build(gateway);
    // A successful response can still hold a null connector, so both are checked before it is
    // dereferenced.
    if (!built.isSuccess() || !*built.successResponse()) co_return std::shared_ptr<DeviceConnector>();
    auto connector = *built.successResponse();
    // The speed is set before the bus device is selected, and the connector is handed out only
    // when both are done.
    co_await connector->wrapper()->change(baudRate.value_or(usb_plugin::BaudRate::cbr_1200));
    if (qvDevice) connector->setQvDevice(qvDevice);
    co_return std::shared_ptr<DeviceConnector>(connector);
  } catch (...) {
    // Still away: the next cycle tries again.
    co_return std::shared_ptr<DeviceConnector>();
  }
}

Stream<bool> storedThenChanges(std::function<QCoro::Task<bool>()> stored, Stream<bool> changes) {
  return Stream<bool>([stored, changes](StreamObserver<bool> observer) {
    // Shared by the fetch and the subscription: cancelling sets it to false, so a fetch that
    // finishes later delivers nothing.
    auto alive = std::make_shared<bool>(true);
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would die with this temporary closure at
    // the first suspension.
    fireAndForget([](std::function<QCoro::Task<bool>()> get, StreamObserver<bool> o, std::shared_ptr<bool> live)
                      -> QCoro::Task<void> {
      const bool value = co_await get();
      if (*live && o.onData) o.onData(value);
    }(stored, observer, alive));
    // The observer's callbacks are passed on directly, so errors and the end come from changes
    // alone.
    auto inner = changes.listen(observer.onData, observer.onError, observer.onDone);
    return Subscription([alive, inner]() mutable {
      *alive = false;
      inner.cancel();
    });
  });
}

DeviceCubitDependencies deviceCubitDependenciesFromLocator(
    HalvexDevicePtr device, DeviceConfiguration configuration, std::shared_ptr<DeviceConnector> connector,
    std::function<std::optional<std::string>(const TranslatedString&)> text) {
  auto locator = ioc::serviceLocator();
  DeviceViewSources sources;
  if (locator->isRegistered<settings::SettingsRepository>())
    sources.unitSettings = settings::GetUnitSettingsUseCase(locator->get<settings::SettingsRepository>()).execute();
  if (locator->isRegistered<settings::DebugSettingsService>()) {
    auto debug = locator->get<settings::DebugSettingsService>();
    sources.showRawData = storedThenChanges([debug] { return debug->getShowRawData(); }, debug->showRawDataStream());
    sources.debugModeActive = storedThenChanges([debug] { return debug->getDebugMode(); }, debug->debugModeActiveStream());
  }
  if (locator->isRegistered<settings::GeneralSettingsServices>()) {
    auto general = locator->get<settings::GeneralSettingsServices>();
    sources.workflowsEnabledForDemoMode = storedThenChanges([general] { return general->getEnableWorkflowsForDemoMode(); },
                                                            general->enableWorkflowsForDemoModeStream());
    sources.showAllKpis = storedThenChanges([general] { return general->getShowAllKPIs(); }, general->showAllKPIsStream());
    // The setter returns at once; the write runs on by itself and its outcome is not reported
    // here.
    sources.storeShowAllKpis = [general](bool value) { fireAndForget(general->setShowAllKPIs(value)); };
  }
  if (locator->isRegistered<cloud::AuthenticationService>()) {
    auto authentication = locator->get<cloud::AuthenticationService>();
    sources.getUser = [authentication] { return authentication->getUser(); };
    sources.userStream = authentication->userStream();
  }
  if (locator->isRegistered<CommunicationStateRepository>())
    sources.communicationState = locator->get<CommunicationStateRepository>();
  if (locator->isRegistered<ConnectionStateListener>()) sources.connectionState = locator->get<ConnectionStateListener>();
  if (locator->isRegistered<HapticFeedbackService>()) {
    auto haptic = locator->get<HapticFeedbackService>();
    sources.notifyUserSuccess = [haptic] { fireAndForget(haptic->notifyUserSuccess()); };
  }

  // The connector is copied, not moved, because the USB part below still looks at it.
  // IJavaScriptExecutor is the one service taken without an isRegistered check, so it has to be
  // registered before a device view is opened.
  DeviceCubitDependencies d{.device = std::move(device),
                            .configuration = std::move(configuration),
                            .connector = connector,
                            .connectionTypeService = locator->isRegistered<ConnectionTypeService>()
                                                         ? locator->get<ConnectionTypeService>()
                                                         : nullptr,
                            .javaScriptExecutor = locator->get<IJavaScriptExecutor>(),
                            .text = std::move(text),
                            .sources = std::move(sources),
                            .debugData = locator->isRegistered<DebugDataService>() ? locator->get<DebugDataService>() : nullptr,
                            .operationStatus = locator->isRegistered<OperationStatusTracker>()
                                                   ? locator->get<OperationStatusTracker>()
                                                   : nullptr,
                            .makeDeviceServices = [](std::shared_ptr<DeviceConnector> c) {
                              return std::make_shared<DeviceServices>(DeviceServices::withConnector(std::move(c)));
                            },
                            .reopenUsbGateway = nullptr,
                            // Hints and wildcard numbers in the interface's language, as the values.
                            .rounder = locator->isRegistered<OsApi>()
                                           ? std::make_shared<const units::LocalizedNumberRounder>()
                                           : nullptr,
                            .timings = {}};
  if (locator->isRegistered<usb::UsbDeviceConnectorHandler>()) {
    auto handler = locator->get<usb::UsbDeviceConnectorHandler>();
    const auto gateway = handler->selectedGateway();
    std::optional<usb_plugin::BaudRate> baudRate;
    // With no open connector the speed stays empty, and reopenUsbGateway falls back to 1200 Bd.
    if (handler->deviceConnector()) baudRate = handler->deviceConnector()->wrapper()->baudRate();
    std::optional<usb::QvDevice> qvDevice;
    // For another kind of connector the cast gives null and no bus device is remembered.
    if (auto usbConnector = std::dynamic_pointer_cast<usb::UsbDeviceConnector>(connector)) qvDevice = usbConnector->qvDevice();
    // Without a selected gateway reopenUsbGateway stays null. The closure owns its copies, so the
    // gateway, speed and bus device are those from now, even if the handler's selection changes
    // later.
    if (gateway)
      d.reopenUsbGateway = [handler, gateway = *gateway, baudRate, qvDevice] {
        return reopenUsbGateway(handler, gateway, baudRate, qvDevice);
      };
  }
  return d;
}

}  // namespace halvex::ui
