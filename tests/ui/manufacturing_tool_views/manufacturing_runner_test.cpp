#include <gtest/gtest.h>

#include <QDir>
#include <QTest>


#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"
#include "ui/manufacturing_tool_views/manufacturing_run_rig.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "support/pdf_words.h"
#include "qvbus_simulator/communication_module.h"
#include "ui/manufacturing_tool/manufacturing_read_step.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"
#include "ui/manufacturing_tool/pre_commissioning_modal.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::ManufacturingRunRig;
using test::processEventsUntil;
using Kind = ManufacturingToolWorkflowsState::Kind;
using W = manufacturing::ManufacturingToolWorkflow;

QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  for (auto* text : root->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(root->window())) texts << text->text();
  return texts;
}

const std::string kTwoControllers =
    "WORKFLOWS:printLabel,angleCorrection,vavCalibration,preCommissioning\n"
    "// north wing, batch 7\n"
    "ID\tCOMMENT\tHALVEXSTRING\tCOMMENT1\tVolumeFlowReference\n"
    "1\tOffice 1\tVAVC24-MOD\tfirst floor\t100\n"
    "// the second one comes from the other pallet\n"
    "2\tOffice 2\tVAVC24-MOD\t\t100\n";

class ManufacturingRunnerTest : public ::testing::Test {
protected:
  ManufacturingRunRig rig;
  std::optional<FileSetup> handedBack;

  ManufacturingToolWorkflowsModal* open(FileSetup setup, std::shared_ptr<files::FileServices> files = nullptr) {
    auto* modal = new ManufacturingToolWorkflowsModal(rig.services(std::move(files)), std::move(setup),
                                                      [this](FileSetup s) { handedBack = std::move(s); }, &rig.window);
    modal->resize(rig.window.size());
    modal->show();
    return modal;
  }
};

// Two controllers, one after the other on the line, in an automatic run: each is found, read,
// pre-commissioned, calibrated, given its curve and its labels; the file gets both serials and
// keeps its comment lines, and the dialog closes by itself.
TEST_F(ManufacturingRunnerTest, AnAutomaticRunWorksThroughEveryDeviceAndWritesTheSerialsBack) {
  auto first = rig.addVav(usb::AddressMode::pp, 11);
  ASSERT_NE(rig.openGateway(), nullptr);
  FileSetup setup = FileSetup::of(rig.productionFile("production.txt", kTwoControllers), true);
  setup.angleCorrectionCurveFile = rig.curveFile();
  setup.printLabelConfigurationFile = rig.labelFile();
  setup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 2, 1, 1, "", ""};
  auto* modal = open(setup);

  // The list is in the order of execution whatever the workflows line says.
  ASSERT_EQ(modal->cubit().state().workflowsWithStatus.size(), 4u);
  EXPECT_EQ(modal->cubit().state().workflowsWithStatus.front().workflow,
            manufacturing::ManufacturingToolWorkflow::preCommissioning);

  ASSERT_TRUE(processEventsUntil(
      [&] {
        const auto& s = modal->cubit().state();
        return s.kind == Kind::connect && manufacturing::currentEntry(s.fileSetup.productionFile.entries())->id == "2";
      },
      120s))
      << "the first device was not finished";
  EXPECT_EQ(first->standard->pokes.size(), 63u) << "one curve: 21 positions and 21 gain and offset pairs";
  const std::string afterFirst = rig.read("production.txt");
  EXPECT_NE(afterFirst.find(ManufacturingRunRig::serial(11).representation()), std::string::npos) << afterFirst;

  // The finished controller is taken off the line and the next one put on.
  rig.bus.removeDevice(usb::busCode(usb::AddressMode::pp));
  rig.addVav(usb::AddressMode::pp, 12);
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 120s)) << "the run did not end by itself";

  const auto& entries = handedBack->productionFile.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serialNumber, ManufacturingRunRig::serial(11).representation());
  EXPECT_EQ(entries[1].serialNumber, ManufacturingRunRig::serial(12).representation());
  const std::string written = rig.read("production.txt");
  EXPECT_NE(written.find("// north wing, batch 7\n"), std::string::npos);
  EXPECT_NE(written.find("// the second one comes from the other pallet\n"), std::string::npos);
  EXPECT_NE(written.find(ManufacturingRunRig::serial(12).representation()), std::string::npos);

  // Every workflow of both devices started and completed, in order.
  std::vector<std::string> expected;
  for (int device = 0; device < 2; ++device)
    for (const char* w : {"PRE_COMMISSIONING", "VAV_CALIBRATION", "ANGLE_CORRECTION", "PRINT_LABEL"}) {
      expected.push_back(std::string(w) + "_STARTED:PROCEED_AUTOMATICALLY");
      expected.push_back(std::string(w) + "_COMPLETED:PROCEED_AUTOMATICALLY");
    }
  std::vector<std::string> workflowEvents;
  for (const auto& e : rig.events->events)
    if (e.find("_STARTED") != std::string::npos || e.find("_COMPLETED") != std::string::npos) workflowEvents.push_back(e);
  EXPECT_EQ(workflowEvents, expected);

  // The second device's two labels follow the first device's two: row 2 of the page.
  auto words = test::pdfWordsOf(rig.printerDriver->lastPdfPath());
  const std::string serialText = "SN" + ManufacturingRunRig::serial(12).representation();
  int placed = 0;
  for (const auto& w : words)
    if (w.text == serialText && std::abs(w.yMin - (10 + 4 + 30)) < 0.8 &&
        (std::abs(w.xMin - (5 + 3)) < 0.5 || std::abs(w.xMin - (5 + 3 + 70)) < 0.5))
      ++placed;
  EXPECT_EQ(placed, 2) << "labels at (1,2) and (2,2)";
  delete modal;
}

// The tool screen hosts the run: an automatic run over two controllers, each through every
// workflow, hands the run back and the screen says that the file is done.
TEST_F(ManufacturingRunnerTest, TheScreenSaysTheFileIsDoneWhenAnAutomaticRunEnds) {
  rig.addVav(usb::AddressMode::pp, 61);
  ASSERT_NE(rig.openGateway(), nullptr);
  FileSetup setup = FileSetup::of(rig.productionFile("screen.txt", kTwoControllers), true);
  setup.angleCorrectionCurveFile = rig.curveFile();
  setup.printLabelConfigurationFile = rig.labelFile();
  setup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 1, 1, 1, "", ""};
  // No handler for the tab: it would switch away from the gateway the rig opened.
  auto tool = std::make_shared<ManufacturingToolCubit>(rig.files, nullptr, nullptr);
  ManufacturingToolScreenDependencies d;
  d.theme = ui_library::Theme::light();
  d.texts = rig.texts;
  d.cubit = tool;
  d.makeRunner = [this](FileSetup s, std::function<void(FileSetup)> onClose) -> QWidget* {
    return new ManufacturingToolWorkflowsModal(rig.services(), std::move(s), std::move(onClose));
  };
  auto* screen = new ManufacturingToolScreen(std::move(d), &rig.window);
  screen->resize(rig.window.size());
  screen->show();
  tool->onFileSetupChanged(setup);
  test::runTask(tool->showWorkflowsDialog());

  const std::string firstSerial = ManufacturingRunRig::serial(61).representation();
  ASSERT_TRUE(processEventsUntil([&] { return rig.read("screen.txt").find(firstSerial) != std::string::npos; }, 120s))
      << "the first device was not finished";
  processEventsUntil([] { return false; }, 200ms);
  rig.bus.removeDevice(usb::busCode(usb::AddressMode::pp));
  rig.addVav(usb::AddressMode::pp, 62);
  ASSERT_TRUE(processEventsUntil([&] { return screen->toast() && screen->toast()->toast(); }, 120s))
      << "the run did not end by itself";
  EXPECT_EQ(screen->toast()->toast()->titleText()->text(), "File done");
  EXPECT_NE(rig.read("screen.txt").find(ManufacturingRunRig::serial(62).representation()), std::string::npos);
  ASSERT_TRUE(tool->state().fileSetup);
  EXPECT_TRUE(tool->state().allDevicesConfigured());
  delete screen;
}

// A device of another type is refused before anything is read; closing from there ends the run
// with a cancelled event for the workflow that would have run.
TEST_F(ManufacturingRunnerTest, AWrongDeviceIsRefusedAndClosingRecordsTheCancellation) {
  const std::string other =
      "WORKFLOWS:preCommissioning\nID\tCOMMENT\tHALVEXSTRING\n1\tOffice 1\tVAVC24-BAC\n";
  rig.addVav(usb::AddressMode::pp, 21);
  ASSERT_NE(rig.openGateway(), nullptr);
  auto* modal = open(FileSetup::of(rig.productionFile("other.txt", other), false));
  ASSERT_TRUE(processEventsUntil([&] { return modal->cubit().state().kind == Kind::readConfiguration; }, 30s))
      << "in a manual run a lone device at PP is taken";
  ASSERT_TRUE(processEventsUntil(
      [&] {
        auto* read = dynamic_cast<ManufacturingToolReadConfigurationModal*>(modal->step());
        return read && read->cubit().state().kind == ManufacturingToolReadConfigurationState::Kind::error;
      },
      30s));
  auto* read = dynamic_cast<ManufacturingToolReadConfigurationModal*>(modal->step());
  EXPECT_TRUE(read->cubit().state().error->is<IncorrectDeviceConnectedException>());
  EXPECT_TRUE(shownTexts(read).contains("Incorrect device connected.\nConnect:"));
  EXPECT_EQ(read->title(), "Error");
  read->pressClose();
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 5s));
  EXPECT_FALSE(handedBack->productionFile.entries()[0].isConfigured());
  ASSERT_FALSE(rig.events->events.empty());
  EXPECT_EQ(rig.events->events.back(), "PRE_COMMISSIONING_CANCELLED:READ_ERROR");
  delete modal;
}

// A production file that cannot be saved: the operator is told, and the automatic run waits
// instead of taking the next device, with the finished device kept in the run.
TEST_F(ManufacturingRunnerTest, AProductionFileThatCannotBeSavedStopsTheAutomaticRun) {
  rig.addVav(usb::AddressMode::pp, 31);
  ASSERT_NE(rig.openGateway(), nullptr);
  auto memory = std::make_shared<test::MemoryFileServices>();
  memory->failWrites = true;
  const std::string onlyLabels = "WORKFLOWS:printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAVC24-MOD\n2\tB\tVAVC24-MOD\n";
  FileSetup setup = FileSetup::of(rig.productionFile("labels-only.txt", onlyLabels), true);
  setup.printLabelConfigurationFile = rig.labelFile();
  setup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 1, 1, 1, "", ""};
  auto* modal = open(setup, memory);
  ASSERT_TRUE(processEventsUntil([&] { return modal->toast() && modal->toast()->toast(); }, 60s));
  processEventsUntil([] { return false; }, 500ms);
  EXPECT_EQ(modal->toast()->toast()->titleText()->text(), "Error");
  EXPECT_EQ(modal->toast()->toast()->contentText()->text(),
            "The production file could not be saved. The finished devices are kept; check the file before you go on.");
  // The serial was to be written into the production file as a whole new file put in its place.
  ASSERT_EQ(memory->writes.size(), 1u) << "a failed write is not tried again by itself";
  EXPECT_EQ(memory->writes[0].path, rig.path("labels-only.txt"));
  EXPECT_EQ(memory->writes[0].mode, files::FileMode::replaceAtomically);
  EXPECT_NE(memory->writes[0].text.find(ManufacturingRunRig::serial(31).representation()), std::string::npos);
  EXPECT_NE(modal->cubit().state().kind, Kind::connect) << "the run does not go on to the next device";
  ASSERT_TRUE(modal->cubit().pendingFileSetup());
  EXPECT_EQ(modal->cubit().pendingFileSetup()->productionFile.entries()[0].serialNumber,
            ManufacturingRunRig::serial(31).representation());
  EXPECT_EQ(rig.read("labels-only.txt"), onlyLabels) << "the file on disk is untouched";
  delete modal;
}

// A row that moves a controller to QV 3 and sets its RS-485 module to Modbus RTU.
const std::string kAddressAndModuleRow =
    "WORKFLOWS:preCommissioning\n"
    "ID\tCOMMENT\tHALVEXSTRING\tVolumeFlowReference\tQV_ADDRESS\tBUS_PROTOCOL\tRS485_ADDRESS\tRS485_BAUDRATE\t"
    "RS485_TERMINATING_RESISTOR\tSETPOINT_SOURCE\tRS485_PARITY\n"
    "1\tA\tVAVC24-MOD\t150\t3\tModbus RTU\t17\t19200\ttrue\tBus\tE1\n";

// Pre-commissioning of a row that moves the controller to QV 3 and sets its RS-485 module: the
// row's value is written, the run talks to the controller at its new address, and the module
// settings go there (nothing answers at PP any more).
TEST_F(ManufacturingRunnerTest, PreCommissioningWritesTheRowThenSetsTheModuleAtTheNewBusAddress) {
  rig.useAddressableVavProfile();
  rig.addVav(usb::AddressMode::pp, 81);
  const auto module = qvbus::installCommunicationModule(rig.bus, usb::busCode(usb::AddressMode::pp),
                                                        *qvbus::communicationModuleFactorySettings("qv"));
  ASSERT_NE(rig.openGateway(), nullptr);
  auto* modal = open(FileSetup::of(rig.productionFile("address.txt", kAddressAndModuleRow), true));
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 60s)) << "the run did not end by itself";
  EXPECT_EQ(handedBack->productionFile.entries()[0].serialNumber, ManufacturingRunRig::serial(81).representation());

  const auto referenceBefore = simulation::profileValueBytes(ManufacturingRunRig::vavProperty("VolumeFlowReference"),
                                                             NumberPropertyValue{500});
  EXPECT_NE(rig.poolBytes(usb::AddressMode::qv_3, "VolumeFlowReference"), referenceBefore) << "the row's value";
  EXPECT_THROW(rig.poolBytes(usb::AddressMode::pp, "VolumeFlowReference"), std::out_of_range) << "moved away from PP";
  const auto held = module.read();
  EXPECT_EQ(held.takeOvers, 1);
  EXPECT_EQ(qvbus::describeCommunicationModule(held.settings),
            "mode Modbus RTU, address 17, baud rate 19200, format 8E1, termination on, source point bus, max master 1, "
            "instance 1, base address 0");
  std::vector<std::string> workflowEvents;
  for (const auto& e : rig.events->events)
    if (e.rfind("PRE_COMMISSIONING_", 0) == 0) workflowEvents.push_back(e);
  EXPECT_EQ(workflowEvents, (std::vector<std::string>{"PRE_COMMISSIONING_STARTED:PROCEED_AUTOMATICALLY",
                                                      "PRE_COMMISSIONING_COMPLETED:PROCEED_AUTOMATICALLY"}));
  delete modal;
}

// The same row where the module cannot be written: a controller without a module is told so
// before anything is written (it keeps its values and its address); a module that keeps its
// termination resistor off fails the read-back after the values went out. Closed from the error,
// the row says why it failed and what the controller took by then.
struct ModuleFailureCase {
  const char* name;
  bool module;
  std::string error;
  std::string failure;
  bool valuesWritten;
};
void PrintTo(const ModuleFailureCase& c, std::ostream* out) { *out << c.name; }
class ModuleFailureTest : public ManufacturingRunnerTest, public testing::WithParamInterface<ModuleFailureCase> {};

TEST_P(ModuleFailureTest, AFailedModuleWriteSaysWhyAndWhatWasWritten) {
  const auto& c = GetParam();
  rig.useAddressableVavProfile();
  rig.addVav(usb::AddressMode::pp, 84);
  if (c.module)
    qvbus::installCommunicationModule(rig.bus, usb::busCode(usb::AddressMode::pp),
                                      *qvbus::communicationModuleFactorySettings("qv"))
        .change([](qvbus::CommunicationModuleState& m) { m.withoutTerminationResistor = true; });
  ASSERT_NE(rig.openGateway(), nullptr);
  auto* modal = open(FileSetup::of(rig.productionFile("module.txt", kAddressAndModuleRow), true));
  PreCommissioningModal* step = nullptr;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        step = dynamic_cast<PreCommissioningModal*>(modal->step());
        return step && step->cubit().state().kind == PreCommissioningState::Kind::error;
      },
      60s));
  ASSERT_TRUE(step->cubit().state().error);
  EXPECT_EQ(step->cubit().state().error->exception().message().value_or(""), c.error);
  if (!c.valuesWritten) {
    EXPECT_TRUE(shownTexts(step).contains("The device has no RS-485 communication module."))
        << shownTexts(step).join(" | ").toStdString();
    EXPECT_EQ(rig.poolBytes(usb::AddressMode::pp, "VolumeFlowReference"),
              simulation::profileValueBytes(ManufacturingRunRig::vavProperty("VolumeFlowReference"), NumberPropertyValue{500}))
        << "nothing written, the controller is still at PP";
  } else {
    EXPECT_NO_THROW(rig.poolBytes(usb::AddressMode::qv_3, "VolumeFlowReference")) << "moved to QV 3 before the module";
  }
  step->pressClose();
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 5s));
  const auto& entry = handedBack->productionFile.entries()[0];
  EXPECT_FALSE(entry.isConfigured());
  EXPECT_EQ(entry.failure.value_or("none"), c.failure);
  delete modal;
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ModuleFailureTest,
    testing::Values(
        ModuleFailureCase{"NoModule", false, "The device has no communication module",
                          "Failed: The device has no RS-485 communication module. Nothing was written to the device.", false},
        ModuleFailureCase{"ModuleWithoutTerminationResistor", true,
                          "Rs485 parameters not set correctly, differ after readback!",
                          "Failed: Connection could not be established. Written to the device before it stopped: "
                          "VolumeFlowReference, DeviceQvAddress.",
                          true}),
    [](const testing::TestParamInfo<ModuleFailureCase>& info) { return std::string(info.param.name); });

// A bus that becomes blocked while the manual write runs pauses the step with pre-commissioning
// still in progress; closing from there records the cancellation from the pause. The row changes
// two data points: the write looks at the block before each one, so the second is never sent.
TEST_F(ManufacturingRunnerTest, AWriteStoppedByABlockedBusPausesAndClosingRecordsIt) {
  rig.addVav(usb::AddressMode::pp, 82);
  ASSERT_NE(rig.openGateway(), nullptr);
  const std::string file =
      "WORKFLOWS:preCommissioning\nID\tCOMMENT\tHALVEXSTRING\tVolumeFlowNominal\tVolumeFlowReference\n"
      "1\tA\tVAVC24-MOD\t300\t150\n";
  auto* modal = open(FileSetup::of(rig.productionFile("pause.txt", file), false));
  PreCommissioningModal* step = nullptr;
  ASSERT_TRUE(processEventsUntil([&] { return (step = dynamic_cast<PreCommissioningModal*>(modal->step())) != nullptr; },
                                 30s));
  EXPECT_NE(step->detailView(), nullptr) << "a manual run shows the values before the write";
  ui_library::HalvexButton* write = nullptr;
  for (auto* b : step->footerButtons())
    if (b->text() == "Write") write = b;
  ASSERT_NE(write, nullptr);
  write->click();
  ASSERT_TRUE(step->cubit().state().isWriting());
  rig.communication->set(CommunicationState::blocked);
  ASSERT_TRUE(processEventsUntil([&] { return step->cubit().state().kind != PreCommissioningState::Kind::masterDetail; },
                                 30s));
  EXPECT_EQ(step->cubit().state().kind, PreCommissioningState::Kind::paused);
  EXPECT_TRUE(step->cubit().state().isWriting()) << "the status stays in progress";
  const auto untouched = [&](const char* name, double held) {
    return rig.poolBytes(usb::AddressMode::pp, name) ==
           simulation::profileValueBytes(ManufacturingRunRig::vavProperty(name), NumberPropertyValue{held});
  };
  EXPECT_TRUE(untouched("VolumeFlowNominal", 2000) || untouched("VolumeFlowReference", 500))
      << "the write stopped before the whole row went out";
  step->pressClose();
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 5s));
  EXPECT_FALSE(handedBack->productionFile.entries()[0].isConfigured());
  ASSERT_FALSE(rig.events->events.empty());
  EXPECT_EQ(rig.events->events.back(), "PRE_COMMISSIONING_CANCELLED:WRITE_PAUSED");
  delete modal;
}

// In an automatic run the finished controller stays on the line: the connect step leaves it out
// because its serial is in the file, and takes the next controller that comes. Both answer at bus
// addresses: a device at the service plug would stop each scan before the addressed ones.
TEST_F(ManufacturingRunnerTest, AnAutomaticRunSkipsAWrittenDeviceStillOnTheBus) {
  rig.addVav(usb::AddressMode::qv_1, 101);
  ASSERT_NE(rig.openGateway(), nullptr);
  const std::string file = "WORKFLOWS:printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAVC24-MOD\n2\tB\tVAVC24-MOD\n";
  FileSetup setup = FileSetup::of(rig.productionFile("skip.txt", file), true);
  setup.printLabelConfigurationFile = rig.labelFile();
  setup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 1, 1, 1, "", ""};
  auto* modal = open(setup);
  auto atSecondEntry = [&] {
    const auto& state = modal->cubit().state();
    const auto* entry = manufacturing::currentEntry(state.fileSetup.productionFile.entries());
    return state.kind == Kind::connect && entry && entry->id == "2";
  };
  ASSERT_TRUE(processEventsUntil(atSecondEntry, 120s)) << "the first device was not finished";
  // The written controller is alone on the bus for several scans and is never taken again.
  processEventsUntil([] { return false; }, 4s);
  EXPECT_TRUE(atSecondEntry());
  EXPECT_EQ(std::count_if(rig.events->events.begin(), rig.events->events.end(),
                          [](const std::string& e) { return e.rfind("PRINT_LABEL_STARTED", 0) == 0; }),
            1);

  rig.addVav(usb::AddressMode::qv_2, 102);
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 120s)) << "the run did not end by itself";
  const auto& entries = handedBack->productionFile.entries();
  EXPECT_EQ(entries[0].serialNumber, ManufacturingRunRig::serial(101).representation());
  EXPECT_EQ(entries[1].serialNumber, ManufacturingRunRig::serial(102).representation());
  delete modal;
}

// An entry whose designation takes none of the run's workflows counts as finished at once: its
// serial is written back and the run ends, with no workflow recorded as started or completed.
TEST_F(ManufacturingRunnerTest, AnEntryWithNothingToRunIsFinishedWithoutRecordingAWorkflow) {
  rig.addVav(usb::AddressMode::pp, 51);
  ASSERT_NE(rig.openGateway(), nullptr);
  const std::string calibrationOnly = "WORKFLOWS:vavCalibration\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAVC24-MOD\n";
  auto* modal = open(FileSetup::of(rig.productionFile("calibration-only.txt", calibrationOnly, false), true));
  ASSERT_TRUE(modal->cubit().state().workflowsWithStatus.empty());
  ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 60s)) << "the run did not end by itself";
  EXPECT_EQ(handedBack->productionFile.entries()[0].serialNumber, ManufacturingRunRig::serial(51).representation());
  EXPECT_NE(rig.read("calibration-only.txt").find(ManufacturingRunRig::serial(51).representation()), std::string::npos);
  for (const auto& e : rig.events->events)
    EXPECT_TRUE(e.find("_STARTED") == std::string::npos && e.find("_COMPLETED") == std::string::npos) << e;
  delete modal;
}

// The gateway is pulled out while a finished device waits for the automatic run to go on: the
// device is never taken again; the run carries on at the next entry, or ends when none is left.
struct GatewayLoss {
  const char* name;
  const char* rows;
  bool runEnds;
};

class GatewayLossTest : public ManufacturingRunnerTest, public ::testing::WithParamInterface<GatewayLoss> {};

TEST_P(GatewayLossTest, AFinishedDeviceIsNotRunAgain) {
  rig.addVav(usb::AddressMode::pp, 71);
  auto gateway = rig.openGateway();
  ASSERT_NE(gateway, nullptr);
  const std::string file = std::string("WORKFLOWS:printLabel\nID\tCOMMENT\tHALVEXSTRING\n") + GetParam().rows;
  FileSetup setup = FileSetup::of(rig.productionFile("lost.txt", file), true);
  setup.printLabelConfigurationFile = rig.labelFile();
  setup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 1, 1, 1, "", ""};
  auto services = rig.services();
  services.runner.automaticDelay = std::chrono::milliseconds(2000);  // the loss comes during the wait
  auto* modal = new ManufacturingToolWorkflowsModal(std::move(services), setup,
                                                    [this](FileSetup s) { handedBack = std::move(s); }, &rig.window);
  modal->resize(rig.window.size());
  modal->show();
  const std::string serial = ManufacturingRunRig::serial(71).representation();
  ASSERT_TRUE(processEventsUntil([&] { return rig.read("lost.txt").find(serial) != std::string::npos; }, 60s))
      << "the first device was not finished";
  ASSERT_NE(modal->cubit().state().kind, Kind::connect);

  // Pulled out: the gateway that can no longer be reached is closed.
  rig.bus.unplug();
  test::runTask(gateway->close());
  if (GetParam().runEnds) {
    ASSERT_TRUE(processEventsUntil([&] { return handedBack.has_value(); }, 30s)) << "the run did not end";
    EXPECT_EQ(handedBack->productionFile.entries()[0].serialNumber, serial);
  } else {
    ASSERT_TRUE(processEventsUntil([&] { return modal->cubit().state().kind == Kind::connect; }, 30s))
        << "the loss was not seen";
    const auto& entries = modal->cubit().state().fileSetup.productionFile.entries();
    EXPECT_EQ(entries[0].serialNumber, serial);
    EXPECT_EQ(manufacturing::currentEntry(entries)->id, "2");
    EXPECT_FALSE(handedBack.has_value());
  }
  EXPECT_FALSE(modal->cubit().pendingFileSetup());
  delete modal;
  processEventsUntil([] { return false; }, 2500ms);  // the interrupted wait ends and lets go of the device
}

INSTANTIATE_TEST_SUITE_P(Runner, GatewayLossTest,
                         ::testing::Values(GatewayLoss{"NextEntryLeft", "1\tA\tVAVC24-MOD\n2\tB\tVAVC24-MOD\n", false},
                                           GatewayLoss{"LastEntry", "1\tA\tVAVC24-MOD\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The read step on the bus: the refusals in their order, and the list it hands on.
struct ReadCase {
  enum class Profiles { delivered, withoutPreCommissioning, withFirmware };
  enum class Outcome { accepted, alreadyWritten, unsupported, firmwareTooLow };
  const char* name;
  Profiles profiles;
  const char* firmware;  // the controller's version text; the delivered profiles have no "Firmware"
  bool takesCurves;
  bool firstEntryDone;  // the first entry holds the controller's serial; the second is current
  Outcome outcome;
  std::vector<W> handedOn;  // accepted: the workflows the runner goes on with
};

class ReadStepTest : public ManufacturingRunnerTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadStepTest, RefusesOrHandsOnTheWorkflowsTheDeviceTakes) {
  const auto& c = GetParam();
  const std::string serial = ManufacturingRunRig::serial(91).representation();
  if (c.profiles == ReadCase::Profiles::withFirmware) rig.useFirmwareDataPoint();
  const std::string file = std::string("WORKFLOWS:angleCorrection,printLabel\nID\tCOMMENT\tHALVEXSTRING\tSERIAL_NUMBER\n") +
                           "1\tA\tVAVC24-MOD\t" + (c.firstEntryDone ? serial : "") + "\n2\tB\tVAVC24-MOD\t\n";
  FileSetup setup = FileSetup::of(rig.productionFile("read.txt", file), false);
  if (c.profiles == ReadCase::Profiles::withoutPreCommissioning) rig.useVavProfileWithoutPreCommissioning();
  auto device = rig.addVav(usb::AddressMode::pp, 91);
  if (c.firmware) ManufacturingRunRig::setFirmware(*device, c.firmware);
  if (!c.takesCurves)
    rig.bus.withDevice(usb::busCode(usb::AddressMode::pp), [](qvbus::Device& d) { d.memory[0xFA14] = 0; });
  auto connector = rig.openGateway();
  ASSERT_NE(connector, nullptr);
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::pp));

  ManufacturingToolReadConfigurationCubit cubit(rig.services().step, workflows_with_status::initialFor(setup),
                                                setup.productionFile, connector);
  test::runTask(cubit.onRead());
  const auto& state = cubit.state();
  using Outcome = ReadCase::Outcome;
  if (c.outcome != Outcome::accepted) {
    ASSERT_EQ(state.kind, ManufacturingToolReadConfigurationState::Kind::error);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->is<AlreadyWrittenDeviceConnectedException>(), c.outcome == Outcome::alreadyWritten);
    EXPECT_EQ(state.error->is<DeviceUnsupportedException>(), c.outcome == Outcome::unsupported);
    EXPECT_EQ(state.error->is<FirmwareTooLowException>(), c.outcome == Outcome::firmwareTooLow);
    ASSERT_TRUE(state.metadata);
    EXPECT_EQ(state.metadata->serialNumber().representation(), serial);
    // A device already written is refused before anything is read: no configuration to name.
    EXPECT_EQ(state.correlationId.has_value(), c.outcome != Outcome::alreadyWritten);
  } else {
    ASSERT_EQ(state.kind, ManufacturingToolReadConfigurationState::Kind::successful)
        << (state.error ? state.error->exception().what() : "");
    std::vector<W> handedOn;
    for (const auto& w : state.workflows) handedOn.push_back(w.workflow);
    EXPECT_EQ(handedOn, c.handedOn);
    ASSERT_FALSE(state.workflows.empty());
    EXPECT_TRUE(state.workflows.front().active);
    EXPECT_EQ(state.workflows.front().status, ManufacturingToolWorkflowStatus::waiting);
  }
  cubit.close();
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ReadStepTest,
    ::testing::Values(
        ReadCase{"SerialOfAnotherEntry", ReadCase::Profiles::delivered, nullptr, true, true,
                 ReadCase::Outcome::alreadyWritten, {}},
        ReadCase{"NoPreCommissioning", ReadCase::Profiles::withoutPreCommissioning, nullptr, true, false,
                 ReadCase::Outcome::unsupported, {}},
        ReadCase{"FirmwareTooLow", ReadCase::Profiles::withFirmware, "1 V02.05-0012", true, false,
                 ReadCase::Outcome::firmwareTooLow, {}},
        ReadCase{"FirmwareOfALaterMajor", ReadCase::Profiles::withFirmware, "1 V10.00-0003", true, false,
                 ReadCase::Outcome::accepted, {W::angleCorrection, W::printLabel}},
        ReadCase{"NoCurvesDropsAngleCorrection", ReadCase::Profiles::delivered, nullptr, false, false,
                 ReadCase::Outcome::accepted, {W::printLabel}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvex::ui

#include "ui/workflows/angle_correction_action/angle_correction_action.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui {
namespace {

// The device view's angle correction: "Write" waits for a curve; the write goes through the write
// flow to the device behind the gateway, its success is taken at once (not after the success
// page's pause), and a finished write is not reported as cancelled.
TEST_F(ManufacturingRunnerTest, TheAngleCorrectionActionWritesTheLoadedCurveIntoTheShownDevice) {
  auto device = rig.addVav(usb::AddressMode::pp, 41);
  auto connector = rig.openGateway();
  ASSERT_NE(connector, nullptr);
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::pp));
  auto services = std::make_shared<DeviceServices>(rig.services().step.makeDeviceServices(connector));
  // The device's write flow on the open gateway, registered as the program registers it.
  FlowViewEnvironment environment;
  environment.theme = ui_library::Theme::light();
  environment.texts = rig.texts;
  environment.appName = "Ovrella";
  environment.connectionType = makeConnectionTypeService();
  environment.connectionType->setConnectionType(ConnectionType::usb);
  environment.usb = rig.handler;
  // The write flow's success page pause, which the action does not wait for.
  environment.successDelay = std::chrono::hours(1);
  environment.servicesFor = [&](std::shared_ptr<DeviceConnector> link) {
    DeviceFlowServices s;
    s.connector = link;
    s.deviceServices = std::make_shared<DeviceServices>(rig.services().step.makeDeviceServices(link));
    s.haptic = std::make_shared<test::CountingHaptics>();
    s.logSearch = rig.events;
    s.operationStatus = rig.tracker;
    s.communicationState = rig.communication;
    s.connectionState = rig.connectionState;
    s.deviceData = rig.deviceData;
    return s;
  };
  workflows::setWriteFlowFactory(workflows::deviceWriteFlowFactory(environment));
  struct Unregister {
    ~Unregister() { workflows::setWriteFlowFactory(nullptr); }
  } unregister;
  auto connected = test::runTask(services->connectToDevice());
  ASSERT_TRUE(connected.isSuccess());
  HalvexDevicePtr shown = *connected.successResponse();
  workflows::FixedDeviceViewAccess access(
      shown, DeviceConfiguration(shown->metadata(), shown->deviceProfile(), PhysicalChannel::servicePlug, {}), services,
      rig.executor);
  auto cubit = std::make_shared<workflows::AngleCorrectionActionCubit>(
      access, workflows::AngleCorrectionActionCubit::Services{std::make_shared<usb::AngleCorrectionServicesImpl>(rig.tracker),
                                                              rig.handler, rig.tracker, rig.events});
  bool closed = false;
  auto* modal = new workflows::AngleCorrectionActionModal(ui_library::Theme::light(), rig.texts, access, cubit, rig.files,
                                                          [&] { closed = true; }, &rig.window);
  modal->resize(rig.window.size());
  modal->show();
  ASSERT_NE(modal->writeButton(), nullptr);
  EXPECT_FALSE(modal->writeButton()->isEnabled()) << "no curve yet";
  cubit->onFileUpload(rig.curveFile());
  EXPECT_TRUE(modal->writeButton()->isEnabled());
  modal->writeButton()->click();
  EXPECT_EQ(cubit->state().kind, workflows::AngleCorrectionActionState::Kind::writing);
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().done || cubit->state().error; }, 30s));
  EXPECT_TRUE(cubit->state().done);
  EXPECT_EQ(device->standard->pokes.size(), 63u);
  cubit->onClose();
  ASSERT_FALSE(rig.events->events.empty());
  EXPECT_EQ(rig.events->events.back(), "ANGLE_CORRECTION_COMPLETED:");
  delete modal;
}

}  // namespace
}  // namespace halvex::ui
