#include <QCheckBox>
#include <QTabBar>

#include "drive/drive_road.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/bus_configuration/qv_addressing_widget.h"

namespace halvex::drive {
namespace {

// The QV configuration window from the bus scan's device list: the addressing tab moves the
// devices of the demo line, the de-addressing tab sends one back to PP; the device list shows
// what the line then holds and each device reads at its new place.
class BusConfigurationRoad : public DriveRoad {
protected:
  // Hub, USB, the simulator's gateway: the device list with the actuator at QV1 in it.
  void toDeviceList() {
    acceptLicenceAgreement();
    user->click("USB");
    user->click(user->waitForContaining("YKN", 30s));
    user->waitFor(row(kActuator), 60s);
    user->snap("bus_devices");
  }

  static QString row(const BusDevice& device, const char* address = nullptr) {
    return QString(address ? address : device.address) + " " + device.type;
  }

  QTabBar* tabs() const {
    for (auto* bar : user->shown<QTabBar>())
      if (bar->objectName() == "qvConfigurationTabs") return bar;
    return nullptr;
  }

  // "QV Configuration" from the device list. A window too small for it says so first; the user
  // then makes it as large as the text asks and tries again.
  void openConfiguration() {
    normalMinimum_ = user->window()->minimumSize();
    user->click("QV Configuration");
    if (!user->waitUntil([this] { return tabs() != nullptr || user->findContaining("The current screen size is too small"); }))
      user->stop("\"QV Configuration\" opens nothing");
    if (!tabs()) {
      user->expectUnclipped(*user->findContaining("The current screen size is too small"));
      user->snap("screen_too_small");
      user->click("OK");
      if (!user->waitGone("Screen size too small")) user->stop("the screen-size warning stays after \"OK\"");
      user->resize({1366, 768});
      user->click("QV Configuration");
      if (!user->waitUntil([this] { return tabs() != nullptr; })) user->stop("the window does not open at 1366 x 768");
    }
    user->snap("qv_configuration");
  }

  void chooseTab(const QString& name) {
    QTabBar* bar = tabs();
    if (!bar) user->stop("the QV configuration window is not open");
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->tabText(i) != name) continue;
      user->click(Spot{bar, bar->tabRect(i), name});
      if (!user->waitUntil([bar, i] { return bar->currentIndex() == i; })) user->stop("the tab \"" + name.toStdString() + "\" does not open");
      user->snap("tab_" + name.toLower().toStdString());
      return;
    }
    user->stop("no tab \"" + name.toStdString() + "\"");
  }

  // Types a serial number's digits into the addressing row of an address, as a user does.
  void typeSerial(const QString& address, const QString& serial) {
    ui::QvAddressingListItem* target = nullptr;
    for (auto* item : user->shown<ui::QvAddressingListItem>())
      if (item->objectName() == QString("qvAddressingRow:%1").arg(address.mid(2).toInt() - 1)) target = item;
    if (!target) user->stop("no addressing row " + address.toStdString());
    if (!user->scrollIntoView(target)) user->stop("the addressing row " + address.toStdString() + " cannot be scrolled to");
    user->clickWidget(target->serialNumberField()->lineEdit());
    user->type(QString(serial).remove('-'));
    if (target->serialNumberField()->text() != serial)
      user->stop("the row " + address.toStdString() + " shows \"" + target->serialNumberField()->text().toStdString() + "\"");
  }

  // The window is gone and the main window's minimum is the one it had before.
  void expectClosed() {
    if (!user->waitUntil([this] { return tabs() == nullptr; })) user->stop("the QV configuration window stays");
    // The window manager takes the least size on a later turn.
    user->waitUntil([this] { return user->window()->minimumSize() == normalMinimum_; }, 5s);
    EXPECT_EQ(user->window()->minimumSize(), normalMinimum_) << "the window keeps the QV configuration's minimum size";
  }

  // Reads the device at an address from the device list and comes back to the list.
  void readAt(const BusDevice& device, const char* address) {
    const Spot entry = user->waitFor(row(device, address), 60s);
    user->expectUnclipped(entry);
    user->expectUnclipped(user->waitFor(device.serial));
    // Found again: the list is built anew whenever the scan finds another device.
    user->click(row(device, address), 60s);
    user->waitFor("Device parameters", 60s);
    user->snap(std::string("device_view_") + address);
    user->expectCardsLaidOut();
    user->clickIcon("backButton");
    user->waitFor(row(device, address), 60s);
  }

  QCheckBox* deAddressingTick(int index) {
    for (auto* row : user->window()->findChildren<QWidget*>(QString("qvDeAddressingRow:%1").arg(index)))
      if (auto* tick = row->findChild<QCheckBox*>(); tick && tick->isVisible()) return tick;
    user->stop("no tick box in the de-addressing row " + std::to_string(index + 1));
  }

  // The bus address the simulator holds the device at ("PP" once de-addressed).
  std::string whereIs(const BusDevice& device) {
    const std::string asked = std::string("where ") + device.serial;
    const std::string answer = program->busAnswer(asked, asked + ": ");
    return answer.empty() ? std::string() : answer.substr(asked.size() + 2);
  }

  // The channel tab's scan interval and scan mode, as its rows show them.
  std::pair<QString, QString> channelSettingsShown() {
    const Spot interval = user->scrollTo("Scan Interval");
    QString seconds;
    for (QWidget* w = interval.widget; w; w = w->parentWidget())
      if (auto* row = qobject_cast<ui_library::ListItem*>(w)) {
        if (row->trailingText()) seconds = row->trailingText()->text();
        break;
      }
    return {seconds, optionsList("Scan Mode")->valueText()};
  }

  int errorLines(const std::string& text) const {
    int lines = 0;
    const std::string log = program->logText();
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++lines;
    return lines;
  }

  QSize normalMinimum_;
};

// Addressing: the actuator from QV1 to QV3 and the heat meter from QV2 to QV5 by their serial
// numbers; the device list then shows them there and both read at their new addresses.
TEST_P(BusConfigurationRoad, Addressing) {
  toDeviceList();
  openConfiguration();
  chooseTab("Addressing");
  user->waitFor("Set Address", 20s);
  typeSerial("QV3", kActuator.serial);
  typeSerial("QV5", kHeatMeter.serial);
  EXPECT_EQ(errorLines("is not a valid serial number"), 0) << "a half-typed serial number is logged as an error";
  user->snap("typed");
  user->clickButton("Set Address");
  if (!user->waitUntil([this] { return user->find("Finish").has_value(); }, 120s))
    user->stop("\"Set Address\" does not finish");
  user->snap("addressed");
  if (program->busOutput().find("terminate") != std::string::npos) user->stop("the bus simulator ended: " + program->busOutput());
  user->click("Finish");
  expectClosed();
  user->snap("closed");
  readAt(kActuator, "QV3");
  readAt(kHeatMeter, "QV5");
  EXPECT_FALSE(user->find(row(kActuator)).has_value()) << "the actuator is still listed at QV1";
}

// De-addressing: of the devices found (all ticked), the actuators are unticked and the others sent
// back to PP. The device list says so, then holds the two actuators, opens neither by itself, and
// both read.
TEST_P(BusConfigurationRoad, DeAddressing) {
  toDeviceList();
  openConfiguration();
  chooseTab("De-Addressing");
  // The device list under the window says the same of its own scan: the window's text counts.
  const auto saysScanning = [this] { return user->findInTopLayer("Searching for devices...").has_value(); };
  if (!user->waitUntil(saysScanning)) user->stop("the de-addressing tab does not say that it scans");
  user->snap("scanning");
  user->waitFor(kSecondActuator.serial, 60s);
  if (!user->waitUntil([&] { return !saysScanning(); }, 60s)) user->stop("the scan of the de-addressing tab does not end");
  user->snap("found");
  for (const BusDevice* device : {&kActuator, &kHeatMeter, &kSecondActuator}) user->expectUnclipped(user->waitFor(device->serial));
  user->expectUnclipped(user->waitFor("Serial Number"));
  user->expectUnclipped(user->waitFor("Device Type"));
  // Every found device starts ticked; the actuators are unticked.
  for (int row : {0, 3}) user->clickWidget(deAddressingTick(row));
  user->snap("only_heat_meter_ticked");
  user->clickButton("De-Address");
  if (!user->waitUntil([this] { return user->findInTopLayer("De-Addressing successful").has_value(); }, 60s))
    user->stop("nothing says how the de-addressing went");
  user->snap("de_addressed");
  user->clickButton("Cancel");
  expectClosed();
  // The line holds the heat meter at PP, the actuators where they were.
  EXPECT_EQ(whereIs(kHeatMeter), "PP");
  EXPECT_EQ(whereIs(kActuator), "QV1");
  EXPECT_EQ(whereIs(kSecondActuator), "QV4");
  // The devices sent to PP leave the list, and once it has looked at the whole line it says which
  // and why.
  const bool told = user->waitUntil([this] { return user->findContaining("no longer listed on the bus").has_value(); }, 60s);
  user->snap("closed");
  ASSERT_TRUE(told) << "the de-addressed devices leave the list without a word";
  const Spot notice = *user->findContaining("no longer listed on the bus");
  user->expectUnclipped(notice);
  EXPECT_TRUE(notice.text.contains(QString(kHeatMeter.serial) + " (" + kHeatMeter.type + ")")) << notice.text.toStdString();
  EXPECT_FALSE(notice.text.contains(kActuator.serial)) << "names a device that kept its address";
  // The whole line has been looked at: the list no longer says it searches.
  EXPECT_TRUE(user->waitUntil([this] { return !user->find("Searching for devices...").has_value(); }, 30s))
      << "every device is listed, and the list still says it searches";
  user->snap("line_scanned");
  // The list shows the actuators and waits for a tap.
  user->waitFor(row(kSecondActuator), 60s);
  EXPECT_FALSE(user->waitUntil([this] { return user->find("Device parameters").has_value(); }, 5s))
      << "the device list opens a device by itself";
  readAt(kActuator, "QV1");
  EXPECT_FALSE(user->waitUntil([this] { return user->find("Device parameters").has_value(); }, 5s))
      << "back in the device list, a device opens by itself";
  readAt(kSecondActuator, "QV4");
}

// The channel tab is the settings' card: "PP only" and an interval typed in the window (left with
// Cancel, no Enter) are what Settings then shows, and the list's scan finds no bus address any
// more; "QV/PP" chosen in Settings is what the window shows next, and the scan finds the line again.
TEST_P(BusConfigurationRoad, ChannelConfiguration) {
  toDeviceList();
  openConfiguration();
  user->expectUnclipped(user->waitFor("Scan Interval"));
  EXPECT_EQ(channelSettingsShown(), (std::pair<QString, QString>{"10 s", "QV/PP"}));
  EXPECT_EQ(choose("Scan Mode", "PP only"), "PP only");
  user->click(user->scrollTo("Scan Interval"));
  user->type("45");
  user->snap("interval_typed");
  user->clickButton("Cancel");
  expectClosed();
  EXPECT_TRUE(user->waitUntil([this] { return !user->find(row(kActuator)).has_value(); }, 60s))
      << "a scan of PP only still lists the actuator at QV1";
  user->snap("pp_only_list");

  openTab("Settings");
  user->expectUnclipped(user->scrollTo("Scan Mode"));
  user->snap("settings_pp_only");
  EXPECT_EQ(findList("Scan Mode") ? findList("Scan Mode")->valueText() : QString(), "PP only");
  EXPECT_TRUE(user->findContaining("45 s").has_value()) << "the interval typed in the window is not stored";
  EXPECT_EQ(choose("Scan Mode", "QV/PP"), "QV/PP");

  openTab("Home");
  user->waitFor(row(kActuator), 60s);
  openConfiguration();
  user->waitFor("Scan Interval");
  EXPECT_EQ(channelSettingsShown(), (std::pair<QString, QString>{"45 s", "QV/PP"}));
  user->snap("window_qv_pp");
  user->clickButton("OK");
  expectClosed();
}

DRIVE_AT_EVERY_SIZE(BusConfigurationRoad);

}  // namespace
}  // namespace halvex::drive
