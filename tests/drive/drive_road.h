#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive/drive_program.h"
#include "drive/drive_user.h"

namespace halvex::ui_library {
class OptionsList;
}

namespace halvex::drive {

// A bus device of the demo line as scripts/run puts it there.
struct BusDevice {
  const char* address;    // "QV1"
  const char* type;       // the name the bus scan lists
  const char* serial;
  const char* parameter;  // the parameter the road edits
  const char* typed;      // what the user types into it
  const char* readBack;   // what the device view then shows
};

inline constexpr BusDevice kActuator{"QV1", "Simulated actuator", "12233-45678-090-012", "Set point", "33.5", "33.50 %"};
// A second actuator of the same profile as kActuator, its twin on the line.
inline constexpr BusDevice kSecondActuator{"QV4", "Simulated actuator", "12233-45681-090-015", "Set point", "44.5", "44.50 %"};
inline constexpr BusDevice kHeatMeter{"QV2", "Simulated heat meter", "12233-45679-090-013", "Valve position", "40.5", "40.50 %"};
// The serial number of the meter the heat meter brokers (scripts/run sets it so).
inline constexpr const char* kHeatMetersMeter = "12233-45680-090-014";

// One road through the program at one window size: the program started fresh (first start, its
// own home) at that size, and a user at its window. A road is a TEST_P of a fixture derived from
// this one, instantiated with DRIVE_AT_EVERY_SIZE; its pictures go to <road>/<size>/.
class DriveRoad : public ::testing::TestWithParam<DriveSize> {
protected:
  void SetUp() override;
  // The window a road starts with: the screen's size (its window restored so by the desktop), or
  // none for the one the program chooses on that screen.
  virtual std::optional<QSize> startSize() const { return GetParam().size(); }
  // The tag the simulated NFC reader holds (scripts/run's HALVEX_SIMULATED_NFC_READER).
  virtual const char* simulatedNfcReader() const { return "powerless"; }
  // How long the program waits for its background agent's answer to a command, in milliseconds
  // (none: its own 60 s).
  virtual std::optional<int> agentAnswerWithinMs() const { return std::nullopt; }
  void TearDown() override;

  // The road's name: the test's name without its size.
  static std::string roadName();

  // A road that goes on after a restart on the same home: its first half (this test) closes the
  // window, then `restartInto` runs the test named `<first half>AfterRestart` at the same size in a
  // new process (DriveProgram::runRestarted) and fails when it fails. A test named so runs only as
  // such a second half.
  static constexpr const char* kSecondHalfSuffix = "AfterRestart";
  static constexpr const char* kSecondHalfPassed = "The road after the restart passed.";
  static constexpr const char* kSecondHalfFailed = "The road after the restart failed.";
  void closeWindow();
  // A workflow dialog asks for a window of at least 769 x 769, but never for more than the
  // screen holds: on a smaller screen the window keeps to it, and the dialog's body scrolls.
  void expectWindowWithinScreen();
  // The window with its caption and edges lies on the screen's free area.
  void expectWindowOnScreen();
  void restartIntoSecondHalf();

  // The first start's licence agreement: accepted, and the home tab shown.
  void acceptLicenceAgreement();
  // Goes to a tab by its name in the header (wide windows) or the bottom bar (narrow ones).
  void openTab(const QString& name);
  // The manufacturing tab, the licence agreement accepted first; false where the window is too
  // small for the tool (it needs at least 1280 x 649 and says so).
  bool openManufacturingTool();
  // A demo manufacturing file as a new user finds it, copied once into the home's documents: a
  // run writes serial numbers into its production file, so it works on the copy.
  QString demoManufacturingFile(const std::string& name) const;
  // Signs in with the fake cloud's user (or another of its users) from a page that shows the
  // sign-in section.
  void signIn(const QString& email = DriveProgram::kUserEmail);
  // Hub, USB, the simulator's gateway, the bus scan and the device; ends in its device view.
  void readToDeviceView(const BusDevice& device);
  // The same from the home tab's hub, the agreement accepted before.
  void readFromHub(const BusDevice& device);
  // Edits one shown parameter: a click on its row opens its field with the value selected, the
  // typed text replaces it and Enter takes the edit.
  void editParameter(const QString& parameter, const QString& typed);
  // Opens an options list by its title and clicks one of its entries; answers the list's value
  // then (under its title in the language the choice leads to).
  QString choose(const QString& title, const QString& entry, QString titleAfter = {});
  // The shown options list of that title, or none; `optionsList` stops the road without one.
  ui_library::OptionsList* findList(const QString& title);
  ui_library::OptionsList* optionsList(const QString& title);
  // From a device view: its parameter window, an edit of one parameter, the write, and the value
  // read back in the parameter window; false when the write ends otherwise.
  bool editAndWrite(const QString& parameter, const QString& typed, const QString& readBack);

  std::unique_ptr<DriveProgram> program;
  std::unique_ptr<DriveUser> user;
};

// Prints and names a size parameter "1366x768".
inline void PrintTo(const DriveSize& size, std::ostream* out) { *out << size.name(); }
struct DriveSizeName {
  std::string operator()(const ::testing::TestParamInfo<DriveSize>& info) const { return info.param.name(); }
};

#define DRIVE_AT_EVERY_SIZE(Fixture) \
  INSTANTIATE_TEST_SUITE_P(Sizes, Fixture, ::testing::ValuesIn(::halvex::drive::driveSizes()), ::halvex::drive::DriveSizeName())
// Roads through the device view and the workflow dialogs also run on a 1024 x 600 screen.
#define DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(Fixture)                                                           \
  INSTANTIATE_TEST_SUITE_P(Sizes, Fixture, ::testing::ValuesIn(::halvex::drive::driveSizesWithSmallScreen()), \
                           ::halvex::drive::DriveSizeName())

}  // namespace halvex::drive
