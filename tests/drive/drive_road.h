#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive/drive_program.h"
#include "drive/drive_user.h"

namespace halvex::drive {

// One road through the program at one window size: the program started fresh (first start, its
// own home) at that size, and a user at its window. A road is a TEST_P of a fixture derived from
// this one, instantiated with DRIVE_AT_EVERY_SIZE; its pictures go to <road>/<size>/.
class DriveRoad : public ::testing::TestWithParam<DriveSize> {
protected:
  void SetUp() override;
  void TearDown() override;

  // The road's name: the test's name without its size.
  static std::string roadName();

  // The first start's licence agreement: accepted, and the home tab shown.
  void acceptLicenceAgreement();
  // Goes to a tab by its name in the header (wide windows) or the bottom bar (narrow ones).
  void openTab(const QString& name);
  // Signs in with the fake cloud's user from a page that shows the sign-in section.
  void signIn();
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

}  // namespace halvex::drive
