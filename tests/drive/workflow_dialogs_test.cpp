#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <filesystem>

#include "drive/drive_road.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/device_view_screen.h"

namespace halvex::drive {
namespace {

namespace fs = std::filesystem;

// The MID report of the heat meter on the bus (its NFC identity is on the bus too), signed in:
// a template, the installer's name, one picture with a comment typed under it, the report
// created; the fake cloud receives the picture with that comment.
class MidReportRoad : public DriveRoad {
protected:
  // A photo the installer took of the meter.
  QString photo() const {
    const fs::path file = program->home() / "Pictures" / "meter.png";
    fs::create_directories(file.parent_path());
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter(&image).fillRect(100, 60, 120, 120, Qt::white);
    image.save(QString::fromStdString(file.string()));
    return QString::fromStdString(file.string());
  }
};

TEST_P(MidReportRoad, APictureWithItsComment) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  openTab("Home");
  readFromHub(kHeatMeter);
  user->click(user->scrollTo("MID report"));
  const Spot english = user->waitFor("Commissioning report (English)", 20s);
  user->snap("templates");
  user->expectUnclipped(english);
  user->click(english);
  editParameter("Installer", "Erika Muster");
  editParameter("Site", "Plant room 2");
  user->snap("information");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Continue");
  user->waitFor("Select pictures");
  user->snap("select_pictures");
  const QString picked = photo();
  user->answerFileDialog(picked);
  user->clickButton("Pictures");
  // The comment field under the photo (its hint is no text of its own).
  const auto commentField = [this]() -> ui_library::CommentInputField* {
    const auto fields = user->shown<ui_library::CommentInputField>();
    return fields.empty() ? nullptr : fields.front();
  };
  if (!user->waitUntil([&] { return commentField() != nullptr; }, 10s)) user->stop("the picked photo shows no comment field");
  user->scrollIntoView(commentField());
  user->clickWidget(commentField()->textEdit());
  user->type("Meter in the boiler room");
  user->snap("picture_with_comment");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Continue");
  ASSERT_FALSE(user->fileDialogFolders().empty());
  EXPECT_EQ(user->fileDialogFolders().back(), QFileInfo(picked).absolutePath()) << "the photos' dialog opens in the pictures";
  user->click(user->waitFor("Generate report"));
  const QString ended = user->waitForAny({"Workflow completed", "Report could not be created"}, 60s);
  user->snap("report_ended");
  ASSERT_EQ(ended, "Workflow completed") << "the report was not created";

  const auto sent = program->cloud().requests("POST", "/report/v1/reports/MID/.*");
  ASSERT_EQ(sent.size(), 1u) << "one report reaches the cloud";
  const auto body = sent.front().json();
  const auto& pictures = body["data"]["installationImages"];
  ASSERT_EQ(pictures.size(), 1u) << body.dump();
  EXPECT_EQ(pictures[0]["comment"], "Meter in the boiler room");
  EXPECT_FALSE(pictures[0]["image"].get<std::string>().empty());
  EXPECT_NE(body.dump().find("Erika Muster"), std::string::npos) << "the installer's name is in the report";

  user->click("Finish");
  if (!user->waitGone("Workflow completed")) user->stop("the report's dialog stays after \"Finish\"");
  user->snap("back_in_device_view");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(MidReportRoad);

// The copy of the actuator's configuration: a parameter picked, then Close asks before the
// choice is thrown away; "No" keeps the dialog, "Yes" closes it.
class CopyConfigurationRoad : public DriveRoad {};

TEST_P(CopyConfigurationRoad, ClosingAChangedCopyAsksFirst) {
  readToDeviceView(kActuator);
  user->click(user->scrollTo("Copy configuration"));
  user->waitFor("Continue", 20s);
  const auto setPoint = user->findInTopLayer("Set point");
  if (!setPoint) user->stop("the copy offers no \"Set point\"");
  user->snap("copy_opened");
  user->expectCardsLaidOut(user->topLayer());
  // The tick box at the start of the parameter's row.
  ui_library::HalvexCheckbox* tick = nullptr;
  for (QWidget* row = setPoint->widget; row && !tick; row = row->parentWidget())
    for (auto* box : row->findChildren<ui_library::HalvexCheckbox*>()) {
      const QRect boxRect(box->mapTo(row, QPoint(0, 0)), box->size());
      const QRect labelRect(setPoint->widget->mapTo(row, QPoint(0, 0)), setPoint->widget->size());
      if (box->isVisible() && boxRect.top() < labelRect.bottom() && labelRect.top() < boxRect.bottom()) tick = box;
    }
  if (!tick) user->stop("no tick box in the \"Set point\" row");
  user->clickWidget(tick);
  const auto revertEnabled = [this] {
    const auto revert = user->findInTopLayer("Revert");
    return revert && revert->widget->isEnabled();
  };
  if (!user->waitUntil(revertEnabled, 5s)) user->stop("the tick does not count as a change (\"Revert\" stays disabled)");
  user->snap("parameter_picked");
  user->clickIcon("modalCloseButton");
  const Spot question = user->waitForContaining("All unwritten changes will be lost");
  user->snap("asked");
  user->expectUnclipped(question);
  user->click("No");
  if (!user->waitGone("All unwritten changes will be lost")) user->stop("the question stays after \"No\"");
  if (!user->findInTopLayer("Set point")) user->stop("\"No\" closed the copy");
  user->snap("kept");
  user->clickIcon("modalCloseButton");
  user->waitForContaining("All unwritten changes will be lost");
  user->click("Yes");
  if (!user->waitGone("Select configuration")) user->stop("\"Yes\" does not close the copy");
  user->waitFor("Device parameters");
  user->snap("closed");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(CopyConfigurationRoad);

// The actuator's network module screen: a workflow dialog like the others, titled once, with its
// module address on it; Escape, its back arrow and its close each leave it, and the device view is
// live and takes input again after each.
class NetworkModuleRoad : public DriveRoad {
protected:
  ui::DeviceView* deviceView() const {
    const auto views = user->shown<ui::DeviceView>();
    return views.empty() ? nullptr : views.front();
  }
  void open(const std::string& step) {
    user->click(user->scrollTo("Network module"));
    user->waitFor("Module IP address", 20s);
    user->snap(step);
    // Its title and its card's title stand in the dialog's box, none over the page below.
    QWidget* top = user->topLayer();
    const auto modals = top->findChildren<ui::Modal*>();
    if (modals.empty()) user->stop("the network module screen has no dialog frame");
    QWidget* box = modals.front()->layout();
    const QRect inWindow(box->mapTo(box->window(), QPoint(0, 0)), box->size());
    int titles = 0;
    for (const Spot& spot : visibleSpots())
      if (spot.text == "Network module" && (spot.widget == top || top->isAncestorOf(spot.widget))) {
        user->expectUnclipped(spot);
        EXPECT_TRUE(inWindow.contains(spot.centre())) << "a title outside the dialog's box";
        ++titles;
      }
    EXPECT_GE(titles, 1) << "the dialog is titled";
    EXPECT_TRUE(modals.front()->layout()->header()->closeButton()) << "the dialog has its close";
    user->expectCardsLaidOut(top);
  }
  void expectLeft(const std::string& how) {
    if (!user->waitGone("Module IP address")) user->stop(how + " does not close the network module screen");
    auto* view = deviceView();
    if (!view) user->stop("no device view after the network module screen");
    EXPECT_TRUE(user->waitUntil([view] { return !view->isInputLocked() && !view->cubit()->state().isWorkflowRunning; }, 5s))
        << "after " << how << " the device view stays locked and is not read live";
    user->snap("left_by_" + how);
  }
};

TEST_P(NetworkModuleRoad, OpenedAndLeftEveryWay) {
  readToDeviceView(kActuator);
  if (user->size().width < 481) {
    // At mobile width the device's name stands in the mobile header.
    const auto titles = user->shown<ui_library::HeaderTitle>();
    ASSERT_FALSE(titles.empty()) << "the mobile header shows no device title";
  }
  open("opened");
  user->escape();
  expectLeft("escape");
  open("opened_again");
  user->clickIcon("modalBackButton");
  expectLeft("back");
  open("opened_third");
  user->clickIcon("modalCloseButton");
  expectLeft("close");
  user->click(user->scrollTo("Device parameters"));
  user->waitFor("Search");
  user->snap("device_view_takes_input");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(NetworkModuleRoad);

}  // namespace
}  // namespace halvex::drive
