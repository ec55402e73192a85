// The MID, ownership, copy/paste and Trivex workflow screens in each of their states, from demo
// states (the screens render a state; no device or cloud is needed).
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "domain/device/device_metadata.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/mid/mid_report_view.h"
#include "ui/workflows/ownership/manage_digital_ownership_view.h"
#include "ui/workflows/trivex/trivex_commissioning_view.h"
#include "application/workflows/mid/mid_exceptions.h"
#include "application/workflows/copy_paste/copy_paste_workflow_helper.h"
#include "application/report/mid_report.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
// The match is exact and case-sensitive, so a state name tested in a builder must be spelled as it
// is in the lists of addDeviceWorkflowEntries. A name that matches no test raises no error: the
// screen just keeps the defaults its builder started with.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The texts are looked up on the first call and held in a function-local static, so the returned
// reference stays valid until the program ends.
const l10n::AppLocalizations& english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *texts;
}

// Only the builders that split their state with language() choose between these texts and the
// English ones.
const l10n::AppLocalizations& german() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("de"));
  return *texts;
}

TranslatedString text(const std::string& en) { return TranslatedString::simple(en); }
// A profile text in English and German, "en|de".
TranslatedString text2(const std::string& both) {
  // The split is at the first bar: "Floor|Stockwerk" gives "Floor" as the English text and
  // "Stockwerk" as t.de. Without a bar the whole string goes through text() and no German is set
  // here.
  const auto bar = both.find('|');
  if (bar == std::string::npos) return text(both);
  TranslatedString t = text(both.substr(0, bar));
  t.de = both.substr(bar + 1);
  return t;
}

// The name is an identifier such as "label_HeatMeter", kept apart from the two display texts that
// text2() splits.
TranslatedString named(const std::string& name, const std::string& both) {
  auto t = text2(both);
  t.name = name;
  return t;
}

// A state's name and whether it is the German form of it ("... German").
std::pair<QString, bool> language(const QString& state) {
  // The suffix is seven characters long with its leading space, so "review German" becomes
  // "review" with true, and the later tests need no German variants. Changing the suffix means
  // changing the 7 as well.
  const bool inGerman = state.endsWith(QLatin1String(" German"));
  return {inGerman ? state.chopped(7) : state, inGerman};
}

// Builds one row of a screen from demo data. The title may hold both languages in the "en|de"
// form, while the unit is a single text for both.
DisplayParameterUiModel parameter(const std::string& name, const std::string& title, ParameterValue value, bool editable = false,
                                  std::optional<std::string> unit = std::nullopt) {
  DisplayParameterUiModel model;
  // A double gives a number widget and every other kind of value gives a text widget: 4711.0
  // becomes a number, "Plant room 2" a text. A caller that needs another widget, as the meter type
  // does, must overwrite the kind afterwards.
  model.kind = std::holds_alternative<double>(value) ? WidgetType::number : WidgetType::text;
  model.displayParameter.name = name;
  model.displayTitle = text2(title);
  // The move has to come after the kind is worked out, because that step still reads the value.
  model.value = std::move(value);
  model.editable = editable;
  if (unit) {
    model.displayUnit = text(*unit);
    model.displayParameter.displayUnit = model.displayUnit;
  }
  return model;
}

SectionUiModel section(const std::string& title, std::vector<DisplayParameterUiModel> parameters) {
  return SectionUiModel{text2(title), std::move(parameters)};
}

// Each call makes a new metadata object with the same demo model and serial number. The profile
// pointer is null and the last argument empty, since the screens here take their contents from the
// UI models set beside it.
DeviceConfiguration demoConfiguration() {
  auto metadata = std::make_shared<DeviceMetadata>("VLV-MID 15", SerialNumber(1, 22, 33, 4, 5678, 3, 90, 12), true,
                                                   DeviceProfileOrigin::assets);
  return DeviceConfiguration(metadata, nullptr, PhysicalChannel::servicePlug, {});
}

// A dialog-sized box around a screen.
QWidget* dialogBox(QWidget* screen, QWidget* host) {
  // The host owns the box, and adding the screen to the layout makes the box its parent, so
  // deleting the host deletes all of them. The fixed size gives every workflow screen the same 480
  // by 720 area, whatever size it would ask for itself.
  auto* box = new QWidget(host);
  box->setFixedSize(480, 720);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(screen);
  return box;
}

// A callback that can be called and does nothing. An empty std::function would throw
// std::bad_function_call if it were called.
const std::function<void()> nothing = [] {};

// ---- MID activation ----
std::shared_ptr<const ProfileUiModel> midActivationModel(bool edited) {
  // The flag changes a single value, the installer name: "Erika Muster" when edited, empty
  // otherwise. midActivation() passes both forms side by side, so the two models it hands over
  // differ in exactly that field.
  ProfileUiModel model;
  MidActivationUiModel mid;
  // The same object serves as the current value and as the first option below, so the selected
  // value is sure to equal one of the choices.
  const auto heat = named("label_HeatMeter", "Heat meter|Wärmezähler");
  auto meterType = parameter("MidMeterType", "Meter type|Zählertyp", heat, true);
  // parameter() chose a text widget here because the value is not a double, so the kind is
  // replaced and the list of options added by hand.
  meterType.kind = WidgetType::optionsList;
  meterType.displayParameter.displayType = DisplayType::enumType;
  meterType.options = {heat, named("label_CoolingMeter", "Cooling meter|Kältezähler")};
  auto installer = parameter("ReportInstallerName", "Installer|Installateur", std::string(edited ? "Erika Muster" : ""), true);
  installer.inputHint = text2("Name of the installer|Name des Installateurs");
  mid.configureSections = {section("MID activation|MID-Aktivierung",
                                   {meterType, installer, parameter("ReportSiteName", "Site|Standort", std::string("Plant room 2"), true)})};
  mid.reviewSections = {section("Heat meter|Wärmezähler",
                                {parameter("MeterSerialNumber", "Meter serial number|Zählernummer", std::string("70012-34567-008-009")),
                                 parameter("MeterHeatEnergy", "Heat energy|Wärmeenergie", 4711.0, false, "kWh"),
                                 parameter("MeterSupplyTemperature", "Supply temperature|Vorlauftemperatur", 65.2, false, "°C")})};
  model.midActivationUiModel = mid;
  // The model is copied into a const object, so the screen state can share it without it changing
  // later.
  return std::make_shared<const ProfileUiModel>(model);
}

// Starts from the parameters screen and lets each test below move it on. "parameters" matches none
// of them and is therefore the untouched starting state. The argument named hides the helper of
// the same name inside this function.
QWidget* midActivation(const Theme& theme, const QString& named, QWidget* host) {
  const auto [state, inGerman] = language(named);
  mid::MidActivationState s{.screen = mid::MidActivationScreen::parameters,
                            .parameters = mid::MidDeviceState{demoConfiguration(), std::nullopt, {}, midActivationModel(true),
                                                              midActivationModel(false)}};
  if (is(state, "review") || is(state, "review accepted")) s.screen = mid::MidActivationScreen::review;
  // Both review states show the same screen, and this flag is all that separates them.
  s.termsAccepted = is(state, "review accepted");
  if (is(state, "writing") || is(state, "write paused")) s.screen = mid::MidActivationScreen::writing;
  // "writing" and "write paused" likewise share a screen and differ only in the pause flag.
  s.isPaused = is(state, "write paused");
  if (is(state, "confirm")) s.screen = mid::MidActivationScreen::confirm;
  if (is(state, "reading")) s.screen = mid::MidActivationScreen::reading;
  if (is(state, "already activated") || is(state, "unsuccessful")) {
    s.screen = mid::MidActivationScreen::error;
    // The state carries its failure as an exception pointer, so the exception is made here without
    // being thrown. The two error states differ only in its type.
    s.failure = is(state, "already activated") ? std::make_exception_ptr(mid::MidAlreadyActivatedException())
                                               : std::make_exception_ptr(mid::MidActivationUnsuccessfulException());
  }
  if (is(state, "completed")) s.screen = mid::MidActivationScreen::completed;
  // The actions are filled by position: the property callback, five callbacks that do nothing, and
  // an empty last one. A member added to or moved within the struct shifts them, and the compiler
  // may not notice because several share a type.
  mid::MidActivationActions actions{[](const DisplayParameter&, const std::string&) {}, nothing, nothing, nothing, nothing, nothing, {}};
  return dialogBox(mid::midActivationScreen(theme, inGerman ? german() : english(), s, actions), host);
}

// ---- MID report ----
std::shared_ptr<const ProfileUiModel> midReportModel() {
  ProfileUiModel model;
  MidReportUiModel report;
  MidReportContentDefinitionUiModel definition;
  // Both templates below refer to this id in their last field. Renaming it in one place only would
  // leave a template without its definition.
  definition.id = "heat";
  definition.informationSections = {
      section("Client|Kunde", {parameter("PropertyOwnerName", "Property owner|Eigentümer", std::string("Meier AG"), true),
                               parameter("PropertyOwnerPhone", "Phone|Telefon", std::string("041 555 12 12"), true)}),
      section("Installation location|Installationsort",
              {parameter("InstallationLocationStreet", "Street|Strasse", std::string("Bahnhofstrasse 1"), true),
               parameter("InstallationLocationFloor", "Floor|Stockwerk", 3.0, true)})};
  // section() has no parameter for a title's name, so it is set afterwards. Index 0 is the
  // "Client|Kunde" section, and reordering the list would put the name on another one.
  definition.informationSections[0].title->name = "label_Client";
  definition.additionalInformationSections = {
      section("Your information|Ihre Angaben", {parameter("CommissionerFirstName", "First name|Vorname", std::string("Erika"), true)})};
  report.contentDefinitions = {definition};
  report.templates = {MidReportTemplateUiModel{text2("Heat meter report (English)|Wärmezählerbericht (Englisch)"), "MID_EN",
                                               MidReportLanguage::en, "heat"},
                      MidReportTemplateUiModel{text2("Heat meter report (German)|Wärmezählerbericht (Deutsch)"), "MID_DE",
                                               MidReportLanguage::de, "heat"}};
  model.midReportUiModel = report;
  return std::make_shared<const ProfileUiModel>(model);
}

// Two photos of an installation, drawn once into the temporary folder.
std::vector<std::string> demoPhotos() {
  // Returns the two paths in the order of the table, meter first and pipes second. midReport()
  // reads them by index and so relies on there being two.
  std::vector<std::string> files;
  const std::pair<const char*, QColor> photos[] = {{"meter.png", QColor("#7A9CB8")}, {"pipes.png", QColor("#B88E5C")}};
  for (const auto& [name, color] : photos) {
    const QString file = QDir::temp().filePath(QStringLiteral("halvex_gallery_") + name);
    // A file left by an earlier run is reused as it is. After a change to the drawing below, the
    // old halvex_gallery_ files must be deleted from the temporary folder before the new picture
    // appears.
    if (!QFileInfo::exists(file)) {
      QImage image(640, 480, QImage::Format_RGB32);
      image.fill(color);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor("#F4F4F4"));
      p.setPen(QPen(QColor("#1D1D1B"), 6));
      p.drawRoundedRect(QRectF(200, 110, 240, 260), 24, 24);
      p.drawRect(QRectF(60, 380, 520, 50));
      image.save(file);
    }
    files.push_back(file.toStdString());
  }
  return files;
}

// Begins on the template selection, which "templates" leaves as it is, and moves on by state name.
// The same model is passed twice to the device state, so unlike in midActivation() nothing differs
// between the two.
QWidget* midReport(const Theme& theme, const QString& named, QWidget* host) {
  const auto [state, inGerman] = language(named);
  const auto model = midReportModel();
  mid::MidReportState s{.screen = mid::MidReportScreen::selectTemplate,
                        .device = mid::MidDeviceState{demoConfiguration(), std::nullopt, {}, model, model}};
  // The first template, the English report, is set in every state, including "templates German":
  // the language suffix changes the texts of the screen, not the chosen report.
  s.reportTemplate = model->midReportUiModel->templates[0];
  const auto photos = demoPhotos();
  std::vector<report::MidReportPicture> pictures{{photos[0], "Meter after sealing", false}, {photos[1], "", false}};
  // The third picture is added before the pictures are copied into the state below. Its path is
  // only a demo value, and the true marks it as the broken one.
  if (is(state, "pictures with a broken one")) pictures.push_back({"/home/erika/Pictures/broken.jpg", "", true});
  const CorrelationId id("CORVAN:gallery");
  if (is(state, "information")) s.screen = mid::MidReportScreen::information;
  if (is(state, "select pictures")) s.screen = mid::MidReportScreen::selectPictures;
  if (is(state, "picking")) {
    s.screen = mid::MidReportScreen::pictures;
    s.picking = true;
  }
  // Three states share this screen. "more than five" still holds just the two demo pictures,
  // because the message depends on the flag and not on how many pictures there are.
  if (is(state, "pictures") || is(state, "pictures with a broken one") || is(state, "more than five")) {
    s.screen = mid::MidReportScreen::pictures;
    s.pictures = pictures;
    s.moreThanFivePicturesSelected = is(state, "more than five");
  }
  if (is(state, "additional information")) s.screen = mid::MidReportScreen::additionalInformation;
  if (is(state, "creating")) s.screen = mid::MidReportScreen::creatingReport;
  // The prefix catches all the error states. "error upload", "error queuing" and "error queue
  // refused" have no exception of their own and get the generic one, with the last two set apart
  // by the flags below.
  if (state.startsWith("error")) {
    s.screen = mid::MidReportScreen::error;
    s.failure = is(state, "error logged out")      ? std::make_exception_ptr(report::InvalidLoginException(id))
                : is(state, "error maintenance")   ? std::make_exception_ptr(report::CloudDownException(id))
                                                   : std::make_exception_ptr(report::GenericException(id));
    s.isQueuing = is(state, "error queuing");
    s.showFailedToQueueToast = is(state, "error queue refused");
  }
  // "completed queued" gets neither a file nor a created report, so it is the bare completed
  // screen that the other two states add to.
  if (state.startsWith("completed")) {
    s.screen = mid::MidReportScreen::completed;
    if (is(state, "completed downloaded")) s.reportFile = "/home/erika/Documents/Halvex/Reports/mid-1.pdf";
    if (is(state, "completed created")) {
      s.createdReport = report::ReportIdentification{report::ReportType::mid, "mid-1"};
      // The created report also carries the failure after which it was queued, here the cloud
      // being down.
      s.queuedAfter = std::make_exception_ptr(report::CloudDownException(id));
    }
  }
  mid::MidReportActions actions;
  actions.onTemplateSelected = [](const MidReportTemplateUiModel&) {};
  actions.onPropertyChanged = [](const DisplayParameter&, const std::string&) {};
  // The chain copies the same do-nothing callback into seven members, so they must all have its
  // type. Callbacks that take arguments are set one by one above.
  actions.onContinue = actions.onSelectPictures = actions.onGenerateReport = actions.onRetry = actions.onQueue =
      actions.onBack = actions.onFinish = nothing;
  return dialogBox(mid::midReportScreen(theme, inGerman ? german() : english(), s, actions), host);
}

// ---- digital ownership ----
QWidget* ownershipScreen(const Theme& theme, const QString& state, QWidget* host) {
  using namespace ownership;
  // This builder does not split off a language, and neither do the copy/paste and Trivex ones.
  // They use the English texts throughout, so a "... German" state added to their lists would
  // match none of the exact tests.
  ManageDigitalOwnershipState s;
  s.form.device = cloud::HalvexCloudDevice{"device-1", !is(state, "unowned"), std::nullopt, false};
  s.form.transferWithDataShown = true;
  if (is(state, "unowned claim")) {
    s.form.claimTransfer = ClaimTransfer::claim;
    s.form.ownerId = "user-1";
  }
  // The three states share one filled-in transfer form. Only "receiver rejected" has the unknown
  // user and its flag, and only "in progress" has the transfer running.
  if (is(state, "owner transfer") || is(state, "receiver rejected") || is(state, "in progress")) {
    s.form.userIsCurrentOwner = true;
    s.form.claimTransfer = ClaimTransfer::transfer;
    s.form.ownerId = is(state, "receiver rejected") ? "nobody@example.com" : "colleague@example.com";
    s.form.invalidUserOrGroup = is(state, "receiver rejected");
    s.form.transferInProgress = is(state, "in progress");
    s.form.transferWithDataChecked = true;
  }
  // The prefix puts "reading", "reading paused" and "reading error" on one screen, and the two
  // flags after it tell them apart.
  if (state.startsWith("reading")) s.screen = OwnershipScreen::reading;
  s.isPaused = is(state, "reading paused");
  s.isError = is(state, "reading error");
  if (is(state, "assigned") || is(state, "transfer initiated")) {
    s.screen = OwnershipScreen::completed;
    // Both states end on the completed screen, and this choice between claim and transfer is what
    // distinguishes them.
    s.form.claimTransfer = is(state, "assigned") ? ClaimTransfer::claim : ClaimTransfer::transfer;
    s.form.ownerId = "colleague@example.com";
  }
  if (is(state, "claiming protection")) {
    s.screen = OwnershipScreen::error;
    s.failure = std::make_exception_ptr(cloud::DeviceHasClaimingProtectionException());
  }
  OwnershipActions actions;
  actions.onOption = [](ClaimTransfer) {};
  actions.onOwnerId = [](const std::string&) {};
  actions.onWithData = [](bool) {};
  actions.onContinue = actions.onBack = actions.onFinish = nothing;
  // The qualified name is needed to reach the screen function of the workflow, since this builder
  // has the same name.
  return dialogBox(ownership::ownershipScreen(theme, english(), s, actions), host);
}

// ---- copy and paste ----
QWidget* copyPaste(const Theme& theme, const QString& state, QWidget* host) {
  using namespace copy_paste;
  // These are the values after editing. Compared with the initial ones below, only the set point
  // differs, 51.0 against 42.0, while airflow and torque are equal.
  auto sections = std::make_shared<const std::vector<SectionUiModel>>(std::vector<SectionUiModel>{
      section("Settings", {parameter("SetPoint", "Set point", 51.0, true, "%"), parameter("AirflowMax", "Maximum airflow", 980.0, true, "m³/h"),
                           parameter("TorqueLevel", "Torque", std::string("Medium"), true)})});
  auto initial = std::make_shared<const std::vector<SectionUiModel>>(std::vector<SectionUiModel>{
      section("Settings", {parameter("SetPoint", "Set point", 42.0, true, "%"), parameter("AirflowMax", "Maximum airflow", 980.0, true, "m³/h"),
                           parameter("TorqueLevel", "Torque", std::string("Medium"), true)})});
  CopyPasteConfigurationState s{.screen = CopyPasteScreen::select,
                                .device = CopyPasteConfigurationDeviceState{demoConfiguration(), std::nullopt, {}, {}, initial, initial}};
  // "select" keeps the initial values on both sides and nothing selected. Every other state gets
  // the edited values with two parameters selected, one changed and one unchanged; the torque
  // stays unselected. The selected names must equal the names given to parameter().
  if (!is(state, "select")) {
    s.device.sections = sections;
    s.device.selectedParameters = {"SetPoint", "AirflowMax"};
  }
  if (is(state, "edit")) s.screen = CopyPasteScreen::edit;
  if (is(state, "writing") || is(state, "picking the target")) s.screen = CopyPasteScreen::writing;
  // "picking the target" shows the same writing screen with no target connected yet.
  s.targetConnected = is(state, "writing");
  // Both errors show the same source. The target model and the exception vary: a mismatch without
  // a message, or an incompatibility that names the property.
  if (is(state, "device types differ") || is(state, "incompatible")) {
    s.screen = CopyPasteScreen::error;
    s.sourceModel = "ACT-Compact 24";
    s.sourceSerialNumber = "12233-45678-090-012";
    s.targetModel = is(state, "device types differ") ? "VLV-MID 15" : "ACT-Other 10";
    s.targetSerialNumber = "12233-45679-090-013";
    s.failure = is(state, "device types differ")
                    ? std::make_exception_ptr(DdvMismatchException())
                    : std::make_exception_ptr(DevicesIncompatibleException("Property DeviceType is not equal."));
  }
  if (is(state, "completed")) {
    s.screen = CopyPasteScreen::completed;
    // Source and target are the same model here and differ only in their serial numbers.
    s.sourceModel = s.targetModel = "ACT-Compact 24";
    s.sourceSerialNumber = "12233-45678-090-012";
    s.targetSerialNumber = "12233-45679-090-013";
  }
  CopyPasteActions actions;
  actions.onSelectionChanged = [](const DisplayParameter&, bool) {};
  actions.onPropertyChanged = [](const DisplayParameter&, const std::string&) {};
  actions.onContinue = actions.onRevert = actions.onWrite = actions.onBack = actions.onFinish = nothing;
  return dialogBox(copyPasteScreen(theme, english(), s, actions), host);
}

// ---- Trivex ----
QWidget* trivex(const Theme& theme, const QString& state, QWidget* host) {
  using namespace trivex;
  ProfileUiModel model;
  TrivexCommissioningUiModel twin;
  TrivexWorkflowConfigurationUiModel workflow;
  // The state refers to this workflow by its id further down, so the two strings must stay equal.
  workflow.id = "twinDamper";
  workflow.steps = 2;
  workflow.configurationSections = {section("Settings", {parameter("SetPoint", "Set point", 30.0, true, "%"),
                                                         parameter("TorqueLevel", "Torque", std::string("High"), true)})};
  twin.workflows = {workflow};
  // The two applications fill opposite optional fields: the single damper has a string and no
  // nested selection, the twin damper a nested selection, empty here, and no string.
  twin.applicationSelection = {TrivexApplicationSelectionConfigurationUiModel{
      text("Trivex application"),
      {TrivexApplicationUiModel{text("Single damper"), std::string("singleDamper"), std::nullopt},
       TrivexApplicationUiModel{text("Twin damper"), std::nullopt, std::vector<TrivexApplicationSelectionConfigurationUiModel>{}}}}};
  model.trivexCommissioningUiModel = twin;
  // The full list adds the maximum airflow to the two parameters of the workflow above.
  model.dataWidgetUiModel.sections = {section("All parameters", {parameter("SetPoint", "Set point", 30.0, true, "%"),
                                                                 parameter("AirflowMax", "Maximum airflow", 980.0, true, "m³/h"),
                                                                 parameter("TorqueLevel", "Torque", std::string("High"), true)})};
  // The model is copied here, so it must be complete by this point: later changes to the local one
  // would not reach the state. The header and the device page share this one copy.
  auto shared = std::make_shared<const ProfileUiModel>(model);
  TrivexCommissioningState s;
  s.headerModel = shared;
  s.selections = twin.applicationSelection;
  // All states that begin with "device" start on the edit page, with index 0 for device A and 1
  // for device B. "device A writing" comes through here too and is moved to the writing screen
  // below, so this block has to run first.
  if (state.startsWith("device")) {
    s.screen = TrivexScreen::edit;
    s.workflowId = "twinDamper";
    s.sectionPrefix = "Trivex";
    s.profileUiModel = shared;
    s.deviceIndex = state.startsWith("device B") ? 1 : 0;
    s.isUnreadDevice = is(state, "device B unread");
    s.configureAll = is(state, "device A all parameters");
  }
  if (is(state, "reading")) s.screen = TrivexScreen::reading;
  if (is(state, "device A writing") || is(state, "write failed")) s.screen = TrivexScreen::writing;
  s.isError = is(state, "write failed");
  if (is(state, "completed")) s.screen = TrivexScreen::completed;
  TrivexActions actions;
  actions.onApplication = [](const TrivexApplicationSelectionConfigurationUiModel&, const TrivexApplicationUiModel&) {};
  actions.onPropertyChanged = [](const DisplayParameter&, const std::string&) {};
  actions.onConfigureAll = actions.onWrite = actions.onBack = actions.onFinish = nothing;
  return dialogBox(trivexScreen(theme, english(), s, actions), host);
}

}  // namespace

// Adds one entry per workflow, each with its state names and the builder that receives them. A new
// state needs its name here and a matching test in the builder; without the test it shows that
// builder's starting screen. "parameters", "templates", "select" and "selection" work in just that
// way.
void addDeviceWorkflowEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"MidActivation",
                     {"parameters", "review", "review accepted", "writing", "write paused", "confirm", "reading",
                      "already activated", "unsuccessful", "completed", "parameters German", "review German"},
                     false, midActivation});
  entries.push_back({"MidReport",
                     {"templates", "information", "select pictures", "picking", "pictures", "pictures with a broken one",
                      "more than five", "templates German", "information German",
                      "additional information", "creating", "error upload", "error logged out", "error maintenance",
                      "error queuing", "error queue refused", "completed downloaded", "completed queued", "completed created"},
                     false, midReport});
  entries.push_back({"DigitalOwnership",
                     {"unowned", "unowned claim", "owner transfer", "receiver rejected", "in progress", "reading",
                      "reading paused", "reading error", "assigned", "transfer initiated", "claiming protection"},
                     false, ownershipScreen});
  entries.push_back({"CopyPasteConfiguration",
                     {"select", "select with selection", "edit", "picking the target", "writing", "device types differ", "incompatible",
                      "completed"},
                     false, copyPaste});
  entries.push_back({"TrivexCommissioning",
                     {"selection", "device A suggested", "device A all parameters", "device B unread", "device B read", "reading",
                      "device A writing", "write failed", "completed"},
                     false, trivex});
}

}  // namespace halvex::gallery
