#include <fstream>
#include <regex>
#include <sstream>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

constexpr const char* kButton = "Angle correction";
// Where the actuator keeps its curve: the 21 relative positions, and the 21 gain and offset pairs.
constexpr unsigned kRelPositions = 0xFB28;
constexpr unsigned kGainsAndOffsets = 0xFC8E;
constexpr unsigned kWrittenPoints = 21;

// The demo's curve file (the manufacturing run's too), and its values as the file gives them.
std::string curveFile() { return std::string(HALVEX_SOURCE_DIR) + "/demo/manufacturing/angle_correction_curve.hptltf"; }
std::vector<long> curveValues(const char* element) {
  std::ifstream in(curveFile());
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  std::vector<long> values;
  const std::regex value("<" + std::string(element) + ">(-?[0-9]+)</");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), value); it != std::sregex_iterator(); ++it)
    values.push_back(std::stol((*it)[1]));
  return values;
}
// A value as the device holds it: a 16-bit word, high byte first.
void appendWord(std::vector<uint8_t>& bytes, long value) {
  const auto word = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<uint8_t>(word >> 8));
  bytes.push_back(static_cast<uint8_t>(word & 0xFF));
}

// The angle correction of the QV1 actuator on the bus from its device view: "Write" waits for a
// curve file; the demo's file loaded, its curve is written; the actuator's memory then holds the
// file's first 21 positions, gains and offsets. A window too small for the dialog gets the warning
// instead and is left as it was.
class AngleCorrectionRoad : public DriveRoad {};

TEST_P(AngleCorrectionRoad, CurveWrittenIntoTheActuator) {
  const std::vector<uint8_t> before = program->deviceMemory("qv1", kRelPositions, 2 * kWrittenPoints);
  readToDeviceView(kActuator);
  user->click(user->scrollTo(kButton));
  if (GetParam().width < 1280 || GetParam().height < 649) {
    user->expectUnclipped(user->waitFor("Screen size too small"));
    user->expectUnclipped(user->waitForContaining("The current screen size is too small."));
    user->snap("screen_too_small");
    user->click("OK");
    if (!user->waitGone("Screen size too small")) user->stop("the warning stays after \"OK\"");
    user->waitFor("Device parameters");
    user->snap("back_in_device_view");
    EXPECT_EQ(program->deviceMemory("qv1", kRelPositions, 2 * kWrittenPoints), before) << "the curve changed";
    return;
  }
  user->expectUnclipped(user->waitFor("Angle correction curve file", 20s));
  user->snap("no_file_yet");
  const Spot write = user->waitFor("Write");
  EXPECT_FALSE(write.widget->isEnabled()) << "\"Write\" without a curve file";
  // A copy of the demo curve whose positions run backwards at point 10 (3810, 1200, 4762) is
  // refused with the point, its line and its value, and "Write" stays off.
  std::ifstream in(curveFile());
  std::stringstream demo;
  demo << in.rdbuf();
  std::string falling = demo.str();
  falling.replace(falling.find("<RelPosition>4286<"), 18, "<RelPosition>1200<");
  const auto fallingFile = program->home() / "Documents" / "falling.hptltf";
  std::ofstream(fallingFile) << falling;
  user->answerFileDialog(QString::fromStdString(fallingFile.string()));
  user->clickIcon("angleCorrectionUpload");
  const Spot refused = user->waitForContaining("RelPosition 1200 of curve point 10 (line 13) is not above the 3810", 10s);
  user->snap("falling_curve_refused");
  user->expectUnclipped(refused);
  EXPECT_FALSE(user->find("Write")->widget->isEnabled()) << "\"Write\" with a refused curve file";
  user->answerFileDialog(QString::fromStdString(curveFile()));
  user->clickIcon("angleCorrectionUpload");
  user->expectUnclipped(user->waitFor("angle_correction_curve.hptltf"));
  user->snap("curve_loaded");
  if (!user->waitUntil([this] { return user->find("Write") && user->find("Write")->widget->isEnabled(); }, 5s))
    user->stop("\"Write\" stays disabled with a curve file");
  user->click("Write");
  const bool done = user->waitUntil([this] { return user->findInTopLayer("Finish").has_value(); }, 60s);
  user->snap("written");
  if (!done) user->stop("the write does not end with \"Finish\"");
  user->click("Finish");
  if (!user->waitGone("Finish")) user->stop("the dialog stays after \"Finish\"");
  user->waitFor("Device parameters");
  user->snap("back_in_device_view");

  const auto positions = curveValues("RelPosition"), gains = curveValues("Gain"), offsets = curveValues("Offset");
  ASSERT_EQ(positions.size(), 22u);
  std::vector<uint8_t> expectedPositions, expectedPairs;
  for (unsigned k = 0; k < kWrittenPoints; ++k) {
    appendWord(expectedPositions, positions[k]);
    appendWord(expectedPairs, gains[k]);
    appendWord(expectedPairs, offsets[k]);
  }
  EXPECT_EQ(program->deviceMemory("qv1", kRelPositions, 2 * kWrittenPoints), expectedPositions);
  EXPECT_EQ(program->deviceMemory("qv1", kGainsAndOffsets, 4 * kWrittenPoints), expectedPairs);
  // The twin on the line kept its memory.
  EXPECT_EQ(program->deviceMemory("qv4", kRelPositions, 2 * kWrittenPoints), before);
}

DRIVE_AT_EVERY_SIZE(AngleCorrectionRoad);

}  // namespace
}  // namespace halvex::drive
