/*
 * Feeds the demo files from the source tree to the program's own loaders and checks that they are
 * accepted with the right content. A production file goes through the parser, whose row checker
 * uses the device profiles, the delivered UI profiles and a JavaScript executor; the result holds
 * the parsed file, if there is one, and the list of problems. Label and curve files are first put
 * into in-memory file services and loaded from there. The last test leaves the files aside and
 * checks the profiles behind the calibrated designations. A change to a demo file, to a profile or
 * to the product range can therefore fail here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "application/manufacturing_tool/printing/printing_services.h"
#include "application/manufacturing_tool/production_file_parser.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/asset_device_profiles.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"

namespace halvex::manufacturing {
namespace {

// Reads the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, so a wrong name shows up later as a failed parse or load and not here.
std::string demoFile(const std::string& name) {
  std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/demo/manufacturing/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A template because the parser and the label loader return different problem lists; all it needs
// is elements that point to something with translatedMessage(). The texts are fixed to English
// whatever the machine's locale.
template <typename Problems>
std::vector<std::string> messages(const Problems& problems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p->translatedMessage(*t));
  return out;
}

// The files a new user tries the manufacturing tab with must pass the program's own checks with the
// delivered profiles, for the simulated actuator that scripts/run puts at QV1.
TEST(DemoManufacturingFiles, TheProductionFileAndTheLabelsAreAccepted) {
  ProductionFileParser parser(std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                                  UiProfileRepositoryImpl::deliveredOnly(),
                                                                  std::make_shared<JavaScriptExecutor>()));
  auto result = test::runTask(parser.parseProductionFile("production_file.txt", demoFile("production_file.txt")));
  // The text after << is evaluated when the assertion fails and not otherwise, so front() is not
  // called on the empty list of an accepted file.
  ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
  // A parsed file alone is not enough: the parser can return one together with problems, so the
  // list is checked separately.
  EXPECT_TRUE(result.exceptions.empty()) << messages(result.exceptions).front();
  ASSERT_EQ(result.productionFile->entries().size(), 1u);
  const auto& entry = result.productionFile->entries().front();
  EXPECT_EQ(entry.halvexString, "Simulated actuator");
  EXPECT_FALSE(entry.isConfigured());
  EXPECT_EQ(entry.displayParameterChanges.size(), 6u) << "every value column reaches the device";
  // The workflows of the whole file, compared with their order: pre-commissioning comes before
  // label printing.
  EXPECT_EQ(result.productionFile->workflows(),
            (std::vector<ManufacturingToolWorkflow>{ManufacturingToolWorkflow::preCommissioning,
                                                    ManufacturingToolWorkflow::printLabel}));

  // Loading a label file checks it against the profiles and prints nothing, so no printer is
  // given.
  PrintingServicesImpl printing(nullptr, std::make_shared<test::AssetDeviceProfiles>(),
                                UiProfileRepositoryImpl::deliveredOnly());
  test::MemoryFileServices files;
  // The path exists just in the in-memory services; the content is the demo file's.
  files.files["/demo/labels.hplcf"] = demoFile("labels.hplcf");
  auto labels = test::runTask(printing.loadFile(files, "/demo/labels.hplcf"));
  ASSERT_TRUE(labels.isSuccess()) << messages(*labels.errorResponse()).front();
}

// The demo's RS-485 file: both rows (the QV4 actuator that carries a module, the QV1 actuator that
// does not) take their values and their module's BACnet settings from the columns.
TEST(DemoManufacturingFiles, TheRs485ProductionFileGivesEachRowItsModuleSettings) {
  ProductionFileParser parser(std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                                  UiProfileRepositoryImpl::deliveredOnly(),
                                                                  std::make_shared<JavaScriptExecutor>()));
  auto result =
      test::runTask(parser.parseProductionFile("rs485_production_file.txt", demoFile("rs485_production_file.txt")));
  ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
  EXPECT_TRUE(result.exceptions.empty()) << messages(result.exceptions).front();
  // Both rows must survive the check, since the assertions below read the first and the last of
  // them.
  ASSERT_EQ(result.productionFile->entries().size(), 2u);
  const auto& first = result.productionFile->entries().front();
  EXPECT_EQ(first.displayParameterChanges.size(), 6u);
  // The settings are optional, so their presence is asserted before they are read.
  ASSERT_TRUE(first.communicationModuleSettings);
  const auto& module = *first.communicationModuleSettings;
  // The first row's settings are compared one by one, so a column that is misread or mapped to the
  // wrong setting shows by its value.
  EXPECT_EQ(module.moduleMode, CommunicationModuleMode::bACNetMode);
  EXPECT_EQ(module.address, 17);
  EXPECT_EQ(module.baudrate, CommunicationModuleBaudrate::baudrate38400);
  EXPECT_TRUE(module.enableTerminationResistor);
  EXPECT_EQ(module.sourcePoint, CommunicationModuleSourcePoint::sourceDigital);
  EXPECT_EQ(module.instanceNumber, 1017);
  EXPECT_EQ(module.maxMaster, 64);
  ASSERT_TRUE(result.productionFile->entries().back().communicationModuleSettings);
  // 18 against the first row's 17: each row keeps its own settings and does not share those of the
  // row before.
  EXPECT_EQ(result.productionFile->entries().back().communicationModuleSettings->address, 18);
}

// The demo's heat meter file: its row reaches the simulated heat meter's own profile (the
// meter's NFC identification lets the run's data go to the cloud) and writes its valve position.
TEST(DemoManufacturingFiles, TheHeatMeterFileReachesTheHeatMetersProfile) {
  ProductionFileParser parser(std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                                  UiProfileRepositoryImpl::deliveredOnly(),
                                                                  std::make_shared<JavaScriptExecutor>()));
  auto result = test::runTask(
      parser.parseProductionFile("heat_meter_production_file.txt", demoFile("heat_meter_production_file.txt")));
  ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
  EXPECT_TRUE(result.exceptions.empty()) << messages(result.exceptions).front();
  // Rows that reach no usable profile are dropped from the entries, so the count is checked before
  // front() is used.
  ASSERT_EQ(result.productionFile->entries().size(), 1u) << "the row is left out";
  const auto& entry = result.productionFile->entries().front();
  EXPECT_EQ(entry.halvexString, "Simulated heat meter");
  // Goes from the designation in the row to the profile name, so a change in the product range
  // that sends this type elsewhere fails here.
  EXPECT_EQ(ProductRange::standard().profileNameFor(entry.halvexString), "PROFILE_DDV_03_000210");
  EXPECT_EQ(entry.displayParameterChanges.size(), 1u) << "the valve position reaches the device";
}

// One demo file with what its single row must give: the device type it is for, and the workflow it
// takes besides pre-commissioning.
struct DemoRun {
  const char* file;
  const char* designation;  // the simulated device's type (scripts/run)
  ManufacturingToolWorkflow workflow;
};

// The demo runs beside the pre-commissioning one: each row reaches a device of the demo line and
// takes its workflow; the angle-correction demo's curve file is accepted too.
TEST(DemoManufacturingFiles, TheCalibrationAndAngleCorrectionRunsAreAccepted) {
  ProductionFileParser parser(std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                                  UiProfileRepositoryImpl::deliveredOnly(),
                                                                  std::make_shared<JavaScriptExecutor>()));
  using W = ManufacturingToolWorkflow;
  const std::vector<DemoRun> runs{
      {"angle_correction_production_file.txt", "Simulated actuator", W::angleCorrection},
      {"vav_calibration_production_file.txt", "Simulated VAV compact", W::vavCalibration},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.file);
    auto result = test::runTask(parser.parseProductionFile(run.file, demoFile(run.file)));
    ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
    EXPECT_TRUE(result.exceptions.empty()) << messages(result.exceptions).front();
    ASSERT_EQ(result.productionFile->entries().size(), 1u);
    const auto& entry = result.productionFile->entries().front();
    EXPECT_EQ(entry.halvexString, run.designation);
    // A row can be accepted and still change nothing, which would make the demo pointless; the
    // exact number does not matter here.
    EXPECT_FALSE(entry.displayParameterChanges.empty()) << "the row writes nothing";
    const auto& takes = entry.workflows;
    // The row's own list must contain the workflow, at whatever place; the file's list below is
    // compared in full, with pre-commissioning first.
    EXPECT_NE(std::find(takes.begin(), takes.end(), run.workflow), takes.end());
    EXPECT_EQ(result.productionFile->workflows(), (std::vector<W>{W::preCommissioning, run.workflow}));
  }

  test::MemoryFileServices files;
  files.files["/demo/curve.hptltf"] = demoFile("angle_correction_curve.hptltf");
  auto curve = test::runTask(loadAngleCorrectionCurveFile(files, "/demo/curve.hptltf"));
  ASSERT_TRUE(curve.isSuccess());
  const auto& points = curve.successResponse()->curve.points;
  // The curve has to cover the whole range: its first point lies at 0 and its last at 10000.
  EXPECT_EQ(points.front().relPosition, 0);
  EXPECT_EQ(points.back().relPosition, 10000);
}

// Each designation that takes calibration and angle correction must reach a delivered profile
// that can be pre-commissioned; otherwise its rows are silently left out of every file.
TEST(DemoManufacturingFiles, TheCalibratedDesignationsUseDeliveredProfiles) {
  auto deviceProfiles = std::make_shared<test::AssetDeviceProfiles>();
  auto uiProfiles = UiProfileRepositoryImpl::deliveredOnly();
  const ProductRange& range = ProductRange::standard();
  // With an empty list the loop below would check nothing and the test would pass.
  ASSERT_FALSE(range.calibrationAndAngleCorrectionModels.empty());
  for (const std::string& designation : range.calibrationAndAngleCorrectionModels) {
    SCOPED_TRACE(designation);
    const std::string name = range.profileNameFor(designation);
    DeviceProfilePtr device = test::runTask(deviceProfiles->load(name));
    // Ends the test at the first missing profile, because the UI profile below is loaded for this
    // device profile. The check for pre-commissioning lets the loop go on, so one run names all
    // designations that fail it.
    ASSERT_TRUE(device) << name << " is not delivered";
    UiProfile ui = test::runTask(uiProfiles->load(device, name));
    EXPECT_TRUE(ui.configurations().preCommissioningConfiguration) << name << " cannot be pre-commissioned";
  }
}

}  // namespace
}  // namespace halvex::manufacturing
