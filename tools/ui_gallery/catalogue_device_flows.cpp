// The read and write flows' USB pages, the device reports and the feature buttons in each of
// their states, built from demo data.
#include <QApplication>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "application/report/commissioning_report.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/tasks.h"
#include "ui/device_features/device_features_widget.h"
#include "ui/device_reports/device_reports_widget.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/write_flow/write_flow_view.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/settings_stand_ins.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;
// Compares the whole string, case included, so a branch runs just when the entry's state name
// matches letter for letter. A misspelt name raises no error; the page then keeps the state it
// started with.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The texts are looked up on the first call and held in a static, so later calls share one object
// and pages may hold it beyond the call that built them.
std::shared_ptr<const l10n::AppLocalizations> english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}

// Holds a reference until the program ends, so cubits built in a function outlive it. The static
// sits inside a template, which gives each type T its own list. The shared_ptr<void> still
// destroys the object as its real type. Nothing is taken out, so each page built adds to it.
template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  static std::vector<std::shared_ptr<void>> kept;
  kept.push_back(object);
  return object;
}

// Looks for a part of the name because the states carry an "error " prefix: "error gateway
// unplugged" contains "gateway unplugged". A name that matches neither test, such as "error wrong
// serial number", ends in the last line, so a new failure state needs its own test above it.
DeviceCommunicationError failureFor(const QString& state) {
  if (state.contains("second bus master")) return DeviceCommunicationError::of(usb::ExternalQvBusMasterActiveException());
  if (state.contains("gateway unplugged")) return DeviceCommunicationError::of(usb::ConnectionToUsbGatewayLostException());
  return DeviceCommunicationError::of(DeviceWrongSerialNumberException("12345-06789-101-202"));
}

// usbWorkflowStatusPages returns a page builder for the given context, which is called at once
// with the model. readPage and writePage both end here, so their pages share the context and the
// minimum height.
QWidget* statusPage(const Theme& theme, UsbStatusPageModel model) {
  auto* page = usbWorkflowStatusPages(UsbWorkflowContext{{theme, english(), "Ovrella"}, nullptr, usb::UsbGatewayType::ykn, {}})(model);
  page->setMinimumHeight(640);
  return page;
}

// Starts from the ready state, which is why "ready" has no branch. The names exclude one another,
// so at most one branch replaces it, and the page model is then built from that single value.
QWidget* readPage(const Theme& theme, const QString& state) {
  ReadFlowState s = ReadyToRead{};
  // Cancelling is a flag on the ready state here, while writePage carries it on Writing.
  if (is(state, "cancelling")) s = ReadyToRead{true, false};
  if (is(state, "reading")) s = Reading{};
  if (is(state, "paused")) s = ReadPaused{1};
  if (state.startsWith("error")) s = ReadError{failureFor(state), 1};
  if (is(state, "success")) {
    auto metadata = std::make_shared<DeviceMetadata>("ACT", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
    // Metadata alone describes the device: both pointers are null and the value map is empty. A
    // page model that came to read more than metadata in this state would need fuller demo data.
    s = ReadSuccess{nullptr, DeviceConfiguration(metadata, nullptr, PhysicalChannel::servicePlug, {})};
  }
  // The actions can be called but do nothing, so pressing a button leaves the page in the state it
  // was built for.
  UsbReadPageActions actions{[] {}, [] {}, [] {}, [] {}};
  return statusPage(theme, usbReadPageModel(s, *english(), usbErrorText(english()), "PP", false, false, actions));
}

QWidget* writePage(const Theme& theme, const QString& state) {
  WriteFlowState s = ReadyToWrite{};
  if (is(state, "cancelling")) s = Writing{false, true};
  if (is(state, "paused")) s = WritePaused{1};
  // The prefix catches the three failure states together and failureFor then picks the exception,
  // so a new error state needs no further branch here.
  if (state.startsWith("error")) s = WriteError{failureFor(state), 1};
  if (is(state, "success")) {
    auto metadata = std::make_shared<DeviceMetadata>("ACT", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
    s = WriteSuccess{nullptr, DeviceConfiguration(metadata, nullptr, PhysicalChannel::servicePlug, {}), 1};
  }
  UsbWritePageActions actions{[] {}, [] {}, [] {}};
  return statusPage(theme, usbWritePageModel(s, *english(), usbErrorText(english()), "PP", false, actions));
}

// Answers the list at once; the shots then set the state they show.
class DemoReports final : public report::ReportRepository {
public:
  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> createMidReport(report::MidReportData) override {
    co_return Result<report::ReportIdentification, report::MidReportError>::success({});
  }
  // Reports success with an empty list, not an error, so a load the cubit makes by itself leaves
  // no failure behind. None of these methods waits on anything, so their results are ready without
  // a timer or a network.
  QCoro::Task<Result<std::vector<report::ReportIdentification>, cloud::CloudError>> loadReports(device_data::DeviceInfo,
                                                                                               std::string) override {
    co_return Result<std::vector<report::ReportIdentification>, cloud::CloudError>::success({});
  }
  QCoro::Task<Result<report::ReportFile, cloud::CloudError>> loadReport(device_data::DeviceInfo, std::string, std::string,
                                                                        report::ReportType) override {
    co_return Result<report::ReportFile, cloud::CloudError>::success({});
  }
  QCoro::Task<Result<report::ReportFile, cloud::CloudError>> createCommissioningReport(report::CommissioningReportRequest) override {
    co_return Result<report::ReportFile, cloud::CloudError>::success({});
  }
};

// A free function without captures, so reports() can hand it over as a callback that builds a
// fresh configuration on each call, while features() calls it directly.
DeviceConfiguration demoConfiguration() {
  auto metadata = std::make_shared<DeviceMetadata>("ACT", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
  return DeviceConfiguration(metadata, nullptr, PhysicalChannel::nfc, {});
}

// The cloud connection switched off once the view sits in its window: the view asks to enable it.
void reportsState(QWidget* component, const QString& state) {
  if (!is(state, "cloud switched off")) return;
  // The cast is unchecked. It holds because the DeviceReports entry pairs this function with
  // reports(), which returns a DeviceReportsWidget.
  auto cubit = static_cast<DeviceReportsWidget*>(component)->cubit();
  fireAndForget(cubit->settings()->setCloudConnectionEnabled(false));
  // Handles the events the switch has queued, so the view has reacted before control returns to
  // the gallery.
  QApplication::processEvents();
}

QWidget* reports(const Theme& theme, const QString& state) {
  DeviceReportsDependencies d;
  d.reports = std::make_shared<DemoReports>();
  d.currentConfiguration = demoConfiguration;
  d.settings = std::make_shared<stand_ins::GeneralSettings>();
  auto cubit = keep(DeviceReportsCubit::create(d, device_data::DeviceInfo{}));
  // Work queued while the cubit was created runs here, before the demo state is emitted. Left for
  // later, its empty report list could replace the state meant to be shown.
  QApplication::processEvents();
  // The default state is what "no reports" shows, as no branch below tests for that name. "only
  // create" differs from it by assigning an empty list outright.
  DeviceReportsState s;
  using report::ReportType;
  const std::vector<report::ReportIdentification> list{
      {ReportType::commissioning, "com-1"}, {ReportType::calibration, "cal-1"}, {ReportType::performance, "perf-1"}};
  if (is(state, "loading")) s.loadingReports = true;
  if (is(state, "list") || is(state, "downloading") || is(state, "creating") || is(state, "cloud switched off"))
    s.reportsToDownload = list;
  // The id has to be one from the list above. "perf-1" is its third report, so the download is
  // shown on a row that exists.
  if (is(state, "downloading")) s.downloadingReport = "perf-1";
  if (is(state, "creating")) s.creatingCommissioningReport = true;
  if (is(state, "only create")) s.reportsToDownload = std::vector<report::ReportIdentification>{};
  // Emitted before the widget exists, so the view is built on a cubit that already holds the demo
  // state.
  cubit->emitState(s);
  auto* view = new DeviceReportsWidget(theme, english(), cubit, {"Device reports", true, [] {}, {}});
  view->setMinimumSize(560, 640);
  return view;
}

ButtonPropertyUiModel featureButton(ButtonAction action, std::string name, std::string title, std::string icon, bool enabled = true) {
  ButtonPropertyUiModel model;
  model.kind = WidgetType::button;
  model.buttonAction = action;
  model.displayParameter.name = std::move(name);
  model.displayParameter.icon = std::move(icon);
  model.displayTitle = TranslatedString::simple(title);
  model.isEnabled = enabled;
  return model;
}

// The order matters: featuresState picks buttons by index. With this layout [0][0] is the reset,
// [0][1] the MID activation and [1][0] the reports button, so a button added in front of these
// would shift the warnings to another one.
std::vector<SectionUiModel> featureSections() {
  return {SectionUiModel{TranslatedString::simple("Workflows"),
                         {featureButton(ButtonAction::resetConfiguration, "Reset", "Reset configuration", "restore"),
                          featureButton(ButtonAction::startMidActivation, "Mid", "MID activation", "verified"),
                          featureButton(ButtonAction::enablePoe, "Poe", "Enable PoE", "power", false)}},
          SectionUiModel{TranslatedString::simple("Documents"),
                         {featureButton(ButtonAction::showReports, "Reports", "Device reports", "description"),
                          featureButton(ButtonAction::sendConfiguration, "Send", "Save configuration as text", "send")}}};
}

// The state is ignored because the panel is built the same way for each one; featuresState applies
// the differences to the finished widget.
QWidget* features(const Theme& theme, const QString&) {
  auto cubit = keep(DeviceFeaturesCubit::create({nullptr, nullptr, nullptr, nullptr, nullptr, demoConfiguration()}));
  auto* panel = new DeviceFeaturesWidget(theme, english(), cubit, featureSections(), FeaturesPanelEnvironment{});
  panel->setMinimumHeight(640);
  return panel;
}

// The panel while a button's checks run, or with the warning a failed check raised.
void featuresState(QWidget* component, const QString& state) {
  auto cubit = static_cast<DeviceFeaturesWidget*>(component)->cubit();
  // Leaves the cubit as it was created, with no current button, loader or warning emitted.
  if (is(state, "rest")) return;
  const auto sections = featureSections();
  DeviceFeaturesState s;
  // Gives each warning a button it suits. "checking" takes the reset button and "not over USB
  // warning" the reports button; the next line moves "unauthorized warning" and "cloud off
  // warning" on to the MID button.
  s.currentButton = is(state, "not over USB warning") ? sections[1].parameters[0] : sections[0].parameters[0];
  if (is(state, "unauthorized warning") || is(state, "cloud off warning")) s.currentButton = sections[0].parameters[1];
  // Each flag is its own comparison with one name, so a state sets at most one of them.
  s.showLoader = is(state, "checking");
  s.showDeviceReadUnpoweredWarning = is(state, "unpowered warning");
  s.showNotSupportedOverUsbWarning = is(state, "not over USB warning");
  s.showUnauthorizedWarning = is(state, "unauthorized warning");
  s.showCloudConnectionDisabledWarning = is(state, "cloud off warning");
  s.showNoInternetConnectionWarning = is(state, "no internet warning");
  s.showSomethingWentWrongWarning = is(state, "something went wrong warning");
  cubit->emitState(s);
  QApplication::processEvents();
}

}  // namespace

// Each name listed here is also tested by the builder or the state function, so rename both
// together. Entries with a fifth member have it applied to the component after it is built; the
// two USB pages are complete when built and need none.
void addDeviceFlowEntries(std::vector<GalleryEntry>& entries) {
  const QStringList failures{"error second bus master", "error gateway unplugged", "error wrong serial number"};
  entries.push_back({"UsbReadStatusPage", QStringList{"ready", "cancelling", "reading", "success", "paused"} + failures, true,
                     [](const Theme& theme, const QString& state, QWidget*) { return readPage(theme, state); }});
  entries.push_back({"UsbWriteStatusPage", QStringList{"writing", "cancelling", "success", "paused"} + failures, true,
                     [](const Theme& theme, const QString& state, QWidget*) { return writePage(theme, state); }});
  entries.push_back({"DeviceReports",
                     {"loading", "no reports", "only create", "list", "downloading", "creating", "cloud switched off"}, false,
                     [](const Theme& theme, const QString& state, QWidget*) { return reports(theme, state); }, reportsState});
  entries.push_back({"DeviceFeatures",
                     {"rest", "checking", "unpowered warning", "not over USB warning", "unauthorized warning", "cloud off warning",
                      "no internet warning", "something went wrong warning"},
                     false, [](const Theme& theme, const QString& state, QWidget*) { return features(theme, state); },
                     featuresState});
}

}  // namespace halvex::gallery
