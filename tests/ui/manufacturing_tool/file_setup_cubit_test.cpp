#include <gtest/gtest.h>

#include "application/manufacturing_tool/production_file_parser.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "ui/manufacturing_tool/file_setup_cubit.h"

namespace halvex::ui {
namespace {

using manufacturing::CurveFileResult;
using manufacturing::LabelInfo;
using W = ManufacturingToolWorkflow;

class AcceptingRows final : public manufacturing::ProductionFileRowChecker {
public:
  QCoro::Task<manufacturing::RowValueCheck> check(std::string, manufacturing::ValueMap) override {
    co_return manufacturing::RowValueCheck{};
  }
};

template <typename F>
F parsed(const std::string& text, bool boxTypes) {
  manufacturing::ProductionFileParser parser(std::make_shared<AcceptingRows>());
  if constexpr (std::is_same_v<F, BoxTypeFile>) {
    return *test::runTask(parser.parseBoxTypeFile("/run/boxes.txt", text)).boxTypeFile;
  } else {
    (void)boxTypes;
    return *test::runTask(parser.parseProductionFile("/run/production.txt", text)).productionFile;
  }
}

class FakeCurves final : public usb::AngleCorrectionServices {
public:
  std::optional<CurveFileResult> next;
  QCoro::Task<std::optional<CurveFileResult>> uploadFile(files::FileServices&) override {
    co_return std::optional<CurveFileResult>(next);
  }
  QCoro::Task<usb::SupportResult> doesDeviceSupportAngleCorrection(usb::BusTarget) override {
    co_return usb::SupportResult::success(false);
  }
  QCoro::Task<usb::CurveWriteResult> write(manufacturing::AngleCorrectionCurve, usb::BusTarget) override {
    co_return usb::CurveWriteResult::success(PropertyToValueMap());
  }
};

class FakePrinting final : public manufacturing::PrintingServices {
public:
  std::optional<manufacturing::UploadedLabelConfiguration> next;
  int enumerations = 0;
  QCoro::Task<std::optional<manufacturing::UploadedLabelConfiguration>> uploadFile(files::FileServices&) override {
    co_return std::optional<manufacturing::UploadedLabelConfiguration>(next);
  }
  std::string getDefaultPrinter() override { return "Office"; }
  std::vector<manufacturing::PrinterInfo> enumeratePrinters() override {
    ++enumerations;
    return {{"Office"}, {"Store"}};
  }
  Result<std::monostate, manufacturing::PrintingError> print(const std::string&, const manufacturing::PrintJobProperties&,
                                                             const LabelInfo&, const manufacturing::DataPointValueProvider&,
                                                             const std::string&) override {
    return Result<std::monostate, manufacturing::PrintingError>::success(std::monostate{});
  }
};

PrintLabelConfigurationFile labels(const std::string& path) {
  auto info = LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="A4"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="70" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="x"/></Content></L>)");
  return PrintLabelConfigurationFile{path, *info.successResponse()};
}

AngleCorrectionCurveFile curve() {
  manufacturing::AngleCorrectionCurve c;
  c.points.resize(22);
  return AngleCorrectionCurveFile{"/run/a.hptltf", c};
}

const std::string kBoxes = "ID\tCOMMENT\tHALVEXSTRING\n1\tSmall\tVAV-24\n2\tLarge\tVAVC24-MOD\n";
const std::string kProduction = "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAV-24\n";

struct Fixture {
  std::shared_ptr<FakeCurves> curves = std::make_shared<FakeCurves>();
  std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
  std::shared_ptr<test::MemoryFileServices> files = std::make_shared<test::MemoryFileServices>();
  std::unique_ptr<FileSetupCubit> cubit;
  std::vector<FileSetupState> emitted;
  Subscription subscription;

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

  f.cubit->onBoxTypeSelected(1);
  f.cubit->onQuantityChanged(25);
  test::runTask(f.cubit->onContinueClicked("Save production file"));
  EXPECT_FALSE(f.state().fileSetup);  // the save dialog was cancelled: nothing happens
  EXPECT_TRUE(f.files->writes.empty());

  f.files->saveAs = "/run/production_file.txt";
  test::runTask(f.cubit->onContinueClicked("Save production file"));
  ASSERT_TRUE(f.state().fileSetup);
  const ProductionFile& made = f.state().fileSetup->productionFile;
  EXPECT_EQ(made.path(), "/run/production_file.txt");
  ASSERT_EQ(made.entries().size(), 25u);
  EXPECT_EQ(made.entries()[24].id, "25");
  EXPECT_EQ(made.entries()[0].comment, "Large");
  ASSERT_EQ(f.files->writes.size(), 1u);
  EXPECT_EQ(f.files->writes[0].mode, files::FileMode::replaceAtomically);
  EXPECT_EQ(f.files->writes[0].text, made.textForm());
}

TEST(FileSetupCubit, ContinueNeedsAWorkflowAndTheFilesOfTheCheckedOnes) {
  Fixture f(parsed<BoxTypeFile>(kBoxes, true));
  f.files->saveAs = "/run/p.txt";
  f.cubit->onPreCommissioningChecked(false);
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_GE(f.emitted.size(), 2u);
  EXPECT_TRUE(f.emitted[f.emitted.size() - 2].showNoWorkflowSelectedMessage);  // one-shot
  EXPECT_FALSE(f.state().showNoWorkflowSelectedMessage);
  EXPECT_FALSE(f.state().fileSetup);

  f.cubit->onAngleCorrectionChecked(true);
  test::runTask(f.cubit->onContinueClicked("t"));
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::missingFile)));
  EXPECT_FALSE(f.state().fileSetup);

  f.curves->next = CurveFileResult::error(std::make_shared<files::FileInvalidException>());
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::invalidFile)));
  test::runTask(f.cubit->onContinueClicked("t"));
  EXPECT_FALSE(f.state().fileSetup);

  f.curves->next.reset();  // cancelled picker: the former result stays
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(FileRowFailure::invalidFile)));
  EXPECT_FALSE(f.state().uploadingAngleCorrectionCurveFile);

  f.curves->next = CurveFileResult::success(curve());
  test::runTask(f.cubit->onAngleCorrectionCurveFileUploaded());
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_EQ(f.state().fileSetup->angleCorrectionCurveFile, curve());
  EXPECT_EQ(f.state().fileSetup->productionFile.workflows(), std::vector{W::angleCorrection});
}

TEST(FileSetupCubit, LabelConfigurationsSetThePrintingSettings) {
  Fixture f(parsed<ProductionFile>(kProduction, false));
  EXPECT_TRUE(f.state().printLabelChecked);
  EXPECT_FALSE(f.state().printingSettings);
  f.cubit->onPrinterSelected("Store");  // no settings yet: nothing changes
  EXPECT_FALSE(f.state().printingSettings);

  f.printing->next = manufacturing::UploadedLabelConfiguration::error(
      {manufacturing::labelProblem<manufacturing::InvalidDeviceProfileException>("P")});
  size_t before = f.emitted.size();
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  ASSERT_EQ(f.emitted.size(), before + 3);  // loading, problems listed once, list cleared
  EXPECT_EQ(f.emitted[before + 1].printLabelConfigurationFileExceptions.size(), 1u);
  EXPECT_TRUE(f.state().printLabelConfigurationFileExceptions.empty());
  EXPECT_EQ(f.state().printLabelConfigurationFileResult,
            (FileRowResult<PrintLabelConfigurationFile>(FileRowFailure::invalidFile)));

  f.printing->next = manufacturing::UploadedLabelConfiguration::success(labels("/run/one.hplcf"));
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  ASSERT_TRUE(f.state().printingSettings);
  EXPECT_EQ(f.state().printingSettings->selectedPrinter, "Office");
  EXPECT_EQ(f.state().printingSettings->printerInfos.size(), 2u);
  EXPECT_EQ(f.cubit->labelsPerPage(), 3 * 4);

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
  EXPECT_EQ(f.printing->enumerations, 2);  // the first two loads had no printer list yet
}

TEST(FileSetupCubit, AProductionFileIsWrittenOnlyWhenItsWorkflowsChanged) {
  Fixture f(parsed<ProductionFile>(kProduction, false));
  f.files->files["/run/production.txt"] = kProduction;
  f.printing->next = manufacturing::UploadedLabelConfiguration::success(labels("/run/one.hplcf"));
  test::runTask(f.cubit->onPrintLabelConfigurationFileUploaded());
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_TRUE(f.files->writes.empty());

  Fixture g(parsed<ProductionFile>(kProduction, false));
  g.cubit->onPrintLabelChecked(false);
  test::runTask(g.cubit->onContinueClicked("t"));
  ASSERT_EQ(g.files->writes.size(), 1u);
  EXPECT_EQ(g.files->writes[0].text, "WORKFLOWS:preCommissioning\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAV-24\n");
}

TEST(FileSetupCubit, ARunThatHasBegunKeepsItsWorkflowsAndItsSetup) {
  auto begun = parsed<ProductionFile>(
      "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\tSERIAL_NUMBER\n1\tA\tVAV-24\tSN1\n2\tA\tVAV-24\t\n",
      false);
  PrintingSettings settings;
  settings.selectedPrinter = "Store";
  FileSetup setup{false, curve(), labels("/run/one.hplcf"), settings, begun};
  Fixture f(begun, setup);
  EXPECT_FALSE(f.state().workflowsEditable);
  EXPECT_FALSE(f.state().proceedAutomatically);
  f.cubit->onPrintLabelChecked(false);
  EXPECT_TRUE(f.state().printLabelChecked);
  EXPECT_EQ(f.state().angleCorrectionCurveFileResult, (FileRowResult<AngleCorrectionCurveFile>(curve())));
  test::runTask(f.cubit->onContinueClicked("t"));
  ASSERT_TRUE(f.state().fileSetup);
  EXPECT_EQ(*f.state().fileSetup, setup);  // files of unchecked workflows are handed on too
}

}  // namespace
}  // namespace halvex::ui
