#include "drive/drive_road.h"
#include "ui/common/exit_app.h"

namespace halvex::drive {
namespace {

// The version check as the cloud answers it after the licence agreement: an optional update is
// offered with "Skip", a required one only with "Cancel", which ends the program; "Update" opens
// the download page and leaves the question open.
class VersionCheckRoad : public DriveRoad {
protected:
  std::string launched() const { return program->launched(); }
  // The agreement accepted while the cloud answers so: the check then asks.
  void acceptWithAnswer(const std::string& answer) {
    program->cloud().setVersionAnswer(answer);
    const Spot accept = user->waitFor("Accept");
    user->click(accept);
    const Spot update = user->waitFor("Update", 20s);
    user->snap("asked");
    user->expectUnclipped(update);
    user->expectUnclipped(user->waitForContaining("You are currently using an old version of the"));
    EXPECT_FALSE(program->cloud().requests("GET", "/version-checker/api/v1/checkAppVersion/.*").empty());
  }
  // "Update" opens the download page, or, where nothing opens it, says so with its address; the
  // question stays.
  void pressUpdate() {
    user->click(user->waitFor("Update"));
    const auto opened = [this] { return launched().find("/redirect/download-app/windows") != std::string::npos; };
    const auto told = [this] { return user->findContaining("/redirect/download-app/windows").has_value(); };
    if (!user->waitUntil([&] { return opened() || told(); }, 5s))
      user->stop("\"Update\" neither opened the download page nor said why: " + launched());
    if (!opened()) {
      user->snap("download_page_not_opened");
      user->expectUnclipped(*user->findContaining("Nothing installed to open this"));
      user->click("OK");
      if (!user->waitGone("Nothing installed to open this")) user->stop("the message stays after \"OK\"");
    }
    user->snap("download_page_asked_for");
    if (!user->find("Update")) user->stop("the question went after \"Update\"");
  }
};

TEST_P(VersionCheckRoad, AnOptionalUpdateCanBeSkipped) {
  acceptWithAnswer("DEPRECATED");
  user->expectUnclipped(user->waitFor("Skip"));
  EXPECT_FALSE(user->find("Cancel")) << "an optional update offers \"Skip\", not \"Cancel\"";
  pressUpdate();
  user->click(user->waitFor("Skip"));
  if (!user->waitGone("Skip")) user->stop("the question stays after \"Skip\"");
  user->expectUnclipped(user->waitFor("USB", 20s));
  user->snap("skipped");
}

TEST_P(VersionCheckRoad, ARequiredUpdateOnlyLetsTheProgramEnd) {
  // Kept for the rest of the process: a later exit must not end the test as if it had passed.
  static bool exited = false;
  ui::setExitAppHandler([] { exited = true; });
  acceptWithAnswer("OUTDATED");
  user->expectUnclipped(user->waitFor("Cancel"));
  EXPECT_FALSE(user->find("Skip")) << "a required update cannot be skipped";
  pressUpdate();
  user->click(user->waitFor("Cancel"));
  EXPECT_TRUE(user->waitUntil([] { return exited; }, 10s)) << "the program goes on after a required update was refused";
}

DRIVE_AT_EVERY_SIZE(VersionCheckRoad);

}  // namespace
}  // namespace halvex::drive
