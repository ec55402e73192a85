#include <filesystem>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

namespace fs = std::filesystem;

// The heat meter's reports, signed in: Create asks the cloud for a commissioning report and saves
// it; opened again, the list holds that one report, whose Download saves it again. Each time the
// PDF either opens or the user is told where it is and what is missing to open it.
class DeviceReportsRoad : public DriveRoad {
protected:
  std::vector<fs::path> savedPdfs() const {
    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::recursive_directory_iterator(program->home()))
      if (entry.is_regular_file() && entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    return pdfs;
  }
  // After a Create or Download: the saved PDF opened, or the message names it; "OK" closes it.
  void expectOpenedOrNamed(const std::string& step) {
    if (!user->waitUntil([this] { return !savedPdfs().empty(); }, 30s)) user->stop("no report is saved");
    const fs::path pdf = savedPdfs().front();
    const bool named = user->waitUntil([this] { return user->findContaining("Nothing installed to open this").has_value(); }, 10s);
    if (!named) {
      EXPECT_NE(program->logText().find(pdf.filename().string()), std::string::npos)
          << "the report neither opened nor was the user told";
      return;
    }
    const Spot where = user->waitForContaining(QString("The file is saved as %1").arg(QString::fromStdString(pdf.string())));
    user->expectUnclipped(where);
    user->snap(step);
    user->click("OK");
    if (!user->waitGone("Nothing installed to open this")) user->stop("the message stays after \"OK\"");
  }
  static int shownWith(const QString& text) {
    int count = 0;
    for (const Spot& spot : visibleSpots())
      if (spot.text == text && spot.isHittable()) ++count;
    return count;
  }
};

TEST_P(DeviceReportsRoad, CreateThenDownload) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  openTab("Home");
  readFromHub(kHeatMeter);
  user->click(user->scrollTo("Reports"));
  const Spot create = user->waitFor("Create", 30s);
  user->expectUnclipped(create);
  user->snap("reports_opened");
  EXPECT_EQ(shownWith("Download"), 0) << "the cloud holds no report yet";
  user->click(create);
  expectOpenedOrNamed("created_not_opened");
  EXPECT_EQ(program->cloud().requests("POST", "/report/v1/reports/commissioning").size(), 1u) << "one Create, one report";
  EXPECT_TRUE(user->waitUntil([] { return shownWith("Download") == 1; }, 20s)) << "the created report is not listed until the view opens again";
  user->snap("created");

  // Opened again: the one report the Create made, beside the Create card.
  user->clickIcon("modalCloseButton");
  user->waitGone("Available reports");
  user->click(user->scrollTo("Reports"));
  const Spot download = user->waitFor("Download", 30s);
  user->expectUnclipped(download);
  EXPECT_EQ(shownWith("Download"), 1) << "one Create makes one report row";
  user->snap("reports_reopened");
  for (const auto& pdf : savedPdfs()) fs::remove(pdf);
  user->click(download);
  expectOpenedOrNamed("downloaded_not_opened");
  user->clickIcon("modalCloseButton");
  user->waitGone("Available reports");
  user->snap("back_in_device_view");

  // The cloud cannot give the list: the view says so instead of "No reports available".
  program->cloud().fail("GET", "/report/v1/reports", fake_cloud::Failure::withStatus(503).always());
  user->click(user->scrollTo("Reports"));
  const Spot down = user->waitFor("Cloud is under maintenance", 30s);
  user->expectUnclipped(down);
  EXPECT_FALSE(user->find("No reports available").has_value());
  user->snap("list_cloud_down");
  program->cloud().clearFailures();
  user->clickIcon("modalCloseButton");
  user->waitGone("Available reports");
}

DRIVE_AT_EVERY_SIZE(DeviceReportsRoad);

}  // namespace
}  // namespace halvex::drive
