#include "drive/drive_road.h"
#include "support/loopback_request.h"

namespace halvex::drive {
namespace {

class AccountRoad : public DriveRoad {};

// Sign in from the settings with the fake cloud's user, then sign out again; and once more while
// the cloud cannot be told.
TEST_P(AccountRoad, SignInSignOut) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  user->expectUnclipped(user->scrollTo("You are logged in as:"));
  user->expectUnclipped(user->scrollTo(DriveProgram::kUserEmail));
  EXPECT_FALSE(program->cloud().requests("POST", ".*token.*").empty()) << "no token request reached the cloud";
  user->click(user->scrollTo("Log out"));
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\"");
  user->snap("signed_out");
  EXPECT_FALSE(user->find(DriveProgram::kUserEmail).has_value());

  // Again with the cloud down at the sign-out: signed out here all the same, and told so.
  signIn();
  program->cloud().fail("POST", "/oauth/revoke", fake_cloud::Failure::withStatus(503).always());
  user->click(user->scrollTo("Log out"));
  const Spot told = user->waitFor("Logged out on this computer", 20s);
  user->snap("signed_out_cloud_down");
  user->expectUnclipped(told);
  EXPECT_TRUE(user->findContaining("could not be told of the logout").has_value());
  EXPECT_FALSE(user->find("Logout failed, please try again later.").has_value());
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\" with the cloud down");
}

// The account deleted: the user is signed out, and the deletion page either opens or the user is
// told what is missing to open it and its address. The page's delete action, sent as the browser
// sends it, deletes the demo's account: the same e-mail no longer signs in.
TEST_P(AccountRoad, DeleteAccount) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  user->click(user->scrollTo("Delete account"));
  user->expectUnclipped(user->waitFor("Delete your account?", 20s));
  user->snap("delete_question");
  user->click("Delete");
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after deleting the account");
  const bool told = user->waitUntil([this] { return user->find("Nothing installed to open this").has_value(); }, 10s);
  std::string page;  // the address of the deletion page, as the browser got it or the user was told it
  if (told) {
    const Spot address = user->waitForContaining("The address is http");
    user->expectUnclipped(address);
    page = address.text.mid(address.text.indexOf("http")).remove(QChar(0x200B)).trimmed().toStdString();
    user->snap("deletion_page_not_opened");
    user->click("OK");
    if (!user->waitGone("Nothing installed to open this")) user->stop("the message stays after \"OK\"");
  } else {
    const std::string launched = program->launched();
    const auto at = launched.find("http", launched.find("xdg-open"));
    if (at == std::string::npos) user->stop("the deletion page neither opened nor was the user told: " + launched);
    page = launched.substr(at, launched.find_first_of(" \n", at) - at);
  }
  user->snap("deleted");

  // The page in the browser: its form, then its delete action with the account's credentials.
  const std::string prefix = program->cloud().baseUrl();
  ASSERT_EQ(page.rfind(prefix, 0), 0u) << "the deletion page is not the demo cloud's: " << page;
  const std::string path = page.substr(prefix.size());
  const fake_cloud::Answer form = fake_cloud::send(program->cloud(), "GET", path);
  ASSERT_EQ(form.status, 200) << path << " answers " << form.status;
  EXPECT_NE(form.body.find("action=\"/redirect/delete-account\""), std::string::npos) << form.body;
  const fake_cloud::Answer deleted =
      fake_cloud::send(program->cloud(), "POST", "/redirect/delete-account", "email=installer%40example.com&password=Secret123%21",
                       "", "application/x-www-form-urlencoded");
  EXPECT_EQ(deleted.status, 200) << deleted.body;

  // The same e-mail is refused now.
  user->click("Log in / Sign up");
  user->fillIn("Username", DriveProgram::kUserEmail);
  user->fillIn("Password", DriveProgram::kUserPassword);
  user->clickButton("Log in");
  const Spot refused = user->waitFor("Incorrect email address or password", 30s);
  user->expectUnclipped(refused);
  user->snap("deleted_account_refused");
  EXPECT_FALSE(user->find("You are logged in as:").has_value());
}

DRIVE_AT_EVERY_SIZE(AccountRoad);

}  // namespace
}  // namespace halvex::drive
