// The device view in each of its states at every width class, built on demo devices of the
// delivered profiles (the simulated devices demo mode shows).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "application/javascript/javascript_executor.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/profiles/ui_profile/yaml_parser.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/assets/assets_directory.h"
#include "shared/async/tasks.h"
#include "ui/device_features/device_features_widget.h"
#include "ui/common/shell_pieces.h"
#include "ui/device_view/debug_data/debug_data_widget.h"
#include "ui/device_view/device_view_screen.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "ui/device_view/parameter_list.h"
#include "ui/device_view/show_screen.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/write_flow/write_flow_view.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using ui::DeviceCubit;
using ui::DeviceState;

// An exact comparison, so commas count: "live" and "live, reading" are different states, and a
// test for the first does not catch the second.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// Devices, cubits and their sources are created in functions that return just a widget. The static
// list holds a reference to them until the program ends, one list for each type T.
template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  static std::vector<std::shared_ptr<void>> kept;
  kept.push_back(object);
  return object;
}

// Returns null when the loader yields no profile. Callers must test for that: manyFiguresDevice
// passes the null on, and deviceView and showScreen answer it with an empty widget.
std::shared_ptr<SimulatedDevice> demoDevice(const std::string& name, bool powered, bool generated) {
  std::ifstream in(assetsDirectory() / "profiles" / "device_profiles" / (name + ".xml"));
  std::stringstream text;
  text << in.rdbuf();
  auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
  if (!profile) return nullptr;
  auto shared = std::make_shared<const DeviceProfile>(*profile);
  // Waits for the load to finish, so the device is complete on return. The delivered UI profile is
  // read even when the generated one then takes its place.
  auto ui = blockOn(UiProfileRepositoryImpl::deliveredOnly()->load(shared, name));
  // A device without a UI profile of its own gets the one generated from its device profile.
  if (generated) ui = DefaultUiProfileGenerator::getDefaultUiProfile(*shared);
  return std::make_shared<SimulatedDevice>(shared, powered, PhysicalChannel::nfc, ui);
}

// The actuator's delivered UI profile with eight key figures, and an explanation marked up in HTML
// for its position's health value: the data panel beside more than six figures, and the health
// card's explanation dialog.
std::shared_ptr<SimulatedDevice> manyFiguresDevice() {
  const std::string name = "PROFILE_DDV_01_000001";
  // Serves twice: it supplies the parsed device profile for the changed UI profile, and it is the
  // device returned if that changed profile can't be read.
  auto device = demoDevice(name, true, false);
  if (!device) return nullptr;
  std::ifstream in(assetsDirectory() / "profiles" / "ui_profiles" / (name + ".yaml"));
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  // Changes the first match and does nothing when there is none. The patterns below include line
  // breaks and indentation, so if the delivered YAML is laid out differently, that addition drops
  // out without a message.
  const auto replace = [&text](const std::string& from, const std::string& to) {
    if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  };
  // The three delivered figures are matched as one block and written back with five more, which
  // makes the eight.
  replace("  kpiDatapoints:\n    - ActualPosition\n    - SetPoint\n    - InternalTemperature\n",
          "  kpiDatapoints:\n    - ActualPosition\n    - SetPoint\n    - InternalTemperature\n    - RunningTimeHours\n"
          "    - TorqueLevel\n    - AirflowMax\n    - ControlMode\n    - OverrideActive\n");
  // Puts the two labels at the head of the string list. The parameter description added next
  // refers to them by name, so the names must agree in both places.
  replace("strings:\n", "strings:\n  - {name: label_PositionTitle, en: Position below zero}\n"
                        "  - {name: label_PositionHelp, en: \"The actuator reports a <b>negative</b> position.<br/>"
                        "Check the <i>mechanical end stop</i> and run an <u>angle correction</u>.\"}\n");
  // Keeps the matched line and adds the description below it, at the indentation of the entry's
  // other keys.
  replace("  - name: ActualPosition\n", "  - name: ActualPosition\n"
                                      "    parameterDescription: {title: label_PositionTitle, text: label_PositionHelp}\n");
  // Read as an external profile would be: its imports come from the delivered folder.
  const auto folder = std::filesystem::temp_directory_path() / "halvex_gallery_profiles";
  // Succeeds as well when the folder is left from an earlier run; the file in it is then
  // overwritten.
  std::filesystem::create_directories(folder);
  const std::string file = name + ".yaml";
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file. A named stream still open at the parse could leave the parser reading an incomplete
  // file.
  std::ofstream(folder / file) << text;
  try {
    YamlParser parser(std::make_shared<files::FileAssetLoader>(), std::make_shared<files::RootBundleAssetLoader>());
    // The first path is the changed file, with forward slashes on each platform; the second is the
    // place the same file has among the delivered profiles.
    const auto dto = blockOn(parser.read((folder / file).generic_string(), std::string(kUiProfilesAssetFolder) + "/" + file));
    auto ui = UiProfileAdapter::toUiProfile(dto, *device->deviceProfile());
    return std::make_shared<SimulatedDevice>(device->deviceProfile(), true, PhysicalChannel::nfc, ui);
  } catch (const std::exception& e) {
    // A parse or adapter error costs the extra figures but not the picture: the log names the
    // cause and the view shows the actuator with its delivered profile.
    qWarning("many figures profile: %s", e.what());
    return device;
  }
}

// Every data point of the profile with its default (or a blank), as a full read gives them.
DeviceConfiguration fullConfiguration(const SimulatedDevice& device) {
  PropertyToValueMap values;
  // Goes through the profile's properties, not the values the device already holds, so a property
  // without a value gets one too. The blank has to suit the type: an empty text for a string, the
  // unknown number for a serial, and 0 for the other types.
  for (const auto& p : device.deviceProfile()->properties()) {
    const DevicePropertyValue blank = p.type == PropertyType::string   ? DevicePropertyValue(StringPropertyValue{""})
                                      : p.type == PropertyType::serial ? DevicePropertyValue(SerialNumberPropertyValue{SerialNumber::unknown()})
                                                                       : DevicePropertyValue(NumberPropertyValue{0});
    // The profile's default wins over the blank, so a numeric property with a default of 20 gets
    // 20 and one without gets 0.
    values.set(p, p.defaultValue.value_or(blank));
  }
  return device.configuration().copyWithNewPropertyToValue(values);
}

// The sending ends of the streams a cubit listens to. They have to live as long as the cubit, so
// cubitFor passes them to keep().
struct Sources {
  BehaviorSubject<units::UnitSettings> units{units::UnitSettings{}};
  // One subject that stays false feeds three of the cubit's streams; sending true on it would
  // switch on all three at once.
  BehaviorSubject<bool> rawData{false}, off{false};
  BehaviorSubject<std::optional<cloud::HalvexCloudUserDto>> user{std::optional<cloud::HalvexCloudUserDto>{}};
};

// Each call makes its own sources and connection type, so the units or raw data setting of one
// state can't reach the next. The device must not be null, as its configuration is read here.
std::shared_ptr<DeviceCubit> cubitFor(const std::shared_ptr<SimulatedDevice>& device, const QString& state) {
  auto sources = keep(std::make_shared<Sources>());
  // Set before the cubit exists. A behaviour subject hands its latest value to a new listener, so
  // the cubit starts with these units instead of changing to them later.
  if (is(state, "fahrenheit and cubic feet"))
    sources->units.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit},
                        {units::UnitCategory::airFlow, units::Unit::cubicFeetPerMinute}});
  sources->rawData.add(is(state, "raw data"));
  auto type = keep(makeConnectionTypeService());
  type->setConnectionType(ConnectionType::simulation);
  auto cubit = keep(DeviceCubit::create(
      {.device = device,
       .configuration = fullConfiguration(*device),
       .connector = nullptr,
       .connectionTypeService = type,
       .javaScriptExecutor = keep(std::make_shared<JavaScriptExecutor>()),
       .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
       .sources = {sources->units.stream(), sources->rawData.stream(), sources->off.stream(), sources->off.stream(),
                   sources->off.stream(), nullptr,
                   [sources]() -> QCoro::Task<std::optional<cloud::HalvexCloudUserDto>> { co_return std::nullopt; },
                   sources->user.stream(), nullptr, nullptr, nullptr},
       .debugData = nullptr,
       .operationStatus = nullptr,
       .makeDeviceServices = nullptr,
       .reopenUsbGateway = nullptr,
       .rounder = std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); }),
       .timings = {}}));
  // Lets queued first values from the streams arrive. Callers read or copy the cubit's state
  // straight after this, and a copy taken too early would put old values back when emitted.
  QApplication::processEvents();
  return cubit;
}

// Language and number format are fixed, so the pictures don't depend on the regional settings of
// the machine that draws them.
ui::DeviceViewLook look(const Theme& theme) {
  return {theme, l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
          std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })};
}

// Device values as a live read would leave them: a position below zero turns its health row red.
DeviceConfiguration withValues(const DeviceConfiguration& configuration, std::map<std::string, double> values) {
  // Collects just the properties named in the map and applies them as one update; the others keep
  // their values. A name the configuration doesn't hold is passed over silently, so a misspelt one
  // changes nothing.
  PropertyToValueMap changed;
  for (const auto& [property, value] : configuration.propertyToValue())
    if (auto it = values.find(property.name); it != values.end()) changed.set(property, NumberPropertyValue{it->second});
  return configuration.updateProperties(changed);
}

// Groups the states that show a write in the parameter window. deviceView gives them the tall
// layout, and driveDeviceView opens the window, edits values and marks the device as writing.
bool writingState(const QString& state) {
  return is(state, "parameters writing") || is(state, "parameters write paused") || is(state, "parameters write error");
}

// The USB write page of the state in the parameter window, which tells the window as the real flow
// does when it gets there.
ui::WriteFlowFactory stillParameterWrite(const Theme& theme, const QString& state) {
  // Theme and state are captured by value because the view calls this factory later, when
  // deviceView has returned and its arguments may be gone.
  return [theme, state](HalvexDevicePtr, DeviceConfiguration, ChangeSet, bool inModal,
                        ui::ParameterWriteCallbacks callbacks) -> QWidget* {
    const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
    // The starting value covers "parameters writing", and also a write begun by hand in a state
    // that has nothing to do with writing.
    ui::WriteFlowState shown = ui::Writing{true};
    if (is(state, "parameters write paused")) shown = ui::WritePaused{1};
    if (is(state, "parameters write error"))
      shown = ui::WriteError{DeviceCommunicationError::of(usb::ConnectionToUsbGatewayLostException()), 1};
    // Chooses the callback from the state shown, so the page and what the window is told can't
    // disagree. Anything but paused or error reports writing.
    const auto report = std::holds_alternative<ui::WritePaused>(shown)  ? callbacks.onWritePaused
                        : std::holds_alternative<ui::WriteError>(shown) ? callbacks.onWriteError
                                                                         : callbacks.onWriting;
    // A zero timer runs on the next pass of the event loop. By then this factory has returned its
    // page, so the window isn't told of the write while still waiting for the widget. An empty
    // callback is skipped.
    if (report) QTimer::singleShot(0, report);
    auto model = ui::usbWritePageModel(shown, *texts, ui::usbErrorText(texts), "PP", inModal, ui::UsbWritePageActions{[] {}, [] {}, [] {}});
    return ui::usbWorkflowStatusPages(ui::UsbWorkflowContext{{theme, texts, "Ovrella"}, nullptr, usb::UsbGatewayType::ykn, {}})(model);
  };
}

// Builds the view for a state but leaves live flags, edits and open windows to driveDeviceView,
// which needs the finished widget. Device, cubit and features go through keep(), as the view is
// used after this returns.
QWidget* deviceView(const Theme& theme, const QString& state, QWidget* host) {
  const bool unpowered = is(state, "unpowered");
  const std::string profile = is(state, "read-only nfc device") ? "PROFILE_DDV_04_0A01FF"
                              : is(state, "heat meter")         ? "PROFILE_DDV_03_000210"
                                                                : "PROFILE_DDV_01_000001";
  // The health description state needs this device as well, because the explanation it opens is
  // added by manyFiguresDevice.
  const bool manyFigures = is(state, "more than six figures") || is(state, "more than six figures, all shown") ||
                           is(state, "health description open");
  auto device = keep(manyFigures ? manyFiguresDevice() : demoDevice(profile, !unpowered, is(state, "generated profile")));
  if (!device) return new QWidget(host);
  auto cubit = cubitFor(device, state);
  // The feature buttons as the device view places them; their checks are not run here.
  auto features = keep(ui::DeviceFeaturesCubit::create(
      {nullptr, nullptr, nullptr, nullptr, device, cubit->state().currentDeviceConfiguration}));
  // Called with the state being shown, and returns null when that profile has no feature buttons.
  // Panels it builds share the one features cubit, so a rebuilt panel shows the same running
  // check.
  auto panel = [theme, features](const DeviceState& shown) -> QWidget* {
    if (!shown.profileUiModel->featuresWidgetUiModel) return nullptr;
    return new ui::DeviceFeaturesWidget(theme, l10n::lookupAppLocalizations(l10n::Locale::parse("en")), features,
                                        shown.profileUiModel->featuresWidgetUiModel->sections, ui::FeaturesPanelEnvironment{});
  };
  auto* view = new ui::DeviceView({look(theme), cubit, stillParameterWrite(theme, state), panel, [] {}, features, nullptr, nullptr}, host);
  // States that open the parameter window get 1100 pixels, as does the generated profile; the
  // others get 900.
  view->setMinimumHeight(writingState(state) || is(state, "parameters open") || is(state, "parameters edited") || is(state, "revert dialog") ||
                                 is(state, "raw data") || is(state, "generated profile")
                             ? 1100
                             : 900);
  return view;
}

// The steps build on each other: flags first, then device values, the parameter window, edits in
// it, the writing status, and last the clicks on its buttons. Events are processed in between so
// that each step finds the widgets of the one before. The cast relies on the component being a
// DeviceView, not the empty widget deviceView returns without a device.
void driveDeviceView(QWidget* component, const QString& state) {
  auto* view = static_cast<ui::DeviceView*>(component);
  const auto& cubit = view->cubit();
  DeviceState next = cubit->state();
  if (is(state, "live")) next.isLive = true;
  // Sets both flags in one chain. The reconnecting state below sets just the flashing one, which
  // is how the two are told apart.
  if (is(state, "live, reading")) next.isLive = next.isLiveIndicatorFlashing = true;
  if (is(state, "not live, reconnecting")) next.isLiveIndicatorFlashing = true;
  if (is(state, "feature running")) {
    // A button's checks are under way: the whole view waits.
    ui::DeviceFeaturesState running;
    const auto& sections = cubit->state().profileUiModel->featuresWidgetUiModel->sections;
    // Takes the first button of the first section, so the profile must have feature buttons; the
    // default actuator is the one used in this state.
    running.currentButton = sections.front().parameters.front();
    running.showLoader = true;
    // The cubit is reached through the panel in the view, the same one deviceView passed to the
    // view itself, so the view learns of the running check too.
    view->findChild<ui::DeviceFeaturesWidget*>()->cubit()->emitState(running);
  }
  cubit->emitState(next);
  // After the flags: a state emitted later would take the new values back.
  if (is(state, "health error") || is(state, "health description open"))
    cubit->onWorkflowSuccess(withValues(cubit->state().currentDeviceConfiguration, {{"ActualPosition", -500}}));
  if (is(state, "more than six figures, all shown")) cubit->onShowAllKpisChanged(true);
  if (writingState(state) || is(state, "parameters open") || is(state, "parameters edited") || is(state, "revert dialog") ||
      is(state, "raw data"))
    cubit->onShowDeviceParametersModal();
  // Gives the parameter window a chance to open before values are changed in it.
  QApplication::processEvents();
  if (writingState(state) || is(state, "parameters edited") || is(state, "revert dialog") || is(state, "raw data")) {
    // Entered through the cubit as text, the way a field would hand it over, which leaves unsaved
    // changes for the revert, raw data and write states. A profile without one of the two
    // parameters just gets fewer changes.
    for (const auto& p : cubit->state().profileUiModel->displayParameters) {
      if (p.displayParameter.name == "SetPoint") cubit->onPropertyChanged(p.displayParameter, std::string("55,5"));
      if (p.displayParameter.name == "DeviceName") cubit->onPropertyChanged(p.displayParameter, std::string("Plant room"));
    }
  }
  QApplication::processEvents();
  if (is(state, "health description open")) {
    // Finds the button by its object name, so renaming it in the view would leave the explanation
    // closed without an error.
    if (auto* view = component->findChild<QWidget*>("healthViewButton")) QTest::mouseClick(view, Qt::LeftButton);
    QApplication::processEvents();
  }
  if (writingState(state)) {
    // A fresh copy taken after the edits. Reusing the copy from the start of the function would
    // emit the state from before them and undo both the open window and the changes.
    DeviceState writing = cubit->state();
    writing.deviceStateStatus = ui::DeviceStateStatus::writing;
    cubit->emitState(writing);
    QApplication::processEvents();
  }
  // Null when no parameter window is open, which is the case for the states that only show the
  // view itself.
  if (auto* parameters = view->parametersView()) {
    if (is(state, "revert dialog") && parameters->revertButton()) parameters->revertButton()->click();
    // The raw data state has two halves: cubitFor switches the setting on, and this click then
    // uses the button if the window has one.
    if (is(state, "raw data") && parameters->rawDataButton()) parameters->rawDataButton()->click();
  }
  QApplication::processEvents();
}

QWidget* showScreen(const Theme& theme, const QString& state, QWidget* host) {
  auto device = keep(demoDevice("PROFILE_DDV_01_000001", true, false));
  if (!device) return new QWidget(host);
  auto cubit = cubitFor(device, state);
  const auto shown = cubit->state().profileUiModel;  // the screen rebuilds the models when it opens
  // The reference stays good because the shared pointer above holds the model, even after the
  // cubit has moved on to another one.
  const auto& model = *shown;
  // A profile without show screens gives an empty widget, which also guards the front() calls
  // below.
  if (!model.showScreenConfigurationUiModels || model.showScreenConfigurationUiModels->empty()) return new QWidget(host);
  const auto button = model.showScreenConfigurationUiModels->front().identifier;
  std::optional<QString> title;
  // Without a title the screen is shown as a page. The dialog uses the button's English title, or
  // its parameter name when it has none.
  if (is(state, "dialog")) title = QString::fromStdString(button.displayTitle ? button.displayTitle->en : button.displayParameter.name);
  auto* screen = new ui::ShowScreenWidget(look(theme), {cubit, button, nullptr, title, nullptr, [] {}}, host);
  if (is(state, "edited")) {
    // The break leaves just the inner loop, so the first editable text field of each section is
    // changed, not one field in all. The loop reads the model held above, so the states emitted by
    // the edits don't disturb it.
    for (const auto& section : model.showScreenConfigurationUiModels->front().sections)
      for (const auto& p : section.parameters)
        if (p.editable && p.kind == WidgetType::text) {
          cubit->onPropertyChanged(p.displayParameter, std::string("10.1.2.3"));
          break;
        }
  }
  screen->setMinimumHeight(600);
  return screen;
}

// "program only" leaves the device fields at their defaults. The values are fixed texts and not
// read from the machine, so the picture is the same wherever it is drawn.
QWidget* debugToast(const Theme& theme, const QString& state, QWidget* host) {
  ui::DebugDataState s;
  s.appBuildNumber = "Halvex Ovrella 2.4.0 (debug)";
  s.platform = "Windows 10.0.19045";
  s.model = "Latitude 7440";
  s.environment = "api.uat.halvex.example";
  if (is(state, "with device")) {
    s.deviceInfo = "powered, USB";
    s.profileInfo = "PROFILE_DDV_01_000001, BUILT_IN";
    // The three figures agree: 840 over 42 data points gives 20 for each. They are separate texts,
    // so change them together.
    s.totalDatapoints = "42";
    s.durationOfOperation = "840";
    s.durationPerOperation = "20";
  }
  auto* toast = new ui::DebugToast(theme, l10n::lookupAppLocalizations(l10n::Locale::parse("en")), s, [] {}, host);
  toast->setFixedWidth(320);
  return toast;
}

// The card's own states on hand-made rows: what a workflow or the manufacturing tool asks of it.
DisplayParameterUiModel cardRow(WidgetType kind, const std::string& name, ParameterValue value, bool editable = true) {
  DisplayParameterUiModel m;
  m.kind = kind;
  m.displayParameter.name = name;
  DeviceProperty point;
  point.name = name;
  // Each row is backed by one string property of 16 bytes, whatever its widget kind; the card
  // works from the model, so the demo needs no matching number types.
  point.type = PropertyType::string;
  point.numberOfBytes = 16;
  // Equal to the value sectionCard gives this row, so the grey defaults state has a row that
  // stands at its default. The other rows have no default to compare with.
  if (name == "Location") point.defaultValue = StringPropertyValue{"Plant room"};
  m.displayParameter.outputDeviceProperties = {point};
  m.displayParameter.inputDeviceProperties = {point};
  m.displayTitle = TranslatedString::simple(name);
  m.value = std::move(value);
  m.editable = editable;
  if (kind == WidgetType::optionsList)
    m.options = {TranslatedString::simple("Automatic"), TranslatedString::simple("Open"), TranslatedString::simple("Closed")};
  return m;
}

QWidget* sectionCard(const Theme& theme, const QString& state, QWidget* host) {
  // The input hints state makes this row and the location read-only; in the other states both can
  // be edited.
  auto hinted = cardRow(WidgetType::number, "Set point", 55.0, !is(state, "input hints"));
  hinted.inputHint = TranslatedString::simple("From 0 to 100 %");
  hinted.displayUnit = TranslatedString::simple("%");
  // The unit is held by the row and by its parameter, so both are set to the same one.
  hinted.displayParameter.displayUnit = hinted.displayUnit;
  hinted.displayParameter.minValue = 0;
  hinted.displayParameter.maxValue = 100;
  auto name = cardRow(WidgetType::text, "Location", std::string("Plant room"), !is(state, "input hints"));
  name.inputHint = TranslatedString::simple("Where the device is installed");
  // The order is relied on: driveSectionCard takes the second input field to be "Set point".
  // "Mode" has no value and "Comment" an empty text, which gives the dash state two kinds of empty
  // row.
  std::vector<DisplayParameterUiModel> rows = {name, hinted, cardRow(WidgetType::optionsList, "Mode", std::monostate{}),
                                               cardRow(WidgetType::text, "Comment", std::string()),
                                               cardRow(WidgetType::number, "Actual position", 12.0, false)};
  const bool serviceRows = is(state, "comment, button, description") || is(state, "description open");
  std::optional<DeviceConfiguration> configuration;
  if (serviceRows) {
    auto mode = cardRow(WidgetType::optionsList, "Mode", TranslatedString::simple("Open"));
    mode.parameterDescription = ParameterDescription{TranslatedString::simple("Mode"),
                                                     TranslatedString::simple("<b>Automatic</b> follows the controller; "
                                                                              "<b>Open</b> and <b>Closed</b> hold the damper."),
                                                     std::nullopt};
    // The row itself carries no value. Its text is stored below in the configuration under the
    // row's output property, which is where a comment's text is supplied from.
    auto note = cardRow(WidgetType::comment, "Service note", std::monostate{});
    auto trend = cardRow(WidgetType::button, "Live trend", std::monostate{}, false);
    trend.displayParameter.icon = "show_chart";
    rows = {mode, note, trend, cardRow(WidgetType::text, "Installed", std::string("2026-05-04"), false)};
    PropertyToValueMap values;
    values.set(note.displayParameter.outputDeviceProperties.front(), StringPropertyValue{"Filter changed, belt checked."});
    configuration = DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, values);
  }
  // The rows are passed as both current and initial values, so the card starts with no row
  // changed.
  ui::SectionCard::Options options{.title = TranslatedString::simple("Installation"),
                                   .parameters = rows,
                                   .initialParameters = rows,
                                   .showInputHint = is(state, "input hints"),
                                   .showDashForEmptyValue = is(state, "dash and grey defaults"),
                                   .greyOutDefaultValues = is(state, "dash and grey defaults")};
  if (serviceRows) {
    options.configuration = configuration;
    options.onButton = [](QWidget*, const DisplayParameterUiModel&) {};
    // Returning nothing leaves a row to the card's usual format. Just "Installed" is handled,
    // where the stored 2026-05-04 is shown as 4 May 2026.
    options.valueFormatter = [](const DisplayParameterUiModel& m) -> std::optional<QString> {
      if (m.displayParameter.name != "Installed") return std::nullopt;
      return QString("4 May 2026");
    };
  }
  if (is(state, "colour")) options.color = theme.colorScheme.primary;
  if (is(state, "autofill")) options.autofillOptions = {{"Plant room"}, {"Plant room east"}, {"Roof"}};
  if (is(state, "selection") || is(state, "selection, some")) {
    const bool all = is(state, "selection");
    // With "selection" each name counts as chosen; with "selection, some" just Location and Mode
    // do. The second callback ignores ticks, so the selection stays as set.
    options.selection = ui::ParameterSelection{[all](const std::string& n) { return all || n == "Location" || n == "Mode"; },
                                               [](const DisplayParameter&, bool) {}};
  }
  auto* card = new ui::SectionCard(look(theme), std::move(options), host);
  card->setFixedWidth(450);
  return card;
}

// Handles the three states that need the finished card; the others return untouched, since
// sectionCard has already built them in full.
void driveSectionCard(QWidget* component, const QString& state) {
  if (is(state, "description open")) {
    if (auto* icon = component->findChild<ui::IconPopup*>("parameterDescription")) icon->open();
    QApplication::processEvents();
    return;
  }
  if (is(state, "number beyond its range")) {
    // Index 1 is "Set point", the second of the rows; its range is 0 to 100, so 150 lies beyond
    // it. Confirming submits the text as a user would, which setting it alone does not.
    auto* field = component->findChildren<ui::ExpandableInputField*>().at(1);
    field->expand();
    field->field()->setText("150");
    field->confirm();
    QApplication::processEvents();
    return;
  }
  if (!is(state, "autofill")) return;
  auto* field = component->findChildren<ui::ExpandableInputField*>().front();
  // A widget has keyboard focus only while its window is active, so this comes before the field
  // expands and takes typing.
  QApplication::setActiveWindow(component->window());
  field->expand();
  // Removes "Plant room" first; otherwise the typed letters would be added to it and no longer
  // form the start of a suggestion.
  field->field()->setText("");
  // Typed key by key because a line edit reports text as edited by the user for key presses, but
  // not for setText.
  QTest::keyClicks(field->field()->lineEdit(), "plant");
  QApplication::processEvents();
}

}  // namespace

// The names must match those tested in the builders and drive functions. DeviceView and
// SectionCard have a drive function for what needs a finished widget; ShowScreen and DebugToast
// are built in their final state and have none.
void addDeviceViewEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"DeviceView",
                     {"demo device", "live", "live, reading", "not live, reconnecting", "health error", "unpowered",
                      "fahrenheit and cubic feet", "read-only nfc device", "heat meter", "parameters open",
                      "parameters edited", "revert dialog", "raw data", "parameters writing", "parameters write paused",
                      "parameters write error", "generated profile", "feature running", "more than six figures",
                      "more than six figures, all shown", "health description open"},
                     true, deviceView, driveDeviceView});
  entries.push_back({"ShowScreen", {"dialog", "page", "edited"}, false, showScreen});
  entries.push_back({"SectionCard",
                     {"rest", "dash and grey defaults", "input hints", "colour", "selection", "selection, some", "autofill",
                      "comment, button, description", "description open", "number beyond its range"},
                     false, sectionCard, driveSectionCard});
  entries.push_back({"DebugToast", {"program only", "with device"}, false, debugToast});
}

}  // namespace halvex::gallery
