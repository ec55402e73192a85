#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>

#include "drive/drive_road.h"
#include "support/event_loop.h"
#include "halvex_ui_library/form/autofill_input_field.h"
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
// a template, the site, one picture with a comment typed under it, the installer's name, the
// report created; the fake cloud receives the picture with that comment, and the end says where
// the PDF is.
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

  // A page scrolls only as far as its content needs: its end, scrolled to, is just above the
  // footer, with no blank room below it to scroll through.
  void expectNoBlankScrolling() {
    for (auto* page : user->shown<ui::ContentAndFooter>()) {
      auto* area = page->findChild<QScrollArea*>();
      if (!area || !area->widget() || !area->widget()->layout() || !area->widget()->layout()->itemAt(0)) continue;
      QWidget* content = area->widget()->layout()->itemAt(0)->widget();
      QScrollBar* bar = area->verticalScrollBar();
      if (!content || bar->maximum() == 0) continue;
      const int kept = bar->value();
      bar->setValue(bar->maximum());
      test::drainEvents();
      const int end = content->mapTo(area->viewport(), QPoint(0, content->height())).y();
      EXPECT_GE(end, area->viewport()->height() - 32) << "the page scrolls through " << area->viewport()->height() - end
                                                      << " px of blank below its content";
      bar->setValue(kept);
      test::drainEvents();
    }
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
  editParameter("Site", "Plant room 2");
  user->snap("information");
  user->expectCardsLaidOut(user->topLayer());
  // Back to the templates keeps the edits; back from there asks before they go.
  user->clickIcon("modalBackButton");
  user->waitFor("Commissioning report (English)");
  user->clickIcon("modalBackButton");
  user->expectUnclipped(user->waitForContaining("All unwritten changes will be lost"));
  user->snap("back_asks");
  user->click("No");
  if (!user->waitGone("All unwritten changes will be lost")) user->stop("the question stays after \"No\"");
  user->click(user->waitFor("Commissioning report (English)"));
  user->waitFor("Site");
  user->snap("edits_kept");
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
  user->waitFor("Generate report");
  // Typed and left without the field's check mark: the report holds it all the same.
  user->click(user->scrollTo("Installer"));
  user->type("Erika Muster");
  user->snap("additional_information");
  expectNoBlankScrolling();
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
  EXPECT_EQ(body["data"].value("installer", ""), "Erika Muster") << "the installer's name typed is not in the report";
  EXPECT_EQ(body["data"].value("site", ""), "Plant room 2") << "the site is not in the report";

  EXPECT_EQ(program->logText().find("5EC1C0DE"), std::string::npos) << "the meter's security code is in the log";

  // When nothing opened the report, the user is told why.
  const bool notOpened =
      user->waitUntil([this] { return user->findContaining("Nothing installed to open this").has_value(); }, 5s);
  if (notOpened) {
    user->snap("report_not_opened");
    user->click("OK");
  }
  // The success screen names the folder the PDF really is in.
  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::recursive_directory_iterator(program->home()))
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  ASSERT_EQ(pdfs.size(), 1u) << "one downloaded report in the home folder";
  const Spot savedIn = user->waitFor(QString("The report is saved in %1.").arg(QString::fromStdString(pdfs[0].parent_path().string())));
  user->scrollIntoView(savedIn.widget);
  user->expectUnclipped(savedIn);
  user->snap("report_saved_in");
  user->click("Finish");
  if (!user->waitGone("Workflow completed")) user->stop("the report's dialog stays after \"Finish\"");
  user->snap("back_in_device_view");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(MidReportRoad);

// The MID activation of the heat meter on the bus, signed in: installer and site typed, back asks
// before they go, the terms accepted, the parameters written and checked; Continue without the
// meter's button fails and that error closes without a question; then again with the button
// pressed (the simulator's command, as scripts/run passes the user's key), and the lock indicator
// proves the activation.
class MidActivationRoad : public DriveRoad {
protected:
  static constexpr const char* kUnconfirmed = "Meter activation unsuccessful, settings were not confirmed on the device in time.";
  // From the parameters: the terms accepted and the parameters written, up to the "Confirm" page.
  void acceptTermsAndWrite(const std::string& pass) {
    user->waitFor("MID Activation Terms");
    user->snap("review" + pass);
    const auto boxes = user->shown<ui_library::HalvexCheckbox>();
    if (boxes.empty()) user->stop("the terms have no tick box");
    user->scrollIntoView(boxes.front());
    user->clickWidget(boxes.front());
    user->snap("terms_accepted" + pass);
    user->click("Continue");
    const QString written = user->waitForAny({"Confirm", "Error"}, 60s);
    user->snap("written" + pass);
    if (written != "Confirm") user->stop("the activation's write failed: " + shownTexts());
  }
  // What the dialog says, for a failure's message.
  std::string shownTexts() const {
    std::string texts;
    for (auto* widget : user->topLayer()->findChildren<QWidget*>())
      if (widget->isVisible() && !ownText(widget).isEmpty()) texts += ownText(widget).toStdString() + " | ";
    return texts;
  }
};

TEST_P(MidActivationRoad, ActivatesTheMeter) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  openTab("Home");
  readFromHub(kHeatMeter);
  // The header's top edge as drawn before the activation's dialog.
  const auto headerEdge = [this] { return user->window()->grab().toImage().pixelColor(user->window()->width() / 2, 3); };
  const QColor headerBefore = headerEdge();
  user->click(user->scrollTo("MID activation"));
  user->waitFor("Installer", 20s);
  user->snap("parameters");
  user->expectCardsLaidOut(user->topLayer());
  editParameter("Installer", "Erika Muster");
  editParameter("Site", "Plant room 2");
  user->clickIcon("modalBackButton");
  const Spot question = user->waitForContaining("All unwritten changes will be lost");
  user->snap("back_asks");
  user->expectUnclipped(question);
  user->click("No");
  if (!user->waitGone("All unwritten changes will be lost")) user->stop("the question stays after \"No\"");
  if (!user->findInTopLayer("Installer")) user->stop("\"No\" left the activation");
  user->snap("kept");

  user->click("Continue");
  acceptTermsAndWrite("");
  user->expectCardsLaidOut(user->topLayer());

  // Continue without the button: the meter is not locked, and closing that error asks nothing,
  // since everything was written.
  user->click("Continue");
  const Spot unconfirmed = user->waitFor(kUnconfirmed, 60s);
  user->snap("not_confirmed");
  user->expectUnclipped(unconfirmed);
  user->clickIcon("modalCloseButton");
  if (user->waitUntil([this] { return user->findContaining("All unwritten changes will be lost").has_value(); }, 2s))
    user->stop("closing the error asks about unwritten changes after everything was written");
  if (!user->waitGone(kUnconfirmed)) user->stop("the activation's error stays after its close");
  user->snap("error_closed");

  // Again, and this time the installer holds the button, as scripts/run lets the user do.
  user->click(user->scrollTo("MID activation"));
  user->waitFor("Installer", 20s);
  editParameter("Installer", "Erika Muster");
  editParameter("Site", "Plant room 2");
  user->click("Continue");
  acceptTermsAndWrite("_again");
  program->pressDeviceButtons();
  if (!user->waitUntil([this] { return program->busOutput().find("is activated") != std::string::npos; }, 5s))
    user->stop("the meter did not take the button press: " + program->busOutput());
  user->click("Continue");
  const QString ended = user->waitForAny({"Workflow completed", "Error"}, 60s);
  user->snap("activation_ended");
  ASSERT_EQ(ended, "Workflow completed") << shownTexts();
  user->expectUnclipped(user->waitFor("Generate report"));
  user->click("Finish");
  if (!user->waitGone("Workflow completed")) user->stop("the activation's dialog stays after \"Finish\"");
  user->snap("back_in_device_view");
  EXPECT_EQ(headerEdge(), headerBefore) << "the header is no longer drawn after the activation";
  EXPECT_EQ(headerEdge(), headerBefore) << "the header is no longer drawn after the activation";

  // The report offers the site typed in the activation once its first letters are typed again.
  user->click(user->scrollTo("MID report"));
  user->click(user->waitFor("Commissioning report (English)", 20s));
  user->click(user->scrollTo("Site"));
  user->key(Qt::Key_A, Qt::ControlModifier);
  user->type("plant");
  const auto offered = [this]() -> ui_library::AutofillListItem* {
    for (auto* field : user->shown<ui_library::AutofillInputField>())
      for (auto* row : field->rows())
        if (field->isPanelShown() && row->isVisible() && row->option().text == "Plant room 2") return row;
    return nullptr;
  };
  if (!user->waitUntil([&] { return offered() != nullptr; }, 5s)) user->stop("the site of the activation is not offered");
  user->snap("site_offered");
  user->expectUnclipped(Spot{offered(), offered()->rect(), "Plant room 2"});
  user->clickWidget(offered());
  // The chosen site is the entry: the editor closes on it.
  if (!user->waitUntil([this] { return user->shown<ui_library::AutofillInputField>().empty(); }, 5s))
    user->stop("choosing the offered site leaves the editor open");
  user->expectUnclipped(user->waitFor("Plant room 2"));
  user->snap("site_chosen");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(MidActivationRoad);

// The copy of the actuator's configuration: a parameter picked, then back and Close ask before
// the choice is thrown away; "No" keeps the dialog, "Yes" closes it.
class CopyConfigurationRoad : public DriveRoad {
protected:
  // Opens the copy from the actuator's device view and ticks the set point.
  void tickSetPoint() {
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
  }
  // The write's target picking: the gateway, then the bus device at `address`.
  void pickTarget(const BusDevice& device) {
    user->click(user->waitForContaining("YKN", 30s));
    const QString row = QString(device.address) + " " + device.type;
    user->waitFor(row, 60s);
    user->snap(std::string("target_") + device.address);
    user->click(row);  // found again: the list is built anew with every device the scan finds
  }
};

TEST_P(CopyConfigurationRoad, ClosingAChangedCopyAsksFirst) {
  readToDeviceView(kActuator);
  tickSetPoint();
  user->clickIcon("modalBackButton");
  const Spot backQuestion = user->waitForContaining("All unwritten changes will be lost");
  user->snap("back_asked");
  user->expectUnclipped(backQuestion);
  user->click("No");
  if (!user->waitGone("All unwritten changes will be lost")) user->stop("the question stays after \"No\"");
  if (!user->findInTopLayer("Set point")) user->stop("\"No\" after back closed the copy");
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

// The set point picked and edited: the target picking offers back and close; the source itself is
// refused, "Switch converter" leads to the second actuator, which then holds the edited value (the
// simulator says so) while the source keeps its own.
TEST_P(CopyConfigurationRoad, PastedOntoTheSecondActuator) {
  const auto sourceHeld = program->deviceValue("qv1", "SetPoint");
  ASSERT_TRUE(sourceHeld) << "the simulator does not tell the source's set point";
  readToDeviceView(kActuator);
  tickSetPoint();
  user->click("Continue");
  user->waitFor("Edit configuration");
  editParameter("Set point", kSecondActuator.typed);
  user->waitFor(kSecondActuator.readBack);
  user->snap("edit");
  user->click("Write");
  user->waitForContaining("YKN", 30s);
  user->snap("pick_gateway");
  user->clickIcon("modalBackButton", 5s);
  if (!user->waitFor("Edit configuration").widget) user->stop("back from the target picking does not lead to the edit screen");
  user->snap("back_from_picking");
  user->click("Write");
  pickTarget(kActuator);
  const Spot refused = user->waitFor("Device was already used in this workflow. Please scan another device.", 60s);
  user->snap("source_refused");
  user->expectUnclipped(refused);
  user->click("Switch converter");
  pickTarget(kSecondActuator);
  user->waitFor("Pasted to", 60s);
  const Spot target = user->waitFor(QString("SN:  ") + kSecondActuator.serial);
  user->snap("pasted");
  user->expectUnclipped(target);
  user->click("Finish");
  if (!user->waitGone("Pasted to")) user->stop("the copy stays after \"Finish\"");
  user->snap("finished");
  EXPECT_EQ(program->deviceValue("qv4", "SetPoint"), "4450.0") << "the second actuator does not hold the pasted 44.50 %";
  EXPECT_EQ(program->deviceValue("qv1", "SetPoint"), sourceHeld) << "the source changed";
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
