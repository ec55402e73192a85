#include <gtest/gtest.h>

#include "application/manufacturing_tool/production_file_parser.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "ui/manufacturing_tool/file_setup_cubit.h"
#include "ui_gallery/manufacturing_stand_ins.h"

namespace halvex::ui {
namespace {

using namespace manufacturing_stand_ins;
using W = ManufacturingToolWorkflow;

// Two rows give two box types, and the first is the one selected at the start.
const std::string kBoxes = "ID\tCOMMENT\tHALVEXSTRING\n1\tSmall\tVAV-24\n2\tLarge\tVAVC24-MOD\n";
// Names label printing too, so Continue also needs a valid label configuration unless that
// workflow is unchecked.
const std::string kProduction = "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAV-24\n";

// Members are destroyed in reverse order, so the subscription goes before the vector its listener
// fills and before the cubit.
struct Fixture {
  std::shared_ptr<FakeCurves> curves = std::make_shared<FakeCurves>();
  std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
  std::shared_ptr<test::MemoryFileServices> files = std::make_shared<test::MemoryFileServices>();
  std::unique_ptr<FileSetupCubit> cubit;
  std::vector<FileSetupState> emitted;
  Subscription subscription;

  // The listener captures this, so a fixture must not be moved once it is built.
  explicit Fixture(std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup = std::nullopt) {
    cubit = std::make_unique<FileSetupCubit>(curves, printing, files, std::move(file), std::move(setup));
    subscription = cubit->stream().listen([this](const FileSetupState& s) { emitted.push_back(s); });
  }
  const FileSetupState& state() const { return cubit->state(); }
};

TEST(FileSetupCubit, ABoxTypeFileGeneratesTheProductionFileOfTheChosenBoxType) {
  Fixture f(parsed<BoxTypeFile>(kBoxes, true));
  EXPECT_EQ(f.state().boxTypes, (std::vector<std::string>{"Small", "Large"}));
  EXPECT_EQ(f.state().selectedBoxType(), "Small");
  EXPECT_EQ(f.state().quantity, 10);
  EXPECT_TRUE(f.state().preCommissioningChecked);
  EXPECT_FALSE(f.state().printLabelChecked);
  EXPECT_TRUE(f.state().proceedAutomatically);
  EXPECT_TRUE(f.state().vavCalibrationAvailable);  // the Large box's designation takes calibration

  // The index counts from zero in file order, so 1 selects Large.
  f.cubit->onBoxTypeSelected(1);
  f.cubit->onQuantityChanged(25);
  // saveAs is still unset, which stands for a cancelled save dialog.
  test::runTask(f.cubit->onContinueClicked("Save production file"));
  EXPECT_FALSE(f.state().fileSetup);  // the save dialog was cancelled: nothing happens
  EXPECT_TRUE(f.files->writes.empty());

  f.files->saveAs = "/run/production_file.txt";
  test::runTask(f.cubit->onContinueClicked("Save production file"));
  ASSERT_TRUE(f.state().fileSetup);
  // Refers into the current state, so no handler may run before its last use.
  const ProductionFile& made = f.state().fileSetup->productionFile;
  EXPECT_EQ(made.path(), "/run/production_file.txt");
  ASSERT_EQ(made.entries().size(), 25u);
  // Generated ids count from 1: of 25 entries, the one at index 24 has the id 25.
  EXPECT_EQ(made.entries()[24].id, "25");
  EXPECT_EQ(made.entries()[0].comment, "Large");
  ASSERT_EQ(f.files->writes.size(), 1u);
  EXPECT_EQ(f.files->writes[0].mode, files::FileMode::replaceAtomically);
  // The text on disk has to match the file handed on in the setup, or the run would start from
  // something other than what was saved.
  EXPECT_EQ(f.files->writes[0].text, made.textForm());
}

// One cubit goes through no workflow, missing file, refused file, cancelled picker and valid file.
// Each stage starts from the state the one before left, so their order matters.
TEST(FileSetupCubit, ContinueNeedsAWorkflowAndTheFilesOfTheCheckedOnes) {
  Fixture f(parsed<BoxTypeFile>(kBoxes, true));
  // Set from the start, so that a Continue without a setup cannot be put down to a cancelled save
  // dialog.
  f.files->saveAs = "/run/p.txt";
  // Pre-commissioning was the checked workflow of a fresh box-type file, so none is left.
  f.cubit->onPreCommissioningChecked(false);
  test::runTask(f.cubit->onContinueClicked("t"));
  // Guards the index below: with fewer than two states the unsigned subtraction would wrap around.
  ASSERT_GE(f.emitted.size(), 2u);
  EXPECT_TRUE(f.emitted[f.emitted.size() - 2].showNoWorkflowSelectedMessage);  // one-shot
  EXPECT_FALSE(f.state().showNoWorkflowSelectedMessage);
  EXPECT_FALSE(f.state().fileSetup);

  f.cubit->onAngleCorrectionChecked(true);
  test::runTask(f.cubit->onContinueClicked("t"));
  // The row reports the missing file once Continue is clicked with the workflow checked and no
  // curve chosen.
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::missingFile)));
  EXPECT_FALSE(f.state().fileSetup);

  // Kept in a variable because the check below compares pointers: the state has to carry this very
  // refusal, not an equal one.
  const auto refusal = std::make_shared<manufacturing::AngleCorrectionCurveFileInvalidException>(
      manufacturing::CurveFileProblem{.kind = manufacturing::CurveFileProblem::Kind::notXml, .line = 3});
  f.curves->next = CurveFileResult::error(refusal);
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::invalidFile)));
  // The dialog hears once why the file was refused.
  ASSERT_GE(f.emitted.size(), 2u);
  EXPECT_EQ(f.emitted[f.emitted.size() - 2].angleCorrectionCurveFileRefusal.get(), refusal.get());
  EXPECT_FALSE(f.state().angleCorrectionCurveFileRefusal);
  // A refused file blocks Continue just as a missing one does.
  test::runTask(f.cubit->onContinueClicked("t"));
  EXPECT_FALSE(f.state().fileSetup);

  f.curves->next.reset();  // cancelled picker: the former result stays
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::invalidFile)));
  // The upload flag has to drop on the cancelled path as well, not only after a result.
  EXPECT_FALSE(f.state().uploadingAngleCorrectionCurveFile);

  f.curves->next = CurveFileResult::success(curve());
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_EQ(f.state().fileSetup->angleCorrectionCurveFile, curve());
  // Pre-commissioning was unchecked at the top, so the generated file names angle correction
  // alone.
  EXPECT_EQ(f.state().fileSetup->productionFile.workflows(), std::vector{W::angleCorrection});
}

TEST(FileSetupCubit, LabelConfigurationsSetThePrintingSettings) {
  Fixture f(parsed<ProductionFile>(kProduction, false));
  // The initial check marks come from the WORKFLOWS line of the file.
  EXPECT_TRUE(f.state().printLabelChecked);
  EXPECT_FALSE(f.state().printingSettings);
  f.cubit->onPrinterSelected("Store");  // no settings yet: nothing changes
  EXPECT_FALSE(f.state().printingSettings);

  f.printing->next = manufacturing::UploadedLabelConfiguration::error(
      {manufacturing::labelProblem<manufacturing::InvalidDeviceProfileException>("P")});
  // Counted from here, because the handlers above may have emitted states of their own.
  size_t before = f.emitted.size();
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  ASSERT_EQ(f.emitted.size(), before + 3);  // loading, problems listed once, list cleared
  EXPECT_EQ(f.emitted[before + 1].printLabelConfigurationFileExceptions.size(), 1u);
  EXPECT_TRUE(f.state().printLabelConfigurationFileExceptions.empty());
  EXPECT_EQ(f.state().printLabelConfigurationFileResult,
            (FileRowResult<PrintLabelConfigurationFile>(FileRowFailure::invalidFile)));

  // The first valid configuration creates the printing settings, with Office preselected from the
  // two printers listed.
  f.printing->next = manufacturing::UploadedLabelConfiguration::success(labels("/run/one.hplcf"));
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  ASSERT_TRUE(f.state().printingSettings);
  EXPECT_EQ(f.state().printingSettings->selectedPrinter, "Office");
  EXPECT_EQ(f.state().printingSettings->printerInfos.size(), 2u);
  EXPECT_EQ(f.cubit->labelsPerPage(), 3 * 4);

  // Each value differs from what a fresh setup holds, so the second upload shows which survive.
  // Printer, project and company stay, while labels per device (5) and the next column (2) and row
  // (3) go back to 1.
  f.cubit->onPrinterSelected("Store");
  f.cubit->onProjectNameChanged("Tower");
  f.cubit->onCompanyNameChanged("Halvex");
  f.cubit->onNumberOfLabelsPerDeviceChanged(5);
  f.cubit->onNextPrintableColumnPositionChanged(2);
  f.cubit->onNextPrintableRowPositionChanged(3);
  f.printing->next = manufacturing::UploadedLabelConfiguration::success(labels("/run/two.hplcf"));
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  const PrintingSettings& p = *f.state().printingSettings;
  EXPECT_EQ(p.selectedPrinter, "Store");
  EXPECT_EQ(p.projectName, "Tower");
  EXPECT_EQ(p.companyName, "Halvex");
  EXPECT_EQ(p.numberOfLabelsPerDevice, 1);
  EXPECT_EQ(p.nextPrintableColumnPosition, 1);
  EXPECT_EQ(p.nextPrintableRowPosition, 1);
  // Three uploads make two enumerations: the refused one asked as well, and the third reused the
  // list the second had stored.
  EXPECT_EQ(f.printing->enumerations, 2);  // the first two loads had no printer list yet
}

// The first fixture keeps both workflows and the second drops one. Only the second may touch the
// disk.
TEST(FileSetupCubit, AProductionFileIsWrittenOnlyWhenItsWorkflowsChanged) {
  Fixture f(parsed<ProductionFile>(kProduction, false));
  f.files->files["/run/production.txt"] = kProduction;
  // Label printing is checked in the file, so without this upload Continue would stop before
  // reaching the question of writing.
  f.printing->next = manufacturing::UploadedLabelConfiguration::success(labels("/run/one.hplcf"));
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_TRUE(f.files->writes.empty());

  Fixture g(parsed<ProductionFile>(kProduction, false));
  g.cubit->onPrintLabelChecked(false);
  test::runTask(g.cubit->onContinueClicked("t"));
  // No saveAs is set here, yet a write happens: a production file is rewritten without going
  // through the save dialog.
  ASSERT_EQ(g.files->writes.size(), 1u);
  // Only the first line differs from the source text; header and row are kept as they were.
  EXPECT_EQ(g.files->writes[0].text, "WORKFLOWS:preCommissioning\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAV-24\n");
  EXPECT_EQ(g.files->writes[0].mode, files::FileMode::replaceAtomically);
}

TEST(FileSetupCubit, ARunThatHasBegunKeepsItsWorkflowsAndItsSetup) {
  // The first row has a serial number and the second an empty one, so the run is begun but not
  // finished.
  auto begun = parsed<ProductionFile>(
      "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\tSERIAL_NUMBER\n1\tA\tVAV-24\tSN1\n2\tA\tVAV-24\t\n",
      false);
  PrintingSettings settings;
  settings.selectedPrinter = "Store";
  // The leading false is the automatic-run flag. A fresh box-type file starts with true, so
  // finding false below shows that the given setup was taken over.
  FileSetup setup{false, curve(), labels("/run/one.hplcf"), settings, begun};
  Fixture f(begun, setup);
  EXPECT_FALSE(f.state().workflowsEditable);
  EXPECT_FALSE(f.state().proceedAutomatically);
  // The handler must ignore the click while the workflows are not editable; otherwise devices of
  // one run would get different steps.
  f.cubit->onPrintLabelChecked(false);
  EXPECT_TRUE(f.state().printLabelChecked);
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(curve())));
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_EQ(*f.state().fileSetup, setup);  // files of unchecked workflows are handed on too
}

}  // namespace
}  // namespace halvex::ui
