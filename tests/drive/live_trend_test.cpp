#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "drive/drive_road.h"
#include "halvex_ui_library/chart/halvex_chart.h"

namespace halvex::drive {
namespace {

class LiveTrendRoad : public DriveRoad {
protected:
  // The newest time the shown chart has drawn a value at, or none while it draws nothing.
  std::optional<double> newestDrawn() const {
    for (auto* chart : user->shown<ui_library::HalvexChart>())
      for (const auto& graph : chart->shownGraphs())
        if (!graph.points.empty()) return graph.points.back().x;
    return std::nullopt;
  }
  // Waits until the chart draws a value later than `after`.
  bool drawsBeyond(double after, std::chrono::milliseconds timeout = 15s) {
    return user->waitUntil([&] { return newestDrawn().value_or(-1) > after; }, timeout);
  }
  QStringList exported(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  // The override the actuator holds now, as its "Get_Override" command (0x7A) answers.
  std::optional<int> overrideHeld() const {
    const auto answer = program->deviceAnswer("qv1", 0x7A);
    return answer && !answer->empty() ? std::optional<int>(answer->front()) : std::nullopt;
  }
};

// From the actuator's device view: the live trend draws the device's values, and another data
// set's when the user picks it; the override is written from its card; Share with the
// folder choice cancelled saves nothing and the trend goes on; Share into a folder saves the
// chart's picture and the samples as CSV named by the device, and pauses the trend, which
// Retry starts again; Finish goes back to the device view.
TEST_P(LiveTrendRoad, LiveTrend) {
  readToDeviceView(kActuator);
  user->click(user->scrollTo("Live trend"));
  user->snap("live_trend_opened");
  expectWindowWithinScreen();
  if (!drawsBeyond(0, 30s)) user->stop("the live trend draws no second value");
  user->snap("live_trend_drawing");
  const Spot share = user->waitFor("Share");
  user->expectUnclipped(share);
  user->expectUnclipped(user->waitFor("Finish"));

  // Another data set: a click on its entry, and the chart draws its values.
  EXPECT_EQ(choose("Selected Data Set", "Temperature"), "Temperature");
  const auto drawsTemperature = [this] {
    for (auto* chart : user->shown<ui_library::HalvexChart>())
      for (const auto& graph : chart->shownGraphs())
        if (graph.name == "Internal temperature" && graph.points.size() >= 2) return true;
    return false;
  };
  if (!user->waitUntil(drawsTemperature, 15s)) user->stop("the chart does not draw the temperature data set");
  user->snap("temperature_drawn");

  // The override, in the "Controls" card under the chart: a pick is written to the device, and the
  // row shows it, open to the next pick, once a read finds the device holding it.
  user->expectUnclipped(user->scrollTo("Controls"));
  EXPECT_EQ(overrideHeld(), 0) << "the actuator holds an override before the pick";
  EXPECT_EQ(choose("Manual override", "On"), "On");
  user->snap("override_on");
  EXPECT_TRUE(user->waitUntil([this] { return overrideHeld() == 1; }, 10s)) << "the pick does not reach the actuator";

  // A cancelled folder choice: nothing saved, the trend goes on.
  const QString folder = QString::fromStdString((program->home() / "Documents" / "trend").string());
  ASSERT_TRUE(QDir().mkpath(folder));
  user->answerFileDialog({});
  user->click("Share");
  ASSERT_TRUE(user->waitUntil([this] { return !user->fileDialogTitles().empty(); }, 10s)) << "Share opens no folder choice";
  EXPECT_EQ(user->fileDialogTitles().back(), "Select a directory");
  const double beforeCancel = newestDrawn().value_or(0);
  EXPECT_TRUE(drawsBeyond(beforeCancel)) << "the trend stops after a cancelled Share";
  EXPECT_TRUE(exported(folder).isEmpty()) << exported(folder).join(", ").toStdString();
  user->snap("share_cancelled");

  // Into a folder: the picture and the samples, then the trend pauses.
  user->answerFileDialog(folder);
  user->click("Share");
  ASSERT_TRUE(user->waitUntil([&] { return exported(folder).size() == 2; }, 10s))
      << "Share saved: " << exported(folder).join(", ").toStdString();
  const QRegularExpression name(QString("^%1_.+_\\d{8}_\\d{6}_Live_Trend\\.(csv|png)$").arg(kActuator.serial));
  for (const QString& file : exported(folder)) EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
  const QString csvName = exported(folder).filter(".csv").value(0);
  QFile csv(folder + "/" + csvName);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csvName.toStdString();
  const QByteArray samples = csv.readAll();
  EXPECT_TRUE(samples.startsWith("\xEF\xBB\xBF" "Serial Number")) << samples.left(80).toStdString();
  const auto lines = samples.split('\n');
  ASSERT_GE(lines.size(), 3) << "a header and at least two samples: " << samples.toStdString();
  EXPECT_TRUE(lines[1].startsWith(kActuator.serial)) << lines[1].toStdString();
  QImage picture;
  EXPECT_TRUE(picture.load(folder + "/" + exported(folder).filter(".png").value(0)) && !picture.isNull());

  // The user is told where both files are.
  const Spot savedAs = user->waitForContaining("The trend is saved as");
  user->expectUnclipped(savedAs);
  const QString said = QString(savedAs.text).remove(QChar(0x200B));  // the breaks that let the names wrap
  for (const QString& file : exported(folder))
    EXPECT_TRUE(said.contains(folder + "/" + file)) << said.toStdString();
  user->snap("shared_saved_as");
  user->click("OK");
  user->waitGone(savedAs.text);
  user->waitFor("Scanning paused");
  user->expectUnclipped(user->waitFor("How do you want to restart scanning?"));
  user->snap("shared_and_paused");
  user->click("Retry");
  if (!drawsBeyond(0, 30s)) user->stop("Retry does not start the trend again");
  user->snap("resumed");
  user->click("Finish");
  user->waitFor("Device parameters", 10s);
  user->snap("back_in_device_view");
  // Finish resets the override on the actuator.
  EXPECT_TRUE(user->waitUntil([this] { return overrideHeld() == 0; }, 10s)) << "the override stays on the actuator";
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(LiveTrendRoad);

}  // namespace
}  // namespace halvex::drive
