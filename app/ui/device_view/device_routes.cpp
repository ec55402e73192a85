/*
 * Turns route names and their untyped arguments into the widgets of the device part of the app.
 * Reading a device replaces the read route with the device view; from there feature buttons open
 * dialogs through featuresPanel and featureView, and reports and screens also exist as full pages.
 * The cubits' dependencies come from the environment's own factories when set, otherwise from the
 * service locator. The closures around the features panel hold the device cubit weakly and cope
 * with its absence. ReturnHome::run and backFromDeviceView leave the view and decide which
 * connection is let go.
 */
#include "ui/device_view/device_routes.h"

#include <map>

#include "application/platform/platform_services.h"
#include "application/services/internet/internet_connection_services.h"
#include "application/report/commissioning_report.h"
#include "application/use_cases/device/get_device_configuration_to_send_use_case.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "shared/async/tasks.h"
#include "shared/env/shared_env.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_information_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/device_features/send_configuration.h"
#include "ui/device_reports/device_reports_widget.h"
#include "ui/device_view/device_cubit_wiring.h"
#include "ui/device_view/display_parameter_with_preferred_unit.h"
#include "ui/device_view/show_screen.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/services/translated_string_extension.h"
#include "ui/write_flow/write_flow_view.h"

namespace halvex::ui {

WriteFlowFactory deviceWriteFlow(FlowViewEnvironment environment) {
  return [environment](HalvexDevicePtr device, DeviceConfiguration current, ChangeSet changes, bool inModal,
                       ParameterWriteCallbacks callbacks) -> QWidget* {
    WriteFlowCallbacks flow;
    flow.onBack = callbacks.onBack;
    flow.onWriting = callbacks.onWriting;
    flow.onWritePaused = callbacks.onWritePaused;
    flow.onWriteError = callbacks.onWriteError;
    flow.onSwitchGateway = callbacks.onSwitchGateway;
    // The write flow also reports the device, which the caller's callback does not take. The
    // callback may be unset, and calling an empty std::function throws.
    flow.onWriteSuccess = [done = callbacks.onWriteSuccess](HalvexDevicePtr, DeviceConfiguration written) {
      if (done) done(written);
    };
    return new WriteFlow(environment, inModal, WriteFlowParameters(std::move(device), std::move(current), std::move(changes)),
                         std::move(flow));
  };
}

namespace {

// The map is created on first use, so a view can be registered even during static initialisation
// in another source file.
std::map<ButtonAction, FeatureWorkflowView>& workflowViews() {
  static std::map<ButtonAction, FeatureWorkflowView> views;
  return views;
}

// The type must match exactly, since std::any_cast does not convert; a wrong type and an index
// past the end both give null. The result points into arguments and is valid only as long as they
// are.
template <typename T>
const T* argumentAt(const RouteArguments& arguments, size_t index) {
  return index < arguments.size() ? std::any_cast<T>(&arguments[index]) : nullptr;
}

std::optional<QString> titleArgument(const RouteArguments& arguments, size_t index) {
  if (const auto* text = argumentAt<QString>(arguments, index)) return *text;
  if (const auto* text = argumentAt<std::string>(arguments, index)) return qtext(*text);
  return std::nullopt;
}

DeviceCubitDependencies cubitDependencies(const DeviceRoutesEnvironment& e, HalvexDevicePtr device,
                                          DeviceConfiguration configuration, std::shared_ptr<DeviceConnector> connector) {
  // A factory set in the environment takes over completely; the locator is then not asked here.
  if (e.deviceCubit) return e.deviceCubit(std::move(device), std::move(configuration), std::move(connector));
  auto texts = e.look.texts;
  return deviceCubitDependenciesFromLocator(std::move(device), std::move(configuration), std::move(connector),
                                            [texts](const TranslatedString& t) -> std::optional<std::string> {
                                              return texts ? translate(t, *texts) : t.en;
                                            });
}

DeviceFeaturesDependencies featuresDependencies(const DeviceRoutesEnvironment& e, HalvexDevicePtr device,
                                                DeviceConfiguration configuration) {
  if (e.deviceFeatures) return e.deviceFeatures(std::move(device), std::move(configuration));
  auto locator = ioc::serviceLocator();
  return {locator->get<cloud::AuthenticationService>(), locator->get<InternetConnectionServices>(),
          locator->get<settings::GeneralSettingsServices>(), locator->get<cloud::LogSearchEventsService>(),
          std::move(device), std::move(configuration)};
}

// Starts from the environment's factory or the locator, then fills createCommissioningReport and
// currentConfiguration only where they are still empty, so a factory's own versions stay. Both
// closures hold the device weakly and so do not keep its cubit alive.
DeviceReportsDependencies reportsDependencies(const DeviceRoutesEnvironment& e, std::weak_ptr<DeviceCubit> device) {
  DeviceReportsDependencies d;
  if (e.deviceReports) {
    d = e.deviceReports();
  } else {
    auto locator = ioc::serviceLocator();
    d.reports = locator->get<report::ReportRepository>();
    d.files = locator->get<files::FileServices>();
    if (locator->isRegistered<UrlLauncher>()) d.launcher = locator->get<UrlLauncher>();
    d.paths = locator->get<storage::StoragePathProvider>();
    d.logSearch = locator->get<cloud::LogSearchEventsService>();
    d.settings = locator->get<settings::GeneralSettingsServices>();
  }
  auto shown = device.lock();
  // With the device view already gone there is no configuration to fall back on, so neither
  // function is added.
  if (!shown) return d;
  if (!d.createCommissioningReport && d.reports) {
    // In the view's language and the user's units as they are when the user asks.
    d.createCommissioningReport = [reports = d.reports, device, language = e.look.texts->localeName()](
                                      const device_data::DeviceInfo& info, const DeviceConfiguration& configuration,
                                      const std::string& timeZone) {
      auto c = device.lock();
      // The language was fixed when this function was made and is cut to two characters, so a
      // locale name like "de_DE" gives "de". The units are read now; once the device view has
      // gone, default UnitSettings stand in.
      report::CreateCommissioningReportUseCase::Input input{info, configuration, reports, language.substr(0, 2), timeZone,
                                                            c ? c->state().unitSettings : units::UnitSettings{}};
      return report::CreateCommissioningReportUseCase(std::move(input)).execute();
    };
  }
  if (!d.currentConfiguration) {
    // The device view's values at the time of the request; its last ones once it has gone.
    d.currentConfiguration = [device, last = shown->state().currentDeviceConfiguration]() -> DeviceConfiguration {
      auto c = device.lock();
      return c ? c->state().currentDeviceConfiguration : last;
    };
  }
  return d;
}

// The configuration text of what the device view shows, saved in a folder the user picks.
std::function<QCoro::Task<bool>(const DeviceState&)> sendConfigurationFromLocator(DeviceViewLook look) {
  return [look](const DeviceState& state) -> QCoro::Task<bool> {
    auto locator = ioc::serviceLocator();
    const auto& metadata = state.device->metadata();
    // True means that nothing failed: with no metadata or no initial profile there is nothing to
    // save, and no folder is asked for.
    if (!metadata || !state.initialProfileUiModel) co_return true;
    const auto settings = state.unitSettings;
    const TextOf text = [look](const TranslatedString& t) { return look.text(t); };
    DisplayedValueOf shown = [look, settings, text](const DisplayParameterUiModel& model) {
      return DisplayedValue{DisplayParameterWithPreferredUnit::getConvertedValue(text, model, settings, *look.rounder),
                            DisplayParameterWithPreferredUnit::getPreferredUnit(text, model, settings)};
    };
    // For example, version "2.1.0" and build "57" give "2.1.0+57".
    const std::string versionText = env::SharedEnv::appVersion() + "+" + env::SharedEnv::buildNumber();
    const std::string configurationText =
        GetDeviceConfigurationToSendUseCase({locator->isRegistered<platform_information::AppInformationProvider>()
                                                 ? locator->get<platform_information::AppInformationProvider>()->appDisplayName()
                                                 : std::string("Halvex Ovrella"),
                                             versionText,
                                             *look.texts, *state.initialProfileUiModel, shown})
            .execute();
    const auto name = configurationFileName(metadata->deviceTypeForFileName(), metadata->serialNumber().toString(),
                                            std::chrono::system_clock::now());
    auto saving = saveConfigurationText(locator->get<FolderPickerServices>(), locator->get<files::FileServices>(),
                                        configurationText, name);
    // All that is needed from state has been read by now: it is a reference, and the device view
    // may go while the user picks a folder.
    const auto saved = co_await std::move(saving);
    co_return !saved.failed;
  };
}

// The view a feature button's dialog holds: the show screen and the reports here, the
// registered workflow views for the rest.
QWidget* featureView(const DeviceRoutesEnvironment& e, const FeatureWorkflowRequest& request,
                     std::shared_ptr<QPointer<DeviceFeaturesWidget>> panel) {
  // showScreen and showReports are answered here before the registry is asked, so a view
  // registered for either is not used by this function. A null result means there is nothing to
  // open.
  const auto action = request.button.buttonAction;
  if (!action) return nullptr;
  if (*action == ButtonAction::showScreen) {
    ShowScreenWidget::Options options;
    options.cubit = request.device;
    options.currentButton = request.button;
    // The pointer behind panel becomes null when the panel is destroyed; a press in a dialog that
    // outlives it is then ignored.
    options.onButton = [panel](const ButtonPropertyUiModel& pressed) {
      if (*panel) (*panel)->press(pressed);
    };
    options.title = featureButtonTitle(request.look, request.button);
    options.writeFlow = deviceWriteFlow(e.flows);
    options.onClose = request.close;
    return new ShowScreenWidget(request.look, std::move(options));
  }
  if (*action == ButtonAction::showReports) {
    if (!request.state.deviceInfo) return nullptr;
    DeviceReportsWidget::Options options;
    options.title = featureButtonTitle(request.look, request.button).value_or(qtext(request.look.texts->deviceReports()));
    options.inModal = true;
    options.onClose = request.close;
    options.screen = e.flows.screen;
    auto cubit = DeviceReportsCubit::create(reportsDependencies(e, request.device), *request.state.deviceInfo);
    return new DeviceReportsWidget(request.look.theme, request.look.texts, std::move(cubit), std::move(options));
  }
  if (auto view = featureWorkflowView(*action)) return view(request);
  return nullptr;
}

// The panel and its dialogs keep the environment alive: the workflow views hold its look.
QWidget* featuresPanel(std::shared_ptr<const DeviceRoutesEnvironment> environment, const std::shared_ptr<DeviceCubit>& device,
                       const std::shared_ptr<DeviceFeaturesCubit>& features, const DeviceState& state) {
  const DeviceRoutesEnvironment& e = *environment;
  if (!state.profileUiModel->featuresWidgetUiModel) return nullptr;
  std::weak_ptr<DeviceCubit> weak = device;
  // workflowView has to be handed to the widget's constructor before the widget exists. It
  // therefore captures this shared, still empty QPointer, which is filled after construction and
  // turns null again when Qt destroys the widget.
  auto panelRef = std::make_shared<QPointer<DeviceFeaturesWidget>>();
  FeaturesPanelEnvironment panel = e.features;
  if (state.profileUiModel->configuredWorkflowUiModels) panel.configuredWorkflows = *state.profileUiModel->configuredWorkflowUiModels;
  panel.setWorkflowRunning = [weak](bool running) {
    if (auto c = weak.lock(); c && !c->isClosed()) c->setIsWorkflowRunning(running);
  };
  auto send = e.sendConfiguration ? e.sendConfiguration : sendConfigurationFromLocator(e.look);
  panel.sendConfiguration = [weak, send]() -> QCoro::Task<bool> {
    // With the cubit gone there is nothing to send, which counts as success, like the missing
    // profile in sendConfigurationFromLocator.
    if (auto c = weak.lock()) return send(c->state());
    return []() -> QCoro::Task<bool> { co_return true; }();
  };
  std::weak_ptr<DeviceFeaturesCubit> weakFeatures = features;
  panel.workflowView = [environment, weak, weakFeatures, panelRef](const ButtonPropertyUiModel& button,
                                                                 const DeviceFeaturesState& shown,
                                                                 std::function<void()> close) -> QWidget* {
    // Both cubits are locked when the view is asked for, not when the panel is built; if either
    // has gone, no dialog view is made.
    auto c = weak.lock();
    auto f = weakFeatures.lock();
    if (!c || !f) return nullptr;
    // Unlike the back button, a workflow's way home is given both the Bluetooth converters and the
    // USB handler, so ReturnHome::run lets go of whichever is set.
    ReturnHome back{environment->home, environment->converters(), environment->flows.usb, environment->flows.screen,
                    environment->flows.setConnectDeviceButtonVisible};
    auto returnHome = [back] { fireAndForget(back.run()); };
    auto* view = featureView(*environment,
                             {environment->look, c, f, button, shown, std::move(close), std::move(returnHome), environment->flows},
                             panelRef);
    // The dialog covers the window and may go after the panel: it keeps the look it was made with.
    if (view) QObject::connect(view, &QObject::destroyed, [environment] {});
    return view;
  };
  auto* widget = new DeviceFeaturesWidget(e.look.theme, e.look.texts, features,
                                          state.profileUiModel->featuresWidgetUiModel->sections, std::move(panel));
  *panelRef = widget;
  return widget;
}

// Back from a USB device starts again at bus device selection on the still open gateway. A tag
// left on the NFC reader or a converter still connected would be read again at once by the read
// route, so back from them leads to the hub, with the converter let go: the next read is the
// user's choice (NFC or Bluetooth pressed again).
std::function<void()> backFromDeviceView(const DeviceRoutesEnvironment& e, bool demo) {
  // Only the members needed later are copied out, because e may no longer exist when the returned
  // function runs. converters() is also resolved now, not at the press.
  RouteStack* home = e.home;
  auto usb = e.flows.usb;
  auto kind = e.flows.connectionType;
  // The two nulls are the Bluetooth manager and the USB handler: by default the steps to the hub
  // let go of no connection.
  const ReturnHome toHub{home, nullptr, nullptr, e.flows.screen, e.flows.setConnectDeviceButtonVisible};
  return [home, usb, demo, kind, toHub, converters = e.converters()] {
    // This runs ahead of the early returns, so the bus device is cleared even for a demo or
    // without a route stack.
    if (usb)
      if (auto open = usb->deviceConnector()) open->setQvDevice(std::nullopt);
    if (!home) return;
    if (demo) {
      home->pop();
      return;
    }
    const auto type = kind ? kind->connectionType() : std::nullopt;
    // An empty type differs from both values, so an unknown connection takes this branch and reads
    // again, just as USB does.
    if (type != ConnectionType::nfc && type != ConnectionType::ble) {
      home->pushReplacementNamed("/read_device");
      return;
    }
    ReturnHome steps = toHub;
    // For NFC, ble stays null and run() only leads home and tidies the header; for Bluetooth it
    // disconnects as well.
    if (type == ConnectionType::ble) steps.ble = converters;
    fireAndForget(steps.run());
  };
}

QWidget* deviceViewPage(const DeviceRoutesEnvironment& e, const RouteArguments& arguments) {
  const auto* connector = argumentAt<std::shared_ptr<DeviceConnector>>(arguments, 0);
  const auto* device = argumentAt<HalvexDevicePtr>(arguments, 1);
  const auto* configuration = argumentAt<DeviceConfiguration>(arguments, 2);
  // The arguments are the connector, device and configuration, in the order the read route pushes
  // them. A null device is refused, while for the connector only the argument's presence and type
  // are checked.
  if (arguments.size() != 3 || !connector || !device || !*device || !configuration) return nullptr;
  auto cubit = DeviceCubit::create(cubitDependencies(e, *device, *configuration, *connector));
  auto features = DeviceFeaturesCubit::create(featuresDependencies(e, *device, *configuration));
  // Demo is judged by the device object itself, not by the connection type.
  const bool demo = std::dynamic_pointer_cast<SimulatedDevice>(*device) != nullptr;
  auto onBack = backFromDeviceView(e, demo);
  DeviceViewDependencies d{e.look, cubit, deviceWriteFlow(e.flows), nullptr, std::move(onBack), features,
                           e.flows.setConnectDeviceButtonVisible, nullptr};
  if (auto screen = e.flows.screen) d.setMobileTitle = [screen](HeaderTitlePtr title) { screen->setMobileLeftWidget(title); };
  std::weak_ptr<DeviceCubit> weak = cubit;
  // Copied into shared ownership because the panel is built later, and e is only a reference of
  // this call.
  auto environment = std::make_shared<const DeviceRoutesEnvironment>(e);
  d.featuresWidget = [environment, weak, features](const DeviceState& state) -> QWidget* {
    auto c = weak.lock();
    return c ? featuresPanel(environment, c, features, state) : nullptr;
  };
  return new DeviceView(std::move(d));
}

QWidget* showReportsPage(const DeviceRoutesEnvironment& e, const RouteArguments& arguments) {
  const auto* cubit = argumentAt<std::shared_ptr<DeviceCubit>>(arguments, 0);
  const auto* info = argumentAt<device_data::DeviceInfo>(arguments, 1);
  if (!cubit || !*cubit || !info) return nullptr;
  DeviceReportsWidget::Options options;
  options.title = titleArgument(arguments, 2).value_or(qtext(e.look.texts->deviceReports()));
  options.inModal = false;
  options.screen = e.flows.screen;
  RouteStack* home = e.home;
  options.onClose = [home] {
    if (home) home->pop();
  };
  auto reports = DeviceReportsCubit::create(reportsDependencies(e, *cubit), *info);
  return new DeviceReportsWidget(e.look.theme, e.look.texts, std::move(reports), std::move(options));
}

QWidget* showScreenPage(const DeviceRoutesEnvironment& e, const RouteArguments& arguments) {
  const auto* cubit = argumentAt<std::shared_ptr<DeviceCubit>>(arguments, 0);
  // Index 1 is not read; the button sits at 2 and an optional press callback at 3.
  const auto* button = argumentAt<ButtonPropertyUiModel>(arguments, 2);
  if (!cubit || !*cubit || !button) return nullptr;
  ShowScreenWidget::Options options;
  options.cubit = *cubit;
  options.currentButton = *button;
  // The argument has to be stored as this very std::function type; a bare lambda would not be
  // found and onButton would stay empty.
  if (const auto* callback = argumentAt<std::function<void(const ButtonPropertyUiModel&)>>(arguments, 3))
    options.onButton = *callback;
  options.writeFlow = deviceWriteFlow(e.flows);
  RouteStack* home = e.home;
  options.onClose = [home] {
    if (home) home->pop();
  };
  return new ResponsiveHorizontalPadding(new ShowScreenWidget(e.look, std::move(options)));
}

}  // namespace

std::optional<QString> featureButtonTitle(const DeviceViewLook& look, const ButtonPropertyUiModel& button) {
  if (!button.displayTitle) return std::nullopt;
  return qtext(look.text(*button.displayTitle));
}

// A second registration for the same action replaces the first.
void registerFeatureWorkflowView(ButtonAction action, FeatureWorkflowView view) { workflowViews()[action] = std::move(view); }

FeatureWorkflowView featureWorkflowView(ButtonAction action) {
  // find is used because operator[] would add an empty entry for each unknown action.
  auto found = workflowViews().find(action);
  return found == workflowViews().end() ? FeatureWorkflowView() : found->second;
}

std::shared_ptr<ble::BleGatewayManager> DeviceRoutesEnvironment::converters() const {
  // The environment's own manager wins. hasServiceLocator is asked before the locator is used, so
  // the function also works where none was set up and then gives null.
  if (bleGateways) return bleGateways;
  if (ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<ble::BleGatewayManager>())
    return ioc::serviceLocator()->get<ble::BleGatewayManager>();
  return nullptr;
}

QCoro::Task<void> ReturnHome::run() const {
  const ReturnHome steps = *this;  // the caller's copy may go while this waits
  // The routes are popped first, so the device view is off the stack before its connection is
  // dropped. Each pointer may be null, and its step is then skipped.
  if (steps.home) steps.home->popUntilNamed("/");
  if (steps.ble) steps.ble->disconnectFromGateway();
  if (steps.usb) co_await steps.usb->switchGateway();
  co_await delay(steps.settle);
  // The device view set its title in the mobile header; it must not outlive the device.
  if (steps.screen) steps.screen->setMobileLeftWidget(nullptr);
  if (steps.setConnectDeviceButtonVisible) steps.setConnectDeviceButtonVisible(false);
}

// A null result stands both for an unknown name and for arguments that do not fit the page, so a
// caller cannot tell the two apart.
QWidget* buildDeviceRoute(const DeviceRoutesEnvironment& e, const std::string& name, const RouteArguments& arguments) {
  if (name == "/read_device") {
    ReadFlowCallbacks callbacks;
    RouteStack* home = e.home;
    // The device read opens in the device view, which replaces the read route.
    callbacks.onReadSuccess = [home](std::shared_ptr<DeviceConnector> connector, HalvexDevicePtr device,
                                     DeviceConfiguration configuration) {
      // These three go in with exactly the types and in the order deviceViewPage reads them; a
      // change here needs the same change there, or the page comes back null.
      if (home) home->pushReplacementNamed("/device_view", {std::move(connector), std::move(device), std::move(configuration)});
    };
    return new ResponsiveHorizontalPadding(new ReadFlow(e.flows, false, {}, std::move(callbacks)));
  }
  if (name == "/device_view") return deviceViewPage(e, arguments);
  if (name == "/show_reports") return showReportsPage(e, arguments);
  if (name == "/show_screen") return showScreenPage(e, arguments);
  return nullptr;
}

}  // namespace halvex::ui
