#include <algorithm>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class NfcBleRoad : public DriveRoad {
protected:
  // Back from a device view to the hub: the hub stays, the device is not read again by itself
  // although the tag is still on the reader (or the converter held to it).
  bool backToHubStays() {
    user->clickIcon("backButton");
    const bool atHub = user->waitUntil([this] { return user->find("USB").has_value(); }, 10s);
    user->snap(atHub ? "back_at_hub" : "not_at_hub");
    if (!atHub) return false;
    // The trap re-read the device 3 s after the hub showed; a little longer tells.
    const bool reopened = user->waitUntil([this] { return !user->find("USB").has_value(); }, 4500ms);
    user->snap(reopened ? "hub_left_by_itself" : "hub_stays");
    return !reopened;
  }
};

// NFC: the simulated reader's tag read into the device view, an edit written to it, back to the hub.
TEST_P(NfcBleRoad, Nfc) {
  acceptLicenceAgreement();
  user->click("NFC");
  user->snap("nfc_read");
  user->waitFor("Device parameters", 60s);
  user->snap("device_view");
  user->expectCardsLaidOut();
  EXPECT_TRUE(editAndWrite("Set point", "55.5", "55.50 %")) << "the NFC write does not end with the value read back";
  user->clickIcon("modalCloseButton");
  ASSERT_TRUE(backToHubStays()) << "back from the NFC device view reads the tag again and reopens it";
  // Asked again, the tag still on the reader is read again.
  user->click("NFC");
  user->waitFor("Device parameters", 60s);
  user->snap("nfc_read_again");
}

// BLE: the simulated scanner's converters stay listed while they advertise; a converter's device
// read through it, back to the hub; the low-battery converter's dialog back to the list; the
// firmware-update wizard closed, then run to its end, after which the converter needs no update.
TEST_P(NfcBleRoad, Ble) {
  acceptLicenceAgreement();
  user->click("Bluetooth");
  const std::vector<QString> converters{"LYRBN-Demo converter", "LYRW-Demo outdated firmware", "LYRW-Demo low battery"};
  for (const auto& name : converters) user->waitFor(name, 30s);
  user->snap("converters");
  // Converters advertise again and again: the list stays while they do.
  const bool oneWentAway = user->waitUntil(
      [&] {
        return !user->find("Searching for converters...") ||
               std::any_of(converters.begin(), converters.end(), [this](const QString& name) { return !user->find(name); });
      },
      30s);
  user->snap("converters_after_30_s");
  ASSERT_FALSE(oneWentAway) << "a converter left the list while it kept advertising";

  user->click(user->waitFor("LYRBN-Demo converter", 30s));
  user->waitFor("Device parameters", 60s);
  user->snap("device_view");
  user->expectCardsLaidOut();
  ASSERT_TRUE(backToHubStays()) << "back from the BLE device view reads through the converter again";

  // The converter whose battery level is unknown: OK on its dialog returns to the list.
  user->click("Bluetooth");
  user->click(user->waitFor("LYRW-Demo low battery", 30s));
  user->waitFor("Battery level too low", 30s);
  user->snap("battery_too_low");
  user->clickButton("OK");
  EXPECT_TRUE(user->waitGone("Battery level too low", 5s));
  const bool listedAgain = user->waitUntil([this] { return user->find("LYRW-Demo low battery").has_value(); }, 15s);
  user->snap("battery_too_low_ok");
  EXPECT_TRUE(listedAgain) << "OK on the low-battery dialog does not return to the converter list";
  EXPECT_FALSE(user->findContaining("disconnected")) << "OK on the low-battery dialog ends on a converter-disconnected error";

  // The converter whose firmware is old: its update wizard, closed again.
  user->click(user->waitFor("LYRW-Demo outdated firmware", 30s));
  user->waitFor("Firmware update required", 30s);
  user->snap("firmware_update_required");
  user->click("Update");
  // The wizard's first step (its step titles are drawn, not texts of their own).
  user->waitFor("Start update", 30s);
  EXPECT_TRUE(user->findContaining("the firmware is not compatible")) << "the wizard does not open on its introduction";
  user->snap("firmware_update");
  // The wizard's close in the header: with its text in wide windows, an icon in narrow ones.
  if (user->find("Close")) user->click("Close");
  else user->clickIcon("headerOwnButton");
  EXPECT_TRUE(user->waitGone("Start update", 5s)) << "the firmware-update wizard stays after its close";
  user->snap("firmware_update_closed");
  EXPECT_FALSE(user->findContaining("disconnected")) << "closing the firmware-update wizard ends on a converter-disconnected error";

  // Again, and through to its end: the converter takes the delivered firmware.
  user->click(user->waitFor("LYRW-Demo outdated firmware", 30s));
  user->waitFor("Firmware update required", 30s);
  user->click("Update");
  user->click(user->waitFor("Start update", 30s));
  const QString ended = user->waitForAny({"Converter disconnected", "Firmware updated to version 2.3.0"}, 60s);
  user->snap("firmware_update_ended");
  ASSERT_EQ(ended, "Firmware updated to version 2.3.0") << "the firmware update does not reach its end";
  EXPECT_FALSE(user->findContaining("Transferring new firmware"));
  user->clickButton("Finish");
  EXPECT_TRUE(user->waitGone("Finish", 10s)) << "Finish does not close the wizard";
  const bool backOnList = user->waitUntil([this] { return user->find("LYRW-Demo outdated firmware").has_value(); }, 15s);
  user->snap("firmware_update_finished");
  ASSERT_TRUE(backOnList) << "the converter list does not follow the finished update";
  EXPECT_FALSE(user->findContaining("disconnected"));
  // Its firmware is current now: chosen again, it asks for no update. It holds no device in its
  // field, and says so rather than doing nothing.
  // The let-go after the update already said so; its toast goes first, so that the tap's own shows.
  EXPECT_TRUE(user->waitGone("No field device detected", 10s)) << "the toast stays";
  user->click("LYRW-Demo outdated firmware");
  const QString answer = user->waitForAny({"Firmware update required", "No field device detected"}, 10s);
  user->snap("updated_converter_chosen_again");
  ASSERT_EQ(answer, "No field device detected") << "the updated converter asks for an update again, or says nothing";
  user->expectUnclipped(*user->findContaining("Hold the converter up to the NFC interface again."));
  EXPECT_TRUE(user->find("LYRW-Demo outdated firmware").has_value()) << "the converter list is gone after the let-go";
}

DRIVE_AT_EVERY_SIZE(NfcBleRoad);

}  // namespace
}  // namespace halvex::drive
