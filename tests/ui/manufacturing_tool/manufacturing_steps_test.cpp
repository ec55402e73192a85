/*
 * Checks the steps a device goes through in a production run: choosing and advancing its
 * workflows, checking its firmware, printing its labels and writing its angle correction curve.
 * The rigs turn file text into a FileSetup, build the step's cubit around recording services and
 * call start(). Tests set the services' answers and the communication state first, since an
 * automatic run may act during start(). What reached the services is then compared with the step's
 * state and with the status of its workflow.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "support/memory_file_services.h"
#include "ui/manufacturing_tool/angle_correction_step.h"
#include "ui/manufacturing_tool/print_label_step.h"
#include "ui_gallery/manufacturing_stand_ins.h"

namespace halvex::ui {
namespace {

using namespace manufacturing_stand_ins;
using test::drainEvents;
using test::runTask;
using manufacturing::ManufacturingToolWorkflow;
using Status = ManufacturingToolWorkflowStatus;
using W = ManufacturingToolWorkflow;

using Gate = test::ManualCommunicationState;

// The flag goes with the type: false for production files, true for box-type files.
ProductionFile productionOf(const std::string& text) { return parsed<ProductionFile>(text, false); }

// The workflows a run gives the current entry: the run's chosen ones the entry takes, in the
// order of execution, the first waiting and active.
TEST(ManufacturingWorkflowList, TheEntryGetsTheChosenWorkflowsItTakesInTheOrderOfExecution) {
  // workflowsLine brings its own line break, so an empty one leaves the column header as the first
  // line of the file.
  struct Case {
    const char* name;
    std::string workflowsLine;
    std::string designation;
    std::vector<W> expected;
  };
  // VAV-24 takes pre-commissioning and label printing, but neither angle correction nor
  // calibration; VAVC24-MOD takes both of those. Without a WORKFLOWS line the entry gets
  // pre-commissioning alone, whereas a line naming only unsuitable workflows gives an empty list,
  // not that default.
  const std::vector<Case> cases{
      {"labels named first", "WORKFLOWS:printLabel,preCommissioning\n", "VAV-24", {W::preCommissioning, W::printLabel}},
      {"angle correction not taken", "WORKFLOWS:preCommissioning,angleCorrection,printLabel\n", "VAV-24",
       {W::preCommissioning, W::printLabel}},
      {"no workflows line", "", "VAV-24", {W::preCommissioning}},
      {"nothing chosen that the entry takes", "WORKFLOWS:vavCalibration\n", "VAV-24", {}},
      {"calibration devices", "WORKFLOWS:angleCorrection,vavCalibration\n", "VAVC24-MOD",
       {W::vavCalibration, W::angleCorrection}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = productionOf(c.workflowsLine + "ID\tCOMMENT\tHALVEXSTRING\n1\tA\t" + c.designation + "\n");
    auto list = workflows_with_status::initialFor(FileSetup::of(file));
    std::vector<W> got;
    for (const auto& w : list) got.push_back(w.workflow);
    EXPECT_EQ(got, c.expected);
    // Exactly one element of a non-empty list is active, and it is the first; an empty list skips
    // the loop.
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].status, i == 0 ? Status::waiting : Status::todo);
      EXPECT_EQ(list[i].active, i == 0);
    }
  }
}

// Advancing returns a new list: the finished workflow keeps its status but loses the active mark,
// and the first one still to do becomes waiting and active. Later ones stay untouched.
TEST(ManufacturingWorkflowList, TheNextWorkflowIsTheFirstNotDone) {
  // Done and still active is how a workflow looks between finishing and the advance to the next.
  WorkflowsWithStatus list{{W::preCommissioning, Status::done, true},
                           {W::vavCalibration, Status::todo, false},
                           {W::printLabel, Status::todo, false}};
  auto next = workflows_with_status::getCopyWithNextWorkflow(list);
  EXPECT_EQ(next, (WorkflowsWithStatus{{W::preCommissioning, Status::done, false},
                                       {W::vavCalibration, Status::waiting, true},
                                       {W::printLabel, Status::todo, false}}));
  EXPECT_EQ(workflows_with_status::current(next)->workflow, W::vavCalibration);
  // An empty list counts as done, so an entry that takes none of the chosen workflows does not
  // hold up the run.
  EXPECT_TRUE(workflows_with_status::allDone({}));
  EXPECT_FALSE(workflows_with_status::allDone(next));
}

// Printing: records each job, fails while told to.
class RecordingPrinting final : public manufacturing::PrintingServices {
public:
  // Printer name and job properties in the order of the calls, including jobs that then failed.
  std::vector<std::pair<std::string, manufacturing::PrintJobProperties>> jobs;
  // Read after the job is recorded and never cleared here, so it fails each print until the test
  // resets it.
  std::optional<manufacturing::PrintingError> failWith;
  int enumerations = 0;
  // Answers like a closed picker; the rig puts the configuration straight into the setup instead.
  QCoro::Task<std::optional<manufacturing::UploadedLabelConfiguration>> uploadFile(files::FileServices&) override {
    co_return std::nullopt;
  }
  std::string getDefaultPrinter() override { return "Office"; }
  std::vector<manufacturing::PrinterInfo> enumeratePrinters() override {
    ++enumerations;
    return {{"Office"}, {"Store"}};
  }
  QCoro::Task<Result<std::monostate, manufacturing::PrintingError>> print(std::string printer,
                                                                          manufacturing::PrintJobProperties job,
                                                                          const LabelInfo&,
                                                                          const manufacturing::DataPointValueProvider&,
                                                                          std::string,
                                                                          manufacturing::PrintJobWatch) override {
    // Nothing is awaited, and a QCoro task starts running when called, so the job is recorded by
    // the time the call returns. That is why tests can look at jobs without turning the event
    // loop.
    jobs.emplace_back(printer, job);
    if (failWith) co_return Result<std::monostate, manufacturing::PrintingError>::error(*failWith);
    co_return Result<std::monostate, manufacturing::PrintingError>::success(std::monostate{});
  }
};

// Two columns and nine rows of labels.
PrintLabelConfigurationFile twoByNine() {
  // A4 is 210 by 297 mm and all borders are 0, so labels of 105 by 33 mm fit 210 / 105 = 2 across
  // and 297 / 33 = 9 down.
  auto info = LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="A4"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="33" Width="105"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="x"/></Content></L>)");
  // Dereferenced unchecked, so the XML above has to stay valid for the parser.
  return PrintLabelConfigurationFile{"/run/labels.xml", *info.successResponse()};
}

// The cubit is null until start() runs. The services exist before that, which lets a test block
// communication first.
struct PrintRig {
  std::shared_ptr<RecordingPrinting> printing = std::make_shared<RecordingPrinting>();
  std::shared_ptr<Gate> communication = std::make_shared<Gate>();
  std::shared_ptr<PrintLabelCubit> cubit;

  // Five entries; the first `done` are configured.
  void start(bool automatic, int done, bool withLabels = true,
             manufacturing::PrintingSettings settings = {"Office", {}, 2, 1, 1, "", ""}) {
    auto file = productionOf("WORKFLOWS:printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV-24\n2\tb\tVAV-24\n3\tc\tVAV-24\n"
                             "4\td\tVAV-24\n5\te\tVAV-24\n");
    auto entries = file.entries();
    // A serial number is what marks an entry as configured. The count must not exceed the five
    // entries, because the index is not checked.
    for (int i = 0; i < done; ++i) entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].withSerialNumber("S" + std::to_string(i));
    FileSetup setup = FileSetup::of(file.copyWith(entries), automatic);
    if (withLabels) setup.printLabelConfigurationFile = twoByNine();
    // By default Office prints two labels per device from column 1, row 1. The printer list is
    // left empty, so the step has to enumerate the printers itself.
    setup.printingSettings = settings;
    cubit = std::make_shared<PrintLabelCubit>(PrintLabelCubit::Services{communication, nullptr, printing, nullptr, nullptr},
                                              DataForProfileUiModel{nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), false, false, {}, std::nullopt}, setup,
                                              WorkflowsWithStatus{{W::printLabel, Status::waiting, true}});
    // An automatic run prints within this call, so services and communication state have to be
    // prepared before it.
    cubit->start();
  }
  // The dereference relies on the list holding label printing, which start() puts there as its
  // only workflow.
  Status status() const { return *workflows_with_status::statusOf(cubit->state().workflows, W::printLabel); }
};

// Three configured devices with two labels each have used 3 * 2 = 6 places. At two per row that
// fills three rows, so the fourth device starts at column 1, row 4.
TEST(PrintLabelStep, AnAutomaticRunPrintsEachDeviceAfterTheLabelsOfTheDevicesBefore) {
  PrintRig rig;
  rig.start(true, 3);
  ASSERT_EQ(rig.printing->jobs.size(), 1u);
  const auto& [printer, job] = rig.printing->jobs[0];
  EXPECT_EQ(printer, "Office");
  EXPECT_EQ(job.numberOfLabels, 2);
  EXPECT_EQ(job.nextPrintableColumnPosition, 1);
  EXPECT_EQ(job.nextPrintableRowPosition, 4) << "the fourth device: labels 7 and 8 of the page";
  EXPECT_EQ(rig.status(), Status::done);
}

TEST(PrintLabelStep, AManualRunPrintsWhereTheSettingsSayWhateverTheDevice) {
  PrintRig rig;
  // Three devices are configured here as well, but the position must stay at column 2, row 5: only
  // automatic runs count the labels of earlier devices.
  rig.start(false, 3, true, {"Store", {}, 1, 2, 5, "", ""});
  EXPECT_TRUE(rig.printing->jobs.empty()) << "nothing before Print";
  EXPECT_TRUE(rig.cubit->state().showDetailView());
  rig.cubit->onPrint();
  ASSERT_EQ(rig.printing->jobs.size(), 1u);
  EXPECT_EQ(rig.printing->jobs[0].first, "Store");
  EXPECT_EQ(rig.printing->jobs[0].second.nextPrintableColumnPosition, 2);
  EXPECT_EQ(rig.printing->jobs[0].second.nextPrintableRowPosition, 5);
}

// Starting without a label configuration makes each print attempt fail before the printing service
// is called, so no failure has to be injected.
TEST(PrintLabelStep, FailuresShowTheirTextAndTheOperatorRetriesOrMarksTheDeviceDone) {
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  PrintRig rig;
  rig.start(false, 0, false);
  rig.cubit->onPrint();
  ASSERT_EQ(rig.cubit->state().kind, PrintLabelState::Kind::error);
  // The operator reads the general printer message although the cause is the absent configuration.
  EXPECT_EQ(rig.cubit->state().error->exception().translatedMessage(*texts), "There is a problem with the printer.");
  EXPECT_TRUE(rig.printing->jobs.empty()) << "no configuration: nothing is sent";
  // Retry only leaves the error view; it does not print again by itself, so a second onPrint is
  // needed below.
  rig.cubit->onRetry();
  EXPECT_EQ(rig.cubit->state().kind, PrintLabelState::Kind::masterDetail);
  EXPECT_EQ(rig.status(), Status::waiting) << "back to the detail view";
  rig.cubit->onPrint();
  // Called from the error state: the workflow becomes done without a label having been printed.
  rig.cubit->onMarkDeviceAsDone();
  EXPECT_TRUE(rig.cubit->state().markedDeviceAsDone);
  EXPECT_EQ(rig.status(), Status::done);
}

TEST(PrintLabelStep, ABlockedCommunicationHoldsTheStepUntilAllowed) {
  PrintRig rig;
  // Has to come before start(), or the automatic run would print at once.
  rig.communication->set(CommunicationState::blocked);
  rig.start(true, 0);
  EXPECT_EQ(rig.cubit->state().kind, PrintLabelState::Kind::reading);
  // The hold comes before anything else in the step: not even the printers are listed.
  EXPECT_EQ(rig.printing->enumerations, 0);
  rig.communication->set(CommunicationState::allowed);
  // No event loop turn lies between the change and this check, so the step goes on inside the
  // set() call.
  EXPECT_EQ(rig.printing->enumerations, 1);
  EXPECT_EQ(rig.printing->jobs.size(), 1u);
  ASSERT_TRUE(rig.cubit->state().fileSetup.printingSettings);
  // The list found when the step resumed is stored in the setup, which started with an empty one.
  EXPECT_EQ(rig.cubit->state().fileSetup.printingSettings->printerInfos.size(), 2u);
}

// The firmware check of the read step: versions compare as (major, minor), never by joining digits.
TEST(IsFirmwareSupported, VersionsCompareByMajorThenMinor) {
  struct Case {
    const char* text;
    bool supported;
  };
  // The lowest supported version is 2.6 with the parts read as whole numbers: V2.5 fails because 5
  // < 6, and V2.60 passes because 60 > 6. Text before the V and anything after the minor number
  // are ignored. Numbers too long for a long must still compare as very large, so a huge minor
  // cannot rescue major 0. Without a capital V or a minor number there is no version, and the
  // device counts as unsupported.
  const std::vector<Case> cases{
      {"V2.06", true},
      {"V02.06", true},
      {"V02.05", false},
      {"V2.5", false},
      {"V2.60", true},
      {"V1.99", false},
      {"V10.0", true},  // joined digits would give 100 < 206
      {"V3.0", true},
      {"QV-Bus V2.07 build 12", true},
      {"V2.06.1", true},
      {"V0.99999999999999999999", false},  // more digits than a long holds
      {"V99999999999999999999.0", true},
      {"2.06", false},
      {"v2.06", false},
      {"V2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFirmwareSupportedUseCase::isSupported(c.text), c.supported) << c.text;
}

// Separates an unreadable version from an absent one. A text without a version is refused, but a
// value that is numeric, not read or not part of the profile lets the device through, as does a
// missing profile.
TEST(IsFirmwareSupported, OnlyATextFirmwareValueIsChecked) {
  const DeviceProperty firmware{.name = "Firmware"};
  const DeviceProperty other{.name = "Other"};
  auto profileWith = [](std::vector<DeviceProperty> properties) {
    return std::make_shared<DeviceProfile>("P", std::move(properties), true, std::vector<BrokeredSlave>{},
                                           DeviceProfileOrigin::assets, DataProfile{"dp", "1"});
  };
  struct Case {
    const char* name;
    std::shared_ptr<DeviceProfile> profile;
    PropertyToValueMap values;
    bool supported;
  };
  // The row with the Other property holds V1.00, which would fail as firmware; it passes because
  // the check looks at the Firmware data point alone.
  const std::vector<Case> cases{
      {"too low", profileWith({firmware}), {{firmware, StringPropertyValue{"V2.05"}}}, false},
      {"recent", profileWith({firmware}), {{firmware, StringPropertyValue{"V10.0"}}}, true},
      {"no version in the text", profileWith({firmware}), {{firmware, StringPropertyValue{"unknown"}}}, false},
      {"a number, not a text", profileWith({firmware}), {{firmware, NumberPropertyValue{105}}}, true},
      {"not read", profileWith({firmware}), {}, true},
      {"no Firmware data point", profileWith({other}), {{other, StringPropertyValue{"V1.00"}}}, true},
      {"no profile", nullptr, {}, true},
  };
  for (const auto& c : cases) {
    const DeviceConfiguration configuration(nullptr, c.profile, PhysicalChannel::servicePlug, c.values);
    EXPECT_EQ(IsFirmwareSupportedUseCase(configuration).execute(), c.supported) << c.name;
  }
}

// Curves: counts writes and answers what the test sets.
class CountingCurves final : public usb::AngleCorrectionServices {
public:
  // Counts attempts, not successes: it goes up before failWith is looked at.
  int writes = 0;
  std::optional<DeviceCommunicationError> failWith;
  // Unset stands for a closed picker. Each upload gets a copy, so the answer stays until the test
  // changes it.
  std::optional<manufacturing::CurveFileResult> nextUpload;
  QCoro::Task<std::optional<manufacturing::CurveFileResult>> uploadFile(files::FileServices&) override {
    co_return std::optional<manufacturing::CurveFileResult>(nextUpload);
  }
  // Support is always confirmed, so it cannot be the cause of a failed case.
  QCoro::Task<usb::SupportResult> doesDeviceSupportAngleCorrection(usb::BusTarget) override {
    co_return usb::SupportResult::success(true);
  }
  QCoro::Task<usb::CurveWriteResult> write(manufacturing::AngleCorrectionCurve, usb::BusTarget) override {
    ++writes;
    if (failWith) co_return usb::CurveWriteResult::error(*failWith);
    co_return usb::CurveWriteResult::success(PropertyToValueMap());
  }
};

struct CurveRig {
  std::shared_ptr<CountingCurves> curves = std::make_shared<CountingCurves>();
  std::shared_ptr<Gate> communication = std::make_shared<Gate>();
  // Declared before the connector because the connector's initializer uses it; the step later gets
  // the same tracker.
  std::shared_ptr<OperationStatusTracker> tracker = std::make_shared<OperationStatusTracker>();
  // The step needs a connector to hand on, but curve writes end in CountingCurves, so the gateway
  // is a mere placeholder.
  std::shared_ptr<usb::UsbDeviceConnector> connector = std::make_shared<usb::UsbDeviceConnector>(
      std::make_shared<usb::YknSerialChannelWrapper>(usb::UsbGateway{"/dev/null", "YKN", "x"}),
      usb::UsbDeviceConnector::Dependencies{nullptr, nullptr, makeConnectionStateListener(), tracker}, nullptr);
  std::shared_ptr<AngleCorrectionCubit> cubit;

  // The workflow list is passed in by the test and not derived from the file, whose text has no
  // WORKFLOWS line.
  void start(bool automatic, bool withCurve, WorkflowsWithStatus list) {
    ManufacturingStepServices s;
    s.communicationState = communication;
    s.tracker = tracker;
    s.angleCorrection = curves;
    FileSetup setup = FileSetup::of(productionOf("ID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAVC24-MOD\n"), automatic);
    if (withCurve) setup.angleCorrectionCurveFile = curve();
    cubit = std::make_shared<AngleCorrectionCubit>(s, connector, nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), setup, std::move(list));
    cubit->start();
    // Lets an automatic write finish before the test looks; unlike the print rig, this one needs
    // the event loop turned.
    drainEvents();
  }
  Status status() const { return *workflows_with_status::statusOf(cubit->state().workflows, W::angleCorrection); }
};

// The list as it stands when calibration has just finished and angle correction is next.
const WorkflowsWithStatus kAfterCalibration{{W::vavCalibration, Status::done, false},
                                            {W::angleCorrection, Status::waiting, true}};

// Covers the pause after a finished calibration: the automatic write has to wait, run once
// communication is allowed, and not be triggered again by later changes.
TEST(AngleCorrectionStep, AWriteHeldBackAfterCompletionRunsOnceWhenAllowed) {
  CurveRig rig;
  rig.communication->set(CommunicationState::blockedAfterCompletion);
  rig.start(true, true, kAfterCalibration);
  EXPECT_EQ(rig.curves->writes, 0);
  // While held back, the step already shows its normal view, with no error and no paused state.
  EXPECT_EQ(rig.cubit->state().kind, AngleCorrectionState::Kind::masterDetail);
  rig.communication->set(CommunicationState::allowed);
  drainEvents();
  EXPECT_EQ(rig.curves->writes, 1);
  EXPECT_EQ(rig.status(), Status::done);
  // A second block and release. A step that wrote on every change to allowed would count 2 here.
  rig.communication->set(CommunicationState::blockedAfterCompletion);
  rig.communication->set(CommunicationState::allowed);
  drainEvents();
  EXPECT_EQ(rig.curves->writes, 1) << "a written curve is not written again";
}

// Runs the manual write once per outcome, each on a new rig so that counts and states do not carry
// over.
TEST(AngleCorrectionStep, OutcomesOfAWrite) {
  struct Case {
    const char* name;
    bool withCurve;
    std::optional<DeviceCommunicationError> failure;
    AngleCorrectionState::Kind kind;
    Status status;
    int writes;
  };
  // Without a curve nothing is sent, so the workflow is still waiting. Cancelling and a bus
  // failure both come after the attempt, so the count is 1 and the status stays at processing;
  // only the view differs, paused for the operator's own cancel and error for the failure.
  const std::vector<Case> cases{
      {"written", true, std::nullopt, AngleCorrectionState::Kind::masterDetail, Status::done, 1},
      {"no curve file", false, std::nullopt, AngleCorrectionState::Kind::error, Status::waiting, 0},
      {"cancelled", true, DeviceCommunicationError::of(usb::UserCanceledCommunicationException()),
       AngleCorrectionState::Kind::paused, Status::processing, 1},
      {"bus failure", true, DeviceCommunicationError::of(GeneralDeviceCommunicationException()),
       AngleCorrectionState::Kind::error, Status::processing, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurveRig rig;
    // Set before start() so that the first write already meets it.
    rig.curves->failWith = c.failure;
    rig.start(false, c.withCurve, kAfterCalibration);
    EXPECT_EQ(rig.curves->writes, 0) << "a manual run waits for Write";
    runTask(rig.cubit->onWrite());
    EXPECT_EQ(rig.cubit->state().kind, c.kind);
    EXPECT_EQ(rig.status(), c.status);
    EXPECT_EQ(rig.curves->writes, c.writes);
  }
}

// The view starts with a valid curve. A refused upload may show a toast, and a closed picker
// nothing, but the curve has to survive both.
TEST(AngleCorrectionDetailView, AnInvalidFileNeverReplacesAValidOne) {
  auto curves = std::make_shared<CountingCurves>();
  auto files = std::make_shared<test::MemoryFileServices>();
  AngleCorrectionDetailViewCubit cubit(curves, files, curve());
  std::vector<AngleCorrectionDetailViewState> seen;
  auto subscription = cubit.stream().listen([&](const AngleCorrectionDetailViewState& s) { seen.push_back(s); });
  // Held in a variable so that the toast can be checked for carrying this same object.
  const auto refusal = std::make_shared<manufacturing::AngleCorrectionCurveFileInvalidException>(
      manufacturing::CurveFileProblem{.kind = manufacturing::CurveFileProblem::Kind::pointCount, .count = 21});
  curves->nextUpload = manufacturing::CurveFileResult::error(refusal);
  runTask(cubit.onFileUpload());
  ASSERT_NE(cubit.state().validFile(), nullptr);
  EXPECT_EQ(cubit.state().validFile()->path, "/run/a.hptltf");
  // Exactly one recorded state may show the toast; a second would display it again.
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.showInvalidFileToast; }), 1);
  EXPECT_FALSE(cubit.state().showInvalidFileToast);
  // The toast explains this refusal, and only while it shows.
  auto toast = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.showInvalidFileToast; });
  ASSERT_NE(toast, seen.end());
  // toast points into seen, so it has to be used before the clear() below invalidates it.
  EXPECT_EQ(toast->refused.get(), refusal.get());
  EXPECT_FALSE(cubit.state().refused);

  seen.clear();
  curves->nextUpload.reset();
  runTask(cubit.onFileUpload());
  EXPECT_EQ(cubit.state().validFile()->path, "/run/a.hptltf") << "a closed picker changes nothing";
  subscription.cancel();
}

}  // namespace
}  // namespace halvex::ui
