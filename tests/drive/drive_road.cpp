/*
 * Runs one road at one window size: SetUp starts the program and hands its window to a simulated
 * user, the helpers drive that user through the screens, and TearDown checks for stray windows.
 * The helpers work by visible text and build on each other, so the expected screen must be showing
 * when one is called: the licence agreement comes first, then the tabs or the hub, then a device.
 * A step that cannot go on ends in user->stop. A road with a restart runs its second half as a
 * child process on the same home, and the two halves agree on the result through a line in the
 * child's output.
 */
#include "drive/drive_road.h"

#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/headers/header_navigation_actions.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"
#include "ui/common/exit_app.h"

namespace halvex::drive {

// A parameterised test is named "QuickCommissioning/400x800"; the part before the slash is the
// road. Without a slash find gives npos and the whole name is kept.
std::string DriveRoad::roadName() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return name.substr(0, name.find('/'));
}

void DriveRoad::SetUp() {
  if (!DriveProgram::canStart())
    GTEST_SKIP() << "the program starts once per process: run one road at a time (ctest does)";
  const std::string road = roadName();
  // Compares the end of the name with the suffix. The name must be longer than the suffix, which
  // also keeps the subtraction from going below zero.
  const bool secondHalf = road.size() > std::strlen(kSecondHalfSuffix) &&
                          road.compare(road.size() - std::strlen(kSecondHalfSuffix), std::string::npos, kSecondHalfSuffix) == 0;
  // The two must agree: an ordinary run skips second halves, and a restarted process skips
  // whatever is not one.
  if (secondHalf != DriveProgram::restarted())
    GTEST_SKIP() << (secondHalf ? "the second half of a road: its first half runs it after a restart"
                                : "a restarted process runs only the second half of its road");
  // The program's own end (a declined agreement, the version check's exit) would end the test.
  ui::setExitAppHandler([] { ADD_FAILURE() << "the program asked to end"; });
  // The order matters here: the constructor writes its own default for the NFC reader, so the
  // road's choice has to follow it, and both must be set before start() launches the application.
  program = std::make_unique<DriveProgram>();
  setenv("HALVEX_SIMULATED_NFC_READER", simulatedNfcReader(), 1);
  if (const auto ms = agentAnswerWithinMs()) {
    setenv(sync_agent::kResponseTimeoutVariable, std::to_string(*ms).c_str(), 1);
  } else {
    // A second half inherits its first half's environment, so a time limit set there has to be
    // removed if this road has none.
    unsetenv(sync_agent::kResponseTimeoutVariable);
  }
  program->start(startSize());
  user = std::make_unique<DriveUser>(program->window(), roadName(), GetParam());
}

void DriveRoad::TearDown() {
  // After a skip in SetUp there is no user, yet TearDown still runs.
  if (user) {
    user->snap("end");
    QStringList stray(user->strayWindows().begin(), user->strayWindows().end());
    EXPECT_TRUE(stray.isEmpty()) << "opened as windows of their own: " << stray.join(", ").toStdString();
  }
  if (!DriveProgram::restarted()) return;
  // A second half ends its process here, its verdict first: the program started in this process
  // has no end of its own in a test, and its statics (the database worker) would wait for an
  // event loop that no longer runs. The bus simulator and the agent end with `program`.
  const bool failed = HasFailure() || IsSkipped();
  // The user works on the program's window and goes first. The program is destroyed by hand
  // because _Exit runs no destructors, and the simulator and agent would outlive the process.
  user.reset();
  program.reset();
  // The first half looks for this line in the output. endl flushes it, which _Exit would not do. A
  // skipped second half counts as failed, since its checks did not run.
  std::cout << (failed ? kSecondHalfFailed : kSecondHalfPassed) << std::endl;
  std::_Exit(failed ? 1 : 0);
}

void DriveRoad::closeWindow() {
  // The window may be deleted while it closes; the QPointer then turns null, and both a deleted
  // and a hidden window count as closed.
  QPointer<QWidget> window = program->window();
  user->snap("before_close");
  // What the desktop does for the window's close button.
  window->close();
  if (!user->waitUntil([window] { return !window || !window->isVisible(); }, 30s)) user->stop("the window does not close");
}

void DriveRoad::expectWindowWithinScreen() {
  // Compares sizes alone, without the window's frame or position; expectWindowOnScreen() checks
  // where the window lies.
  QWidget* window = user->window();
  const QRect screen = window->screen()->availableGeometry();
  // The road's window fills its screen; a minimum beyond the screen would grow it past the edge.
  EXPECT_LE(window->width(), screen.width()) << "the dialog widens the window past the screen";
  EXPECT_LE(window->height(), screen.height()) << "the dialog makes the window higher than the screen";
}

void DriveRoad::expectWindowOnScreen() {
  QWidget* window = user->window();
  const QRect screen = window->screen()->availableGeometry();
  // The frame geometry includes the title bar and borders, so a window whose content fits but
  // whose title bar lies above the screen fails.
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(screen.contains(frame)) << "the window (" << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                      << frame.height() << ") is off the screen (" << screen.width() << " x "
                                      << screen.height() << ")";
}

void DriveRoad::restartIntoSecondHalf() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Builds the full name of the sister test at the same size, suite.road plus suffix/size, so
  // exactly that one test runs in the child. A second half must therefore carry its first half's
  // name with the suffix added.
  const std::string filter = std::string(test->test_suite_name()) + "." + roadName() + kSecondHalfSuffix + "/" + GetParam().name();
  std::string output;
  const int code = program->runRestarted(filter, output);
  std::cout << "--- the road after the restart (" << filter << ") ---\n" << output << "--- end of the restarted road ---\n";
  ASSERT_EQ(code, 0) << "the road after the restart failed";
  // Exit code 0 is not proof enough: a filter that matches no test also ends with 0. The line
  // printed in TearDown shows that the second half ran to its end.
  ASSERT_NE(output.find(kSecondHalfPassed), std::string::npos) << "the road after the restart did not run";
}

void DriveRoad::acceptLicenceAgreement() {
  // A dialog titled so on wide windows, a page of its own on narrow ones.
  const Spot accept = user->waitFor("Accept");
  user->expectUnclipped(accept);
  user->expectUnclipped(user->waitFor("Decline"));
  user->snap("licence_agreement");
  user->click(accept);
  if (!user->waitGone("Accept")) user->stop("the licence agreement stays after \"Accept\"");
  // The home tab: the connect hub with its USB button.
  user->waitFor("USB");
  user->snap("home_tab");
}

QString DriveRoad::demoManufacturingFile(const std::string& name) const {
  // The road gets a copy in its own Documents folder, so the demo file in the source tree stays
  // unchanged. A copy that is already there is kept, along with what the road has changed in it.
  const std::filesystem::path copy = program->home() / "Documents" / name;
  if (!std::filesystem::exists(copy))
    std::filesystem::copy_file(std::filesystem::path(HALVEX_SOURCE_DIR) / "demo/manufacturing" / name, copy);
  return QString::fromStdString(copy.string());
}

bool DriveRoad::openManufacturingTool() {
  acceptLicenceAgreement();
  openTab("Manufacturing tool");
  // At this size the tool shows a message instead of its content. That is checked here, and false
  // tells the road to end without looking for the tool's controls.
  if (GetParam().name() == "400x800") {
    user->expectUnclipped(user->waitForContaining("The current screen size is too small"));
    return false;
  }
  user->expectUnclipped(user->waitFor("Production file"));
  return true;
}

void DriveRoad::openTab(const QString& name) {
  // The header's entries above 480 px, the bottom bar's below: whichever the window shows.
  for (const Spot& spot : visibleSpots()) {
    // The entry must belong to the navigation, since the same words can stand elsewhere on the
    // page as a title or button.
    const bool tab = qobject_cast<ui_library::HeaderNavigationEntry*>(spot.widget) != nullptr ||
                     qobject_cast<ui_library::MobileNavigationBar*>(spot.widget) != nullptr;
    if (tab && spot.text == name) {
      // Returns right after the click, because opening a tab can replace the widgets that the
      // remaining spots point to.
      user->click(spot);
      user->snap("tab_" + name.toLower().toStdString());
      return;
    }
  }
  user->stop("no tab \"" + name.toStdString() + "\" in the navigation");
}

// Needs a screen that shows "Log in / Sign up", such as the Settings tab. Success is judged by the
// password field going away within 30 seconds.
void DriveRoad::signIn(const QString& email) {
  user->click("Log in / Sign up");
  user->fillIn("Username", email);
  user->fillIn("Password", DriveProgram::kUserPassword);
  user->snap("sign_in_form");
  user->clickButton("Log in");  // the page's title says "Log in" too
  if (!user->waitGone("Password", 30s)) user->stop("still on the sign-in form after \"Log in\"");
  user->snap("signed_in");
}

void DriveRoad::readToDeviceView(const BusDevice& device) {
  acceptLicenceAgreement();
  readFromHub(device);
}

// Starts on the home tab and goes through the gateway and the bus scan to the device. The row is
// found by address and type together, so another device of the same type is not opened by mistake.
void DriveRoad::readFromHub(const BusDevice& device) {
  user->click("USB");
  user->snap("gateway_discovery");
  user->click(user->waitForContaining("YKN", 30s));
  user->snap("bus_scan");
  const Spot row = user->waitFor(QString(device.address) + " " + device.type, 60s);
  user->expectUnclipped(row);
  user->expectUnclipped(user->waitFor(device.serial));
  user->snap("bus_devices");
  // Found again: the list is built anew whenever the scan finds another device.
  user->click(QString(device.address) + " " + device.type);
  // This text marks the end of the read; the steps after it may rely on the device view being
  // there.
  user->waitFor("Device parameters", 60s);
  user->snap("device_view");
  user->expectCardsLaidOut();
}

// Return confirms the typed value in the program. Nothing goes to the device until the road writes
// it.
void DriveRoad::editParameter(const QString& parameter, const QString& typed) {
  user->click(user->scrollTo(parameter));
  user->type(typed);
  user->key(Qt::Key_Return);
  user->snap("edited");
}

// Picks an entry and returns the value the list shows afterwards, so the caller can check that the
// choice took hold. titleAfter is for a choice that changes the list's own title; left empty, the
// old title is used.
QString DriveRoad::choose(const QString& title, const QString& entry, QString titleAfter) {
  user->click(user->scrollTo(title));
  // The view may be rebuilt during the wait. The pointer then turns null and the wait fails
  // cleanly instead of reading a deleted list.
  QPointer<ui_library::OptionsList> list = optionsList(title);
  if (!user->waitUntil([list] { return list && list->isOpen() && !list->entries().empty(); }, 5s))
    user->stop("the list \"" + title.toStdString() + "\" does not open");
  user->snap("opened_" + title.toStdString());
  for (auto* option : list->entries()) {
    if (option->item().text != entry) continue;
    if (!user->scrollIntoView(option)) user->stop("the wheel does not reach \"" + entry.toStdString() + "\"");
    user->expectUnclipped(Spot{option, option->rect(), entry});
    user->clickWidget(option);
    user->snap("chose_" + entry.toStdString());
    if (titleAfter.isEmpty()) titleAfter = title;
    // The list is looked up anew by its title, because a choice may replace the widget that was
    // clicked.
    if (!user->waitUntil([&] { return findList(titleAfter) != nullptr; }, 5s)) user->stop("the list \"" + titleAfter.toStdString() + "\" is gone");
    return findList(titleAfter)->valueText();
  }
  // Reached when no entry has the text. There is no value to return, so this relies on stop() not
  // returning, as optionsList() does.
  user->stop("the list \"" + title.toStdString() + "\" has no entry \"" + entry.toStdString() + "\"");
}

ui_library::OptionsList* DriveRoad::findList(const QString& title) {
  for (auto* list : user->shown<ui_library::OptionsList>()) {
    // A row can lack a title, hence the null check. No match gives nullptr, which choose() uses to
    // keep waiting, while optionsList() ends the road.
    if (list->row()->titleText() != nullptr && list->row()->titleText()->text() == title) return list;
  }
  return nullptr;
}

ui_library::OptionsList* DriveRoad::optionsList(const QString& title) {
  if (auto* list = findList(title)) return list;
  user->stop("no list \"" + title.toStdString() + "\"");
}

bool DriveRoad::editAndWrite(const QString& parameter, const QString& typed, const QString& readBack) {
  user->click("Device parameters");
  user->snap("parameters");
  editParameter(parameter, typed);
  user->click("Write");
  user->snap("writing");
  // Waits for the write to show itself, because the "Device parameters" title sought next could
  // still be the window from before the write. The result is not used: a write too quick to be
  // seen is no failure.
  user->waitUntil([this] { return user->findInTopLayer("Writing") || user->findInTopLayer("Success"); }, 5s);
  const bool ended = user->waitUntil(
      [this] { return user->findInTopLayer("Device parameters") || user->findInTopLayer("Error"); }, 60s);
  // An error and a write that does not end within 60 seconds both give false, with a picture of
  // the state, so the caller decides what that means.
  if (!ended || user->findInTopLayer("Error")) {
    user->snap("write_ended");
    return false;
  }
  user->snap("read_back");
  // The value is compared as the window formats it: for a typed "45" the caller passes "45.00 %".
  // False here means the write ended but that text did not appear within ten seconds.
  return user->waitUntil([&] { return user->findInTopLayer(readBack).has_value(); }, 10s);
}

}  // namespace halvex::drive
