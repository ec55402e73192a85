#include <QFile>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class ManufacturingRs485Road : public DriveRoad {
protected:
  QString productionFile() const { return demoManufacturingFile("rs485_production_file.txt"); }
  static QString rowOf(const BusDevice& device) { return QString(device.address) + " " + device.type; }
  void pick(const BusDevice& device) {
    user->click(user->waitForContaining("YKN", 30s));
    const Spot row = user->scrollTo(rowOf(device), 60s);
    user->expectUnclipped(row);
    user->snap(std::string("devices_listed_") + device.address);
    user->click(row);
  }
};

// The manufacturing tab with the demo's RS-485 production file: its first row pre-commissions the
// actuator that carries a module (its values, then the module's BACnet settings), the second the
// actuator without one, which the run refuses before it writes anything; closed there, the row
// says why.
TEST_P(ManufacturingRs485Road, ManufacturingRs485) {
  // What the actuator without a module holds of the data points the file's columns write, before the run.
  const std::vector<std::string> columns{"SetPoint",    "AirflowMax", "TorqueLevel",
                                         "ControlMode", "DeviceName", "InstallationLocation"};
  std::map<std::string, std::optional<std::string>> before;
  for (const auto& column : columns) {
    before[column] = program->deviceValue("qv1", column);
    ASSERT_TRUE(before[column]) << "the simulator does not tell QV1's " << column;
  }
  if (!openManufacturingTool()) return;
  user->answerFileDialog(productionFile());
  // The upload zones each have a "Browse": the production file's is the one nearest its heading.
  const QPoint heading = user->waitFor("Production file").centre();
  std::optional<Spot> browse;
  const auto distance = [&](const Spot& spot) { return (spot.centre() - heading).manhattanLength(); };
  for (const Spot& spot : visibleSpots())
    if (spot.text == "Browse" && (!browse || distance(spot) < distance(*browse))) browse = spot;
  if (!browse) user->stop("no \"Browse\" for the production file");
  user->click(*browse);
  user->waitFor("File setup", 10s);
  user->snap("file_setup");
  user->click("Continue");
  user->waitGone("File setup", 10s);
  user->expectUnclipped(user->waitFor("QV4, with module"));
  user->snap("devices");
  user->click("Start workflow");
  pick(kSecondActuator);

  // The first row: written, its serial number into the file, and the module's settings.
  ASSERT_TRUE(user->waitUntil([this] {
    QFile file(productionFile());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(kSecondActuator.serial);
  }, 90s)) << "the first row was not finished";
  user->snap("first_row_done");
  const std::string module = program->communicationModules();
  EXPECT_NE(module.find(": mode BACnet MS/TP, address 17, baud rate 38400, format 8N1, termination on, source point bus, "
                        "max master 64, instance 1017"),
            std::string::npos)
      << module;
  EXPECT_EQ(program->deviceValue("qv4", "SetPoint"), "5500.0") << "the first row's set point";

  // The second row, on the actuator without a module: refused before anything is written.
  pick(kActuator);
  const Spot refused = user->waitFor("The device has no RS-485 communication module.", 60s);
  user->snap("no_module");
  user->expectUnclipped(refused);
  user->clickIcon("modalCloseButton");
  // The row is marked failed, and below the rows it says why and that nothing was written.
  const QString why = "ID 2: Failed: The device has no RS-485 communication module. Nothing was written to the device.";
  user->scrollIntoView(user->waitFor(why, 20s).widget);
  const Spot failed = user->waitFor(why);
  user->snap("row_failed");
  user->expectUnclipped(failed);
  // And so it is: the actuator holds what it held before.
  for (const auto& column : columns) EXPECT_EQ(program->deviceValue("qv1", column), before[column]) << column;
}

DRIVE_AT_EVERY_SIZE(ManufacturingRs485Road);

}  // namespace
}  // namespace halvex::drive
