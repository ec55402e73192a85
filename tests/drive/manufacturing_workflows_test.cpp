#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "domain/manufacturing_tool/angle_correction_curve.h"
#include "drive/drive_road.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"

namespace halvex::drive {
namespace {

namespace fs = std::filesystem;

std::string demoText(const std::string& name) {
  std::ifstream in(fs::path(HALVEX_SOURCE_DIR) / "demo/manufacturing" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manufacturing runs of the demo files beside the pre-commissioning one: each walked to its end
// on the simulated line, and what the device holds afterwards read from the simulator.
class ManufacturingWorkflowsRoad : public DriveRoad {
protected:
  // A demo file as a new user finds it, copied into the documents (the run writes serial numbers
  // into its production file).
  QString documentCopy(const std::string& name, const std::string& text) const {
    const fs::path path = program->home() / "Documents" / name;
    std::ofstream(path, std::ios::binary) << text;
    return QString::fromStdString(path.string());
  }
  std::string documentText(const QString& path) const {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void uploadProductionFile(const QString& path) {
    user->answerFileDialog(path);
    const Spot heading = user->waitFor("Production file");
    // The production file's own Browse, below its heading (the box-type zone beside it has one too).
    for (const Spot& spot : visibleSpots())
      if (spot.text == "Browse" && spot.top() == heading.top() && spot.centre().y() > heading.centre().y() &&
          std::abs(spot.centre().x() - heading.centre().x()) < heading.top()->width() / 4) {
        user->click(spot);
        user->waitFor("File setup", 10s);
        return;
      }
    user->stop("no Browse below \"Production file\"");
  }
  // A copy of the demo production file opened in the file setup, which shows `shown`; its path.
  QString setUpDemoFile(const std::string& name, const QString& shown) {
    const QString production = demoManufacturingFile(name);
    uploadProductionFile(production);
    user->expectUnclipped(user->scrollTo(shown));
    user->snap("file_setup");
    return production;
  }
  // The upload button at the end of the file row that shows `rowText`.
  void uploadIntoRow(const QString& rowText, const QString& path) {
    const Spot row = user->scrollTo(rowText);
    auto* upload = row.widget->parentWidget()->findChild<ui_library::SecondaryIconButton*>();
    if (upload == nullptr) user->stop("the row \"" + rowText.toStdString() + "\" has no upload button");
    user->answerFileDialog(path);
    user->clickWidget(upload);
  }
  // From the file setup to the run on the gateway; `box` is the row's comment.
  void startRun(const QString& box) {
    user->click("Continue");
    user->waitGone("File setup", 10s);
    EXPECT_FALSE(user->find("The file you uploaded is invalid.").has_value()) << "the dialog's toast outlives it";
    user->expectUnclipped(user->waitFor(box));
    user->snap("devices");
    user->click("Start workflow");
    user->click(user->waitForContaining("YKN", 30s));
  }
  // The run's end: the production file holds the device's serial number in its row.
  void expectFinished(const QString& production, const std::string& serial) {
    const QString finished = user->waitForAny({"File done", "Success! All devices configured."}, 90s);
    user->snap("run_finished");
    EXPECT_FALSE(finished.isEmpty()) << "the run did not end";
    EXPECT_NE(documentText(production).find(serial), std::string::npos)
        << "the run does not write the serial number into its row";
  }
};

// Angle correction of the demo's actuator with the demo curve file: a refused curve file says
// why, the run writes the curve into the actuator's memory, and the row gets the serial number.
TEST_P(ManufacturingWorkflowsRoad, AngleCorrection) {
  if (!openManufacturingTool()) return;
  const QString production = setUpDemoFile("angle_correction_production_file.txt", "Angle correction curve file");

  // A curve file one point short is refused, and the toast says so.
  std::string shortCurve = demoText("angle_correction_curve.hptltf");
  shortCurve.erase(shortCurve.rfind("  <CurvePoint>"), shortCurve.rfind("</AngleCorrectionCurve>") - shortCurve.rfind("  <CurvePoint>"));
  uploadIntoRow("Select file", documentCopy("short.hptltf", shortCurve));
  user->expectUnclipped(user->waitFor("The file you uploaded is invalid."));
  const Spot why = user->waitForContaining("The file holds 21 curve points; a curve has exactly 22.");
  user->snap("short_curve_refused");
  user->expectUnclipped(why);
  user->expectUnclipped(user->scrollTo("Invalid file - select"));
  // So is one whose positions run backwards at point 10 (3810, 1200, 4762): it names the point,
  // its line and its value.
  std::string falling = demoText("angle_correction_curve.hptltf");
  falling.replace(falling.find("<RelPosition>4286<"), 18, "<RelPosition>1200<");
  uploadIntoRow("Invalid file - select", documentCopy("falling.hptltf", falling));
  const Spot backwards = user->waitForContaining("RelPosition 1200 of curve point 10 (line 13) is not above the 3810", 10s);
  user->snap("falling_curve_refused");
  user->expectUnclipped(backwards);
  EXPECT_FALSE(user->find("falling.hptltf").has_value()) << "the refused file is taken";

  const std::string curveText = demoText("angle_correction_curve.hptltf");
  uploadIntoRow("Invalid file - select", documentCopy("angle_correction_curve.hptltf", curveText));
  user->expectUnclipped(user->waitFor("angle_correction_curve.hptltf", 10s));
  user->snap("curve_chosen");

  startRun("Demo box");
  // Both actuators of the line have the file's device type: the run lists them to choose from.
  const Spot row = user->scrollTo(QString(kSecondActuator.address) + " " + kSecondActuator.type, 60s);
  user->expectUnclipped(row);
  user->snap("devices_listed");
  user->click(row);
  expectFinished(production, kSecondActuator.serial);

  // The actuator holds the file's curve: points 1 to 21 (the 22nd is never written), positions at
  // 0xFB28, gain and offset pairs at 0xFC8E, each a big-endian word.
  const auto curve = manufacturing::AngleCorrectionCurveFactory::fromXml(curveText);
  ASSERT_TRUE(curve);
  std::vector<uint8_t> positions, pairs;
  for (size_t k = 0; k + 1 < curve->points.size(); ++k) {
    const auto& p = curve->points[k];
    for (auto b : manufacturing::curveWord(p.relPosition)) positions.push_back(b);
    for (auto b : manufacturing::curveWord(p.gain)) pairs.push_back(b);
    for (auto b : manufacturing::curveWord(p.offset)) pairs.push_back(b);
  }
  EXPECT_EQ(program->deviceMemory("qv4", 0xFB28, 42), positions);
  EXPECT_EQ(program->deviceMemory("qv4", 0xFC8E, 84), pairs);
  // The other actuator of the line was not chosen and holds no curve.
  EXPECT_EQ(program->deviceMemory("qv1", 0xFB28, 42), std::vector<uint8_t>(42, 0));
}

// VAV calibration of the demo's VAV controller on its rig: pre-commissioning writes the row's
// flows, the calibration measures and writes the differential pressure at nominal flow, and the
// controller holds it.
TEST_P(ManufacturingWorkflowsRoad, VavCalibration) {
  if (!openManufacturingTool()) return;
  const QString production = setUpDemoFile("vav_calibration_production_file.txt", "Active VAV calibration");
  const std::string before = program->busAnswer("values", "the VAV controller at bus code");
  EXPECT_NE(before.find("differential pressure at nominal flow 100.0 Pa"), std::string::npos) << before;

  startRun("Demo VAV box");
  // The only device of the row's type on the line (its type text fits the device's 22 characters) is
  // chosen by itself; the calibration runs.
  user->waitForAny({"Calibration ongoing", "File done", "Success! All devices configured."}, 60s);
  user->snap("calibrating");
  expectFinished(production, "12233-45682-090-016");

  const std::string after = program->busAnswer("values", "the VAV controller at bus code");
  EXPECT_NE(after.find("differential pressure at nominal flow 150.0 Pa"), std::string::npos) << after;
  EXPECT_NE(after.find("nominal flow 800.0 m3/h, reference flow 750.0 m3/h"), std::string::npos) << after;
}

DRIVE_AT_EVERY_SIZE(ManufacturingWorkflowsRoad);

}  // namespace
}  // namespace halvex::drive
