#include <QDate>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <optional>

#include "drive/drive_road.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "support/pdf_words.h"

namespace halvex::drive {
namespace {

namespace fs = std::filesystem;

class ManufacturingRoad : public DriveRoad {
protected:
  // The demo's files as a new user finds them; the run writes its serial numbers into the
  // production file, so it works on a copy.
  // A production file of the demo's device type beside the demo's, with the given data rows.
  QString productionFileWith(const std::string& name, const std::string& rows) const {
    const fs::path path = program->home() / "Documents" / name;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << path;
    file.write(("WORKFLOWS:preCommissioning,printLabel\n"
                "ID\tCOMMENT\tCOMMENT1\tHALVEXSTRING\tSetPoint\tAirflowMax\tTorque\tControlMode\tDeviceName\tLocation\t"
                "SERIAL_NUMBER\n" +
                rows)
                   .c_str());
    return QString::fromStdString(path.string());
  }
  // Uploads a production file that is refused and looks at the toast that says why.
  void expectRefused(const QString& file, const QString& why, const std::string& step) {
    user->answerFileDialog(file);
    user->click(below("Production file", "Browse"));
    user->expectUnclipped(user->waitFor("The file you uploaded is invalid."));
    const Spot reason = user->waitFor(why);
    user->snap(step);
    user->expectUnclipped(reason);
    EXPECT_FALSE(user->find("File setup").has_value()) << "a refused file opens no file setup";
  }
  QString productionFile() const { return demoManufacturingFile("production_file.txt"); }
  static QString labelFile() { return QString(HALVEX_SOURCE_DIR) + "/demo/manufacturing/labels.hplcf"; }
  QStringList labelPdfs() const {
    return QDir(QString::fromStdString((program->home() / "labels").string())).entryList({"*.pdf"}, QDir::Files);
  }
  // The spot of a text that lies below another one (the upload zones repeat their texts).
  Spot below(const QString& heading, const QString& text) {
    const Spot top = user->waitFor(heading);
    const QPoint under = top.centre();
    for (const Spot& spot : visibleSpots())
      if (spot.text == text && spot.top() == top.top() && spot.centre().y() > under.y() &&
          std::abs(spot.centre().x() - under.x()) < top.top()->width() / 4)
        return spot;
    user->stop("no \"" + text.toStdString() + "\" below \"" + heading.toStdString() + "\"");
  }
};

// The manufacturing tab with the demo production file and label configuration: the file set up
// for pre-commissioning and label printing on the printer "PDF", the run for the bus simulator's
// actuator, and the printed label holding what the device view shows for that device.
TEST_P(ManufacturingRoad, Manufacturing) {
  if (!openManufacturingTool()) return;
  user->expectCardsLaidOut();
  // Two devices cannot carry one serial number; a value that is wrong names its row.
  expectRefused(productionFileWith("two_with_one_serial.txt",
                                   "1\tDemo box\tFloor 1\tSimulated actuator\t40\t1200\tMEDIUM\tBUS\tDemo VAV 1\tRoom 101\t0042-0007\n"
                                   "2\tDemo box\tFloor 1\tSimulated actuator\t40\t1200\tMEDIUM\tBUS\tDemo VAV 2\tRoom 102\t0042-0007\n"),
                "Serial number 0042-0007 (ID 1, 2) is given to more than one device.", "duplicate_serial_refused");
  expectRefused(productionFileWith("set_point_not_a_number.txt",
                                   "1\tDemo box\tFloor 1\tSimulated actuator\t40\t1200\tMEDIUM\tBUS\tDemo VAV 1\tRoom 101\t\n"
                                   "2\tDemo box\tFloor 1\tSimulated actuator\tforty\t1200\tMEDIUM\tBUS\tDemo VAV 2\tRoom 102\t\n"),
                "SetPoint (ID 2) is not a number.", "value_error_names_its_row");
  user->answerFileDialog(productionFile());
  user->click(below("Production file", "Browse"));
  user->waitFor("File setup", 10s);
  user->snap("file_setup");
  EXPECT_EQ(user->fileDialogFolders().back().toStdString(), (program->home() / "Documents").string())
      << "the production file's dialog opens in the documents, not in the program's working folder";
  user->expectCardsLaidOut(user->topLayer());
  // The label configuration row's upload button, at the end of the row that says "Select file".
  const Spot select = user->scrollTo("Select file");
  auto* upload = select.widget->parentWidget()->findChild<ui_library::SecondaryIconButton*>();
  if (upload == nullptr) user->stop("the label configuration row has no upload button");
  user->answerFileDialog(labelFile());
  user->clickWidget(upload);
  user->waitFor("labels.hplcf", 10s);
  user->snap("labels_chosen");
  user->expectUnclipped(user->scrollTo("PDF"));
  user->click("Continue");
  user->waitGone("File setup", 10s);
  user->snap("devices");
  user->expectUnclipped(user->waitFor("Demo box"));
  user->click("Start workflow");
  user->snap("runner");
  user->click(user->waitForContaining("YKN", 30s));
  user->snap("gateway_chosen");
  // The demo line holds two actuators of the file's device type: the run cannot pick one by
  // itself and lists both below the device card. (While only the first is found, it is about
  // to be chosen by itself, and a tap on it waits for that.)
  // Once listed, the devices come into view by themselves, below the device card.
  const Spot first = user->waitFor(QString(kActuator.address) + " " + kActuator.type, 60s);
  EXPECT_TRUE(user->waitUntil([&] { return first.isHittable(); }, 5s)) << "the listed devices stay below the fold";
  user->snap("devices_in_view");
  user->expectUnclipped(user->scrollTo(QString(kSecondActuator.address) + " " + kSecondActuator.type, 60s));
  const Spot row = user->scrollTo(QString(kActuator.address) + " " + kActuator.type);
  user->expectUnclipped(row);
  user->snap("devices_listed");
  user->click(row);
  for (int i = 0; i < 12 && labelPdfs().isEmpty(); ++i) {
    user->waitUntil([this] { return !labelPdfs().isEmpty(); }, 5s);
    user->snap("run");
  }
  ASSERT_FALSE(labelPdfs().isEmpty()) << "no label printed";
  // Kept with the pictures, as printed.
  const fs::path pdf = program->home() / "labels" / labelPdfs().front().toStdString();
  fs::copy_file(pdf, user->pictures() / "label.pdf", fs::copy_options::overwrite_existing);
  // The label's lines as printed, one per line of the configuration.
  const std::vector<std::string> label = test::pdfLinesOf(test::pdfWordsOf(pdf.string()));
  ASSERT_EQ(label.size(), 4u) << ::testing::PrintToString(label);

  // The run ends with the device done and its serial number written into the production file.
  const QString finished = user->waitForAny({"File done", "Success! All devices configured."}, 20s);
  user->snap("run_finished");
  EXPECT_FALSE(finished.isEmpty());
  QFile written(productionFile());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains(kActuator.serial)) << "the run does not write the serial number back";
  // The run's read is published as every read is. The actuator has no proof of physical presence:
  // its data stays home, and the program says so once, for that read (the pre-commissioning write
  // publishes nothing of its own). The heat meter's run goes up (HeatMetersRunReachesTheCloud).
  const auto skipped = [this] {
    const std::string text = "Skipping upload of main device samples";
    const std::string logged = program->logText();
    int n = 0;
    for (auto at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(user->waitUntil([&] { return skipped() > 0; }, 10s)) << "the run's read was not published";
  EXPECT_EQ(skipped(), 1);
  EXPECT_TRUE(program->cloud().deviceData().empty()) << program->cloud().deviceData().front().dump();
  EXPECT_TRUE(program->cloud().deviceNetworks().empty());

  // What the device view shows for the same device.
  openTab("Home");
  readFromHub(kActuator);
  user->click("Device parameters");
  const Spot firmware = user->scrollTo("Firmware version");
  QString firmwareShown;
  for (const Spot& spot : visibleSpots())
    if (spot.top() == firmware.top() && spot.widget != firmware.widget && std::abs(spot.centre().y() - firmware.centre().y()) < 8)
      firmwareShown = spot.text;
  user->snap("device_parameters");
  EXPECT_EQ(label[0], "SN " + std::string(kActuator.serial));
  EXPECT_EQ(label[1], "Set point 40.00 %");
  EXPECT_TRUE(user->find("40.00 %").has_value()) << "the device view does not show the set point the run wrote";
  EXPECT_EQ(label[2], firmwareShown.toStdString() + " 1/1");
  EXPECT_EQ(label[3], QDate::currentDate().toString("yyyy-MM-dd").toStdString());
}

// The demo's heat meter file: the run pre-commissions the simulated heat meter at QV2, which carries
// its NFC identification, and so its data reaches the fake cloud under its serial number; the meter
// holds the row's valve position.
TEST_P(ManufacturingRoad, HeatMetersRunReachesTheCloud) {
  if (!openManufacturingTool()) return;
  const QString production = demoManufacturingFile("heat_meter_production_file.txt");
  user->answerFileDialog(production);
  user->click(below("Production file", "Browse"));
  user->waitFor("File setup", 10s);
  user->snap("file_setup");
  user->click("Continue");
  user->waitGone("File setup", 10s);
  user->expectUnclipped(user->waitFor("Demo heating"));
  user->snap("devices");
  user->click("Start workflow");
  user->click(user->waitForContaining("YKN", 30s));
  const QString finished = user->waitForAny({"File done", "Success! All devices configured."}, 90s);
  user->snap("run_finished");
  ASSERT_FALSE(finished.isEmpty()) << "the run did not end";
  QFile written(production);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains(kHeatMeter.serial)) << "the run does not write the serial number back";
  EXPECT_EQ(program->deviceValue("qv2", "ValvePosition"), "3500.0") << "the meter does not hold the row's valve position";

  const auto record = [this]() -> std::optional<nlohmann::json> {
    for (const auto& body : program->cloud().deviceData())
      if (body.dump().find(kHeatMeter.serial) != std::string::npos) return body;
    return std::nullopt;
  };
  ASSERT_TRUE(user->waitUntil([&] { return record().has_value(); }, 30s))
      << "the heat meter's data did not reach the fake cloud"
      << (program->logText().find("Skipping upload of main device samples") != std::string::npos ? " (it was skipped)" : "");
  EXPECT_EQ(program->logText().find("Skipping upload of main device samples"), std::string::npos);
}

DRIVE_AT_EVERY_SIZE(ManufacturingRoad);

}  // namespace
}  // namespace halvex::drive
