// The device workflows' screens in each of their states, at every width class, on a simulated
// device made from the delivered profiles (no bus, no cloud). Writes never start: the write flow
// of the shots shows its page of a running or paused write.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "shared/assets/assets_directory.h"
#include <fstream>
#include <sstream>
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/parameter_list.h"
#include "ui/workflows/configured/configured_workflow_widget.h"
#include "ui/workflows/disable_nfc/disable_nfc_widget.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "ui/nfc/connect_controls.h"
#include "ui/workflows/live_trend/live_trend_widget.h"
#include "ui_gallery/nfc_ble_stand_ins.h"
#include <cmath>
#include "ui/workflows/poe/poe_activation_widget.h"
#include "ui/workflows/reset_restart/reset_restart_device_widget.h"
#include "ui/workflows/rs485/rs485_widget.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/write_flow/write_flow_view.h"
#include "domain/workflows/communication_module_settings.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/still_write_flow.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui::workflows;
// The comparison is exact, case included. A state name that differs from the one registered in
// addWorkflowEntries matches no branch, and the builder then shows its default screen instead of
// failing.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The static is looked up once and held until the program ends, so the reference a view gets from
// *english() stays valid however long the view lives.
std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}

// One offline service, made at the first call, is shared by the workflows that ask for it.
std::shared_ptr<cloud::LogSearchEventsService> noEvents() {
  static auto service = std::make_shared<cloud::OfflineLogSearchEventsService>();
  return service;
}

// A device view on a simulated device of a delivered profile, with some values of its own.
std::shared_ptr<FixedDeviceViewAccess> deviceView(const std::string& profileName,
                                                  std::map<std::string, DevicePropertyValue> values = {}) {
  // profileName is the bare file name: the folder and ".xml" are added here. The parsed profile is
  // dereferenced further down, so the name has to be that of a delivered, loadable profile.
  std::ifstream file(assetsDirectory() / "profiles" / "device_profiles" / (profileName + ".xml"));
  std::stringstream text;
  text << file.rdbuf();
  auto profile = loadDeviceProfileFromText(profileName, text.str(), DeviceProfileOrigin::assets);
  // The profile is moved to shared ownership because the UI profile's loading, the simulated
  // device and the property lookup below use the same object.
  auto shared = std::make_shared<const DeviceProfile>(*profile);
  // The repository loads in a coroutine. blockOn waits for its result, so that the builders can
  // stay plain functions that return a finished widget.
  auto uiProfile = blockOn(UiProfileRepositoryImpl::deliveredOnly()->load(shared, profileName));
  auto device = std::make_shared<SimulatedDevice>(shared, true, PhysicalChannel::servicePlug, uiProfile);
  PropertyToValueMap given;
  // A name the device profile doesn't know is skipped silently, so a misspelt property leaves the
  // device's own value in the shot.
  for (const auto& [name, value] : values)
    if (auto property = shared->getDevicePropertyByName(name)) given.set(*property, value);
  // The given values are laid over the device's own configuration, and the result is handed to the
  // view access beside the device. With an empty map the shot shows the simulated device's values.
  auto configuration = device->configuration().updateProperties(given);
  return std::make_shared<FixedDeviceViewAccess>(device, configuration);
}

// A workflow dialog in a box of the window's height, as the device view shows it.
QWidget* boxed(QWidget* host, QWidget* workflow) {
  auto* box = new QWidget(host);
  // The height follows from the host's width, so the host must have its final width before a
  // builder runs. It is a minimum: the box may still grow.
  box->setMinimumHeight(isMobile(host->width()) ? 760 : 720);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // The workflow views are made without a parent. Adding them to the layout makes the box their
  // parent, and the box belongs to the host, so deleting the host frees them all.
  layout->addWidget(workflow);
  return box;
}

// Brings the workflow to the wanted state through the calls a user's actions would make on its
// cubit: next step, a changed value, next step again, then the reported success. Each later state
// builds on the earlier calls, so their order must stay.
QWidget* configuredWorkflow(const Theme& theme, const QString& state, QWidget* host) {
  // Called for each state, with false where the write isn't paused, so that a paused shot doesn't
  // hand its setting on to the next one.
  useStillWriteFlow(is(state, "write paused"));
  // The device view's section cards, as the app shell registers them.
  ui::workflows::setSectionListFactory(
      ui::sectionCardListFactory(std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })));
  auto access = deviceView("PROFILE_DDV_01_000001");
  auto* view = new ConfiguredWorkflowWidget(theme, *english(), access, "QuickCommissioning", QString("Quick commissioning"),
                                            [] {}, noEvents());
  auto& cubit = view->cubit();
  if (!is(state, "first step")) {
    cubit.onNextStep();
    DisplayParameter torque;
    // The parameter is taken from the cubit's own steps, so onPropertyChanged gets the complete
    // display parameter and not just a name. The search doesn't stop at a match: if several
    // sections hold TorqueLevel, the last one counts.
    for (const auto& step : cubit.state().stepsUiModel())
      for (const auto& section : step.sections)
        for (const auto& model : section.parameters)
          if (model.displayParameter.name == "TorqueLevel") torque = model.displayParameter;
    cubit.onPropertyChanged(torque, 2.0);
  }
  // The second onNextStep leaves the last step and begins the write. "success" passes through here
  // too, because the success is reported to a write that has begun.
  if (is(state, "writing") || is(state, "write paused") || is(state, "success")) cubit.onNextStep();
  if (is(state, "success")) cubit.onWritingSuccess();
  // Closing asks the question because of the torque value changed above, so this has to come after
  // the change.
  if (is(state, "discard question")) view->close();
  return boxed(host, view);
}

// The state's name is read in two parts: its start picks the action, its end the screen. "reset
// write paused" gives the reset action, a paused write and a started workflow. "writing" and
// "success" have no prefix and so show the restart.
QWidget* resetRestart(const Theme& theme, const QString& state, QWidget* host) {
  const bool reset = state.startsWith("reset");
  useStillWriteFlow(state.endsWith("write paused"));
  auto access = deviceView("PROFILE_DDV_01_000002");
  const auto action = reset ? ButtonAction::resetConfiguration : ButtonAction::restartDevice;
  auto* view = new ResetRestartDeviceWidget(theme, *english(), access, action, QString(reset ? "Reset device" : "Restart device"),
                                            [] {}, noEvents());
  // The view hands out its cubit as the base type. The cast is unchecked and relies on
  // ResetRestartDeviceWidget having made a ResetRestartDeviceCubit.
  auto& cubit = static_cast<ResetRestartDeviceCubit&>(view->cubit());
  // The warning is the screen the view opens with, so only the states that end in "warning" leave
  // the action unstarted.
  if (!state.endsWith("warning")) cubit.onResetRestartDevice();
  if (is(state, "success")) cubit.onWritingSuccess();
  return boxed(host, view);
}

QWidget* poe(const Theme& theme, const QString& state, QWidget* host) {
  useStillWriteFlow(is(state, "write paused"));
  // The module's present value decides which instructions appear. Only "disable instructions" sets
  // it to 1.0; the other states, such as "caution" and "writing", start from 0.0 and so show the
  // activation.
  auto access = deviceView("PROFILE_DDV_01_000002", {{"ModulePoeEnabled", NumberPropertyValue{is(state, "disable instructions") ? 1.0 : 0.0}}});
  auto* view = new PoeActivationWidget(theme, *english(), access, QString("PoE"), [] {}, noEvents());
  // This asks the question and leaves it unanswered. The writing states call the cubit directly,
  // so the question doesn't cover their screen.
  if (is(state, "caution")) view->askToProceed();
  if (is(state, "writing") || is(state, "write paused") || is(state, "success"))
    static_cast<PoeActivationCubit&>(view->cubit()).onPoeActivation();
  if (is(state, "success")) view->cubit().onWritingSuccess();
  return boxed(host, view);
}

// Works like the PoE builder, on a profile of its own. "instructions" needs no call, being the
// screen the view opens with.
QWidget* disableNfc(const Theme& theme, const QString& state, QWidget* host) {
  useStillWriteFlow(is(state, "write paused"));
  auto access = deviceView("PROFILE_DDV_02_000105");
  auto* view = new DisableNfcWidget(theme, *english(), access, QString("Disable NFC"), [] {}, noEvents());
  if (is(state, "caution")) view->askToProceed();
  if (is(state, "writing") || is(state, "write paused")) static_cast<DisableNfcCubit&>(view->cubit()).onDisableNfc();
  return boxed(host, view);
}

// Fills a bare frame with the closing screens the workflows share. No device or cubit is involved:
// the screen is set directly, and its handlers do nothing.
QWidget* frameScreens(const Theme& theme, const QString& state, QWidget* host) {
  auto* frame = new WorkflowFrame(theme, *english(), QString("Workflow"), [] {});
  if (is(state, "success")) {
    frame->setScreen({new WorkflowCompletedWidget(theme, *english()), {{"Finish", [] {}, true, true, "finish"}}, nullptr, true});
  } else if (is(state, "cloud error")) {
    // The error widget takes an exception pointer. make_exception_ptr wraps the exception without
    // a throw and keeps its type, which is what sets this shot apart from the general error below.
    frame->setScreen({new WorkflowErrorWidget(theme, *english(), std::make_exception_ptr(cloud::CloudUnavailableException())),
                      {}, [] {}, true});
  } else {
    // Every state other than the two above ends here, with an exception that has nothing to do
    // with the cloud.
    frame->setScreen({new WorkflowErrorWidget(theme, *english(), std::make_exception_ptr(std::runtime_error("x"))), {}, [] {}, true});
  }
  return boxed(host, frame);
}

// The connection kind of a live-trend shot: "nfc …" and "ble …" states, else USB.
ConnectionType liveTrendConnection(const QString& state) {
  // Only the start of the name counts: "nfc paused" gives NFC, while plain "paused" falls through
  // to USB.
  if (state.startsWith("nfc")) return ConnectionType::nfc;
  if (state.startsWith("ble")) return ConnectionType::ble;
  return ConnectionType::usb;
}

// The NFC and BLE parts of a live trend that never connects: the platform's controls and a BLE
// flow over a converter the shot declares connected.
std::shared_ptr<ui::NfcBleFlowParts> liveTrendConnectionParts(std::shared_ptr<ui::BleFlowCubit> bleFlow) {
  auto parts = std::make_shared<ui::NfcBleFlowParts>();
  parts->controls = mobileControls();
  // The lambda holds its own reference to the cubit, and each call hands out that same cubit. What
  // the shot reports on it afterwards therefore reaches the flow shown in the view.
  parts->bleFlow = [bleFlow] {
    ui::BleFlowParts flow;
    flow.cubit = bleFlow;
    return flow;
  };
  return parts;
}

// The folder the user picks for a share: one of the gallery's own, gone when it ends.
class GalleryShareFolder final : public ui::FolderPickerServices {
public:
  QCoro::Task<std::optional<std::filesystem::path>> getDirectory() override {
    // The folder is created at the first request, with the X's replaced by a unique ending, and
    // later shares reuse it. Being static, it outlives the view, so the files are still there when
    // the message names them.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/live_trend_exports_XXXXXX"));
    co_return std::filesystem::path(folder.path().toStdString());
  }
};

// Builds the widget with dependencies that reach no device, then edits a copy of the cubit's state
// and emits it once. The trend isn't run: status, graphs and override are put together here, and
// only the sharing goes through the view's own code.
QWidget* liveTrend(const Theme& theme, const QString& state, QWidget* host) {
  // The override is the device view's parameter row, as the app shell registers it.
  ui::workflows::setSectionListFactory(
      ui::sectionCardListFactory(std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })));
  auto access = deviceView("PROFILE_DDV_01_000001");
  const auto connection = liveTrendConnection(state);
  QString shown = state;
  // Cuts off the connection's prefix, so that the branches below serve all three connections: "ble
  // converter lost" becomes "converter lost". USB names have no prefix and must stay whole, or
  // "override picked" would shrink to "picked".
  if (connection != ConnectionType::usb) shown = state.section(' ', 1);
  LiveTrendDependencies d;
  d.deviceView = access;
  d.connectionType = connection;
  // The two seconds agree with the spacing of the graph points made below.
  d.ticker = std::make_shared<LiveTrendTicker>(std::chrono::seconds(2), std::make_shared<ManualTickTimer>());
  d.connectionTypeService = makeConnectionTypeService();
  d.connectionStateListener = makeConnectionStateListener();
  d.operationStatus = std::make_shared<OperationStatusTracker>();
  d.logSearch = noEvents();
  // No device behind the shots' connectors: connecting does nothing.
  d.makeDeviceServices = [](std::shared_ptr<DeviceConnector>) { return std::shared_ptr<DeviceServices>(); };
  // The gateways and the gate are shared by all live-trend shots, while the flow cubit is new for
  // each one, so a lost converter doesn't carry over to the next shot.
  static auto gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  static auto gate = std::make_shared<stand_ins::CommunicationGate>();
  auto bleFlow = std::make_shared<ui::BleFlowCubit>(gateways, gate);
  auto* view = new LiveTrendWidget(theme, *english(), d, QString("Live trend"), [] {}, std::make_shared<GalleryShareFolder>(),
                                   liveTrendConnectionParts(bleFlow));
  if (connection == ConnectionType::ble) {
    // The lost converter is a state of the BLE flow and not of the trend, so the trend's state is
    // left as the view made it.
    if (is(shown, "converter lost")) {
      bleFlow->onConnectionError();
      return boxed(host, view);
    }
    // The other BLE states need a converter that counts as connected. The null pointer stands for
    // it, as no gateway object exists.
    bleFlow->onConnectedToGateway(nullptr);
  }
  auto& cubit = view->cubit();
  // A copy: nothing below shows in the view until emitState.
  auto next = cubit.state();
  // These four states need a filled chart. "ready" matches no branch at all and keeps the initial
  // content.
  if (is(shown, "sampling") || is(shown, "share") || is(shown, "shared") || is(shown, "override picked")) {
    next.status = LiveTrendStatus::ongoing;
    next.isAddingToGraphs = true;
    // The initial model is the one the changes are compared with. It is set here so that the
    // override below can be written into it even if the profile brings data sets of its own.
    next.initialUiModel = next.uiModel;
    auto rounder = std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); });
    if (next.uiModel.predefinedDatapointGroups.empty()) {
      // The simulated device's rules give no trend model here: two series of our own.
      PredefinedDatapointGroupUiModel own;
      own.title = TranslatedString::simple("Position");
      for (const char* name : {"Actual position", "Set point"}) {
        DisplayParameterUiModel model;
        model.displayParameter.name = name;
        model.displayParameter.displayTitle = TranslatedString::simple(name);
        model.displayParameter.minValue = 0;
        model.displayParameter.maxValue = 100;
        model.displayParameter.decimalDigits = 1;
        own.datapoints.push_back({model, std::nullopt, std::nullopt, true});
      }
      next.uiModel.predefinedDatapointGroups.push_back(own);
      // A second data set, so that the shots show the data-set choice.
      PredefinedDatapointGroupUiModel temperature;
      // This set has a title and no datapoints: it only has to appear as a choice.
      temperature.title = TranslatedString::simple("Temperature");
      next.uiModel.predefinedDatapointGroups.push_back(temperature);
      // Copied again, because the first copy was taken before the two groups were added.
      next.initialUiModel = next.uiModel;
    }
    if (!next.uiModel.controlConfiguration) {
      // The override control, as a profile gives it; "override picked": written, not yet read back.
      ControlConfigurationUiModel control;
      control.parameterInitialValue = TranslatedString::simple("Off");
      control.parameter.kind = WidgetType::optionsList;
      control.parameter.displayParameter.name = "OverrideActive";
      control.parameter.displayTitle = TranslatedString::simple("Manual override");
      control.parameter.options = {TranslatedString::simple("Off"), TranslatedString::simple("On")};
      control.parameter.value = TranslatedString::simple("Off");
      control.parameter.editable = true;
      // The initial model gets the control while it still says "Off". Only then does "override
      // picked" turn the current one to "On", so the two differ just as after a user's choice. In
      // the other states they stay equal.
      next.initialUiModel->controlConfiguration = control;
      if (is(shown, "override picked")) control.parameter.value = TranslatedString::simple("On");
      next.uiModel.controlConfiguration = control;
    }
    // Makes 24 samples, at 0, 2, 4 and so on up to 46 seconds. The values swing between 10 and 70,
    // inside the 0 to 100 range of the series above. Adding k shifts the curves apart: at i = 0
    // the first series is at 40, the second at about 65.2.
    for (int i = 0; i < 24; ++i) {
      // The group is a copy, so the sample values go to the graphs only and leave the model in the
      // state as it was.
      auto group = next.selectedDataSetUiModel();
      for (std::size_t k = 0; k < group.datapoints.size(); ++k)
        group.datapoints[k].parameter.value = 40 + 30 * std::sin(i / 4.0 + static_cast<double>(k));
      // Each round passes in the graphs made so far and keeps what comes back, so the curves grow
      // point by point as in a running trend.
      next.graphs = GetLiveTrendGraphsUseCase(2.0 * i, next.graphs, group, {}, rounder).execute();
    }
  } else if (is(shown, "paused")) {
    next.status = LiveTrendStatus::paused;
  } else if (is(shown, "error")) {
    next.status = LiveTrendStatus::error;
    // NFC gets its own typical failure, a lost tag. USB and BLE share the general one.
    next.errorResponse = connection == ConnectionType::nfc
                             ? DeviceCommunicationError::of(NfcTagLostException("Tag lost"))
                             : DeviceCommunicationError::of(GeneralDeviceCommunicationException("No answer from the device"));
  } else if (is(shown, "scanning")) {
    next.status = LiveTrendStatus::scanning;
  }
  // With a higher revision the emitted state differs from the current one even for "ready", where
  // no other field has changed.
  next.revision += 1;
  // Must come before the share, which is to find the sampled graphs in the cubit's state.
  cubit.emitState(next);
  // Over NFC: the move-away dialog; over USB: saved into the picked folder, the message names both files.
  if (is(shown, "share") || is(shown, "shared")) fireAndForget(view->share());
  // The scroll bar's maximum is known only once the view has been laid out, so the scrolling waits
  // for the event loop. With the view as context, the call is dropped if the view is deleted
  // first.
  if (is(shown, "override picked"))  // scrolled down to the override, under the chart
    QTimer::singleShot(0, view, [view] {
      for (auto* area : view->findChildren<QScrollArea*>("modalBody"))
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    });
  return boxed(host, view);
}

// The share writes its files after a short pause: the shot waits for the message that names them.
void liveTrendAfter(QWidget* component, const QString& state) {
  // Only the USB share ends in a message. "nfc share" stops at its dialog and needs no wait.
  if (!is(state, "shared")) return;
  // findChild looks at descendants only, so the next line covers the case that the component is
  // the view itself.
  auto* view = component->findChild<LiveTrendWidget*>();
  if (!view) view = qobject_cast<LiveTrendWidget*>(component);
  // The share goes on only while events are processed, so the loop runs them in slices of up to 20
  // ms instead of sleeping. After five seconds it gives up, and the shot is taken without the
  // message.
  QDeadlineTimer deadline(5000);
  while (view && !view->popup().isShown() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A DDV whose UI profile carries the RS-485 labels, its module in BACnet mode at QV2.
std::shared_ptr<FixedDeviceViewAccess> rs485DeviceView() {
  // This first device only supplies the profile and the configuration. A second one is built below
  // because the UI profile is given to a device when it is made.
  auto own = deviceView("PROFILE_DDV_01_000001");
  std::vector<TranslatedString> strings;
  // Each pair holds a label's name, by which it is looked up, and its English text. The gallery
  // shows English only, so no other language is filled in.
  const std::pair<const char*, const char*> labels[] = {
      {"label_BusProtocol", "Bus protocol"}, {"label_QVBus", "QV-Bus"}, {"label_BACnetMSTP", "BACnet MS/TP"},
      {"label_ModbusRTU", "Modbus RTU"}, {"label_Baudrate", "Baud rate"}, {"label_Termination", "Termination"},
      {"label_Off", "Off"}, {"label_On", "On"}, {"label_Setpoint", "Setpoint"}, {"label_Analogue", "Analogue"},
      {"label_Bus", "Bus"}, {"label_QVAddress", "QV address"}, {"label_PP", "PP"}, {"label_QV1", "QV1"},
      {"label_QV2", "QV2"}, {"label_QV3", "QV3"}, {"label_QV4", "QV4"}, {"label_QV5", "QV5"}, {"label_QV6", "QV6"},
      {"label_QV7", "QV7"}, {"label_QV8", "QV8"}, {"label_Address", "Address"}, {"label_ObjectID", "Object ID"},
      {"label_MaxMaster", "Max Master"}, {"label_Parity", "Parity"}, {"label_BusCommunication", "Bus communication"},
      {"label_BusConfiguration", "Bus configuration"}};
  for (const auto& [name, en] : labels) {
    TranslatedString t;
    t.name = name;
    t.en = en;
    strings.push_back(t);
  }
  UiProfile::Fields fields;
  // The new UI profile keeps the delivered one's name and takes its texts from the table; the
  // remaining fields keep their defaults.
  fields.name = own->device()->uiProfile().name();
  fields.translatedStringAdapter = std::make_shared<TranslatedStringAdapter>(strings);
  auto device = std::make_shared<SimulatedDevice>(own->device()->deviceProfile(), true, PhysicalChannel::servicePlug,
                                                  UiProfile(fields));
  // The configuration of the first device fits the second, since both have the same device
  // profile.
  return std::make_shared<FixedDeviceViewAccess>(device, own->deviceConfiguration());
}

// Makes the configuration a finished read would deliver. The values are set as typed settings and
// converted by the settings class itself, so the shot goes through the same mapping to device
// properties.
DeviceConfiguration rs485Read(const DeviceViewAccess& access, CommunicationModuleMode mode) {
  CommunicationModuleSettings settings;
  settings.moduleMode = mode;
  // The address depends on the mode: 17 for Modbus, 12 for QV-Bus and BACnet.
  settings.address = mode == CommunicationModuleMode::modbusMode ? 17 : 12;
  settings.baudrate = CommunicationModuleBaudrate::baudrate38400;
  settings.enableTerminationResistor = true;
  settings.sourcePoint = CommunicationModuleSourcePoint::sourceDigital;
  settings.format = CommunicationModuleFormat::format8E1;
  settings.instanceNumber = 120012;
  settings.maxMaster = 127;
  const auto device = access.device();
  auto converted = settings.toDeviceConfiguration(device->metadata(), device->deviceProfile(), device->physicalChannel());
  auto values = converted.propertyToValue();
  // The QV address isn't among the settings filled in above, so it is added to the converted
  // values by hand. The map is a copy, hence the new configuration made from it.
  values.set(Rs485Properties::deviceQvAddress(), NumberPropertyValue{2});
  return converted.copyWithNewPropertyToValue(values);
}

// The still read flow is put in place before the view is made. The view is then left in the read,
// or is given a read result and taken on through edits, closing or writing.
QWidget* rs485(const Theme& theme, const QString& state, QWidget* host) {
  useStillWriteFlow(is(state, "write paused"));
  if (is(state, "read error"))
    useStillReadFlow(ui::ReadError{DeviceCommunicationError::of(usb::NoCommunicationModuleException())});
  else
    useStillReadFlow(ui::Reading{});
  auto access = rs485DeviceView();
  auto* view = new Rs485Widget(theme, *english(), access, nullptr, {nullptr, nullptr, noEvents()}, QString("RS-485"),
                               [] {});
  auto& cubit = view->cubit();
  // These two states belong to the read itself, so they must leave before a result is reported.
  if (is(state, "reading") || is(state, "read error")) return boxed(host, view);
  // Every state that names neither QV-Bus nor Modbus uses BACnet, including "writing" and
  // "success".
  const auto mode = is(state, "QV-Bus") ? CommunicationModuleMode::qvMode
                    : is(state, "Modbus") ? CommunicationModuleMode::modbusMode
                                          : CommunicationModuleMode::bACNetMode;
  cubit.onReadSuccess(rs485Read(*access, mode));
  // The three plain states show the values as read. The others get two edits: Max Master goes from
  // 127 to 64, the address from 12 to "300", given as text and not as a number.
  if (!is(state, "QV-Bus") && !is(state, "Modbus") && !is(state, "BACnet")) {
    cubit.onPropertyChanged(cubit.parameters().maxMaster, 64.0);
    cubit.onPropertyChanged(cubit.parameters().bacNetAddress, std::string("300"));
  }
  // Relies on the edits above: they are what there is to discard.
  if (is(state, "discard question")) view->close();
  // As in the other workflows, a success is reported only after the write has been started.
  if (is(state, "writing") || is(state, "write paused") || is(state, "success")) cubit.onWrite();
  if (is(state, "success")) cubit.onWriteSuccess();
  return boxed(host, view);
}

}  // namespace

// The strings listed here are the ones the builders compare with, so a state must be renamed in
// both places. "BACnet with changes", for one, has no branch of its own: it is what the RS-485
// builder makes when no other name matches.
void addWorkflowEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"WorkflowFrame", {"success", "cloud error", "other error"}, true, frameScreens});
  entries.push_back({"ConfiguredWorkflow",
                     {"first step", "last step with a change", "discard question", "writing", "write paused", "success"},
                     true, configuredWorkflow});
  entries.push_back({"ResetRestartDevice",
                     {"reset warning", "restart warning", "writing", "reset write paused", "restart write paused", "success"},
                     true, resetRestart});
  entries.push_back({"PoeActivation",
                     {"enable instructions", "disable instructions", "caution", "writing", "write paused", "success"}, true, poe});
  entries.push_back({"DisableNfc", {"instructions", "caution", "writing", "write paused"}, true, disableNfc});
  entries.push_back({"Rs485Workflow",
                     {"reading", "read error", "QV-Bus", "BACnet", "Modbus", "BACnet with changes", "discard question",
                      "writing", "write paused", "success"},
                     true, rs485});
  // The only entry with a second function, since its "shared" shot isn't complete when the builder
  // returns. Sharing is listed as "shared" for USB and as "nfc share" for NFC.
  entries.push_back({"LiveTrend",
                     {"ready", "sampling", "shared", "override picked", "paused", "error", "nfc ready", "nfc scanning", "nfc sampling", "nfc share",
                      "nfc paused", "nfc error", "ble ready", "ble scanning", "ble sampling", "ble paused", "ble error",
                      "ble converter lost"},
                     true, liveTrend, liveTrendAfter});
}

}  // namespace halvex::gallery
