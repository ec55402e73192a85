#pragma once
#include "drive/drive_road.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/device_view/parameter_list.h"

namespace halvex::drive {

// Roads whose workflow writes the second actuator of the demo line after the first, and then read
// the actuators again to see what they hold.
class SecondActuatorRoad : public DriveRoad {
protected:
  static QString rowOf(const BusDevice& device) { return QString(device.address) + " " + device.type; }

  // The value a parameter row of the cards or the parameter window on top holds.
  QString parameterValue(const QString& title) {
    user->scrollTo(title);
    for (auto* field : user->topLayer()->findChildren<ui::ExpandableInputField*>()) {
      if (!field->isVisible()) continue;
      const auto texts = field->findChildren<ui_library::StyledText*>();
      if (!texts.empty() && texts.front()->text() == title) return field->valueText();
    }
    return {};
  }

  // The row shows `expected` (soon: a screen an edit replaced goes a moment later).
  void expectParameterValue(const QString& title, const QString& expected, const std::string& what = {}) {
    if (!user->waitUntil([&] { return parameterValue(title) == expected; }, 5s))
      ADD_FAILURE() << title.toStdString() << " shows \"" << parameterValue(title).toStdString() << "\", not \""
                    << expected.toStdString() << "\" " << what;
  }

  // On the write flow's gateway page: the gateway, the second actuator in its bus list, the
  // workflow's success screen and "Finish", back in the device view.
  void writeSecondActuatorAndFinish() {
    pickOnTheBus(kSecondActuator);
    finishCompletedWorkflow();
  }

  // On a gateway page: the gateway, then `device` in its bus list.
  void pickOnTheBus(const BusDevice& device) {
    user->click(user->waitForContaining("YKN", 30s));
    user->waitFor(rowOf(device), 60s);
    user->snap("bus_devices");
    user->click(rowOf(device));  // found again: the list is built anew with every device the scan finds
  }

  // The workflow's success screen, and "Finish" leaves it.
  void finishCompletedWorkflow() {
    const Spot done = user->waitFor("Workflow completed", 60s);
    user->snap("completed");
    user->expectUnclipped(done);
    user->click("Finish");
    if (!user->waitGone("Workflow completed")) user->stop("the workflow stays after \"Finish\"");
    user->snap("finished");
  }

  // From a device view: back to the bus devices, the device read anew and its parameter window.
  void readAgain(const BusDevice& device) {
    user->clickIcon("backButton");
    user->waitFor(rowOf(device), 60s);
    user->click(rowOf(device));
    user->waitFor("Device parameters", 60s);
    user->click("Device parameters");
    user->waitFor("Search");
    user->snap(std::string("read_again_") + device.address);
  }
};

}  // namespace halvex::drive
