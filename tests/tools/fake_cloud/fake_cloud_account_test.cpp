/*
 * Sends requests to a fake cloud and checks the answers together with the cloud's own list of
 * deleted accounts. The helpers build the form bodies for the token endpoint and the deletion
 * page, with the client data taken from the cloud itself. The test is one sequence whose order
 * matters: tokens are issued while the account exists, a refused deletion follows, then the real
 * one, and after it the old ways in are tried again.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_cloud/fake_cloud.h"
#include "support/loopback_request.h"

namespace fake_cloud {
namespace {

// The demo's account deletion page, as a browser uses it: the page holds the form, a wrong
// password deletes nothing, the right one deletes the account, after which neither a sign-in nor
// a token issued before works.
class FakeCloudAccountTest : public ::testing::Test {
protected:
  void SetUp() override {
    cloud.addUser(FakeUser::demoInstaller());
    // The control: this account has to survive the deletion of the installer's.
    cloud.addUser(FakeUser::demoColleague());
  }
  // The values go into the body as given, without escaping.
  Answer signIn(const std::string& email, const std::string& password = "Secret123!") {
    const auto& c = cloud.credentials();
    return send(cloud, "POST", "/oauth/token",
                "grant_type=password&client_id=" + c.desktopClientId + "&client_secret=" + c.desktopClientSecret +
                    "&audience=" + c.audience + "&username=" + email + "&password=" + password,
                "", "application/x-www-form-urlencoded");
  }
  Answer refresh(const std::string& refreshToken) {
    const auto& c = cloud.credentials();
    return send(cloud, "POST", "/oauth/token",
                "grant_type=refresh_token&client_id=" + c.desktopClientId + "&client_secret=" + c.desktopClientSecret +
                    "&audience=" + c.audience + "&refresh_token=" + refreshToken,
                "", "application/x-www-form-urlencoded");
  }
  // The caller encodes the values as a browser encodes a form: %40 is @ and %21 is !, so
  // Secret123%21 matches the password Secret123! only once the page has decoded it.
  Answer deleteAccount(const std::string& email, const std::string& password) {
    return send(cloud, "POST", "/redirect/delete-account", "email=" + email + "&password=" + password, "",
                "application/x-www-form-urlencoded");
  }

  FakeCloud cloud;
};

TEST_F(FakeCloudAccountTest, TheDeletionPageDeletesTheAccountWhoseCredentialsItIsGiven) {
  const Answer page = send(cloud, "GET", "/redirect/delete-account");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form method=\"post\" action=\"/redirect/delete-account\">"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"email\""), std::string::npos);
  EXPECT_NE(page.body.find("name=\"password\""), std::string::npos);

  const Answer before = signIn("installer@example.com");
  // Stops the test on failure: without a sign-in both tokens would be empty, and their refusal
  // further down would prove nothing about the deletion.
  ASSERT_EQ(before.status, 200);
  const std::string accessToken = before.json().value("access_token", "");
  const std::string refreshToken = before.json().value("refresh_token", "");

  const Answer refused = deleteAccount("installer%40example.com", "wrong");
  EXPECT_EQ(refused.status, 403);
  EXPECT_NE(refused.body.find("Wrong email or password."), std::string::npos);
  EXPECT_TRUE(cloud.deletedAccounts().empty());
  EXPECT_EQ(signIn("installer@example.com").status, 200) << "a refused deletion deletes nothing";

  const Answer deleted = deleteAccount("installer%40example.com", "Secret123%21");
  EXPECT_EQ(deleted.status, 200);
  EXPECT_NE(deleted.body.find("installer@example.com has been deleted"), std::string::npos) << deleted.body;
  // Compares the whole list, which shows that the refused attempt added nothing, that no other
  // account went, and that the address was recorded decoded.
  EXPECT_EQ(cloud.deletedAccounts(), std::vector<std::string>{"installer@example.com"});
  // Each way in is tried separately: the password and the refresh token get 403 from the token
  // endpoint, the access token 401 from the API.
  EXPECT_EQ(signIn("installer@example.com").status, 403) << "the deleted account still signs in";
  EXPECT_EQ(refresh(refreshToken).status, 403) << "a refresh token of the deleted account still works";
  EXPECT_EQ(send(cloud, "GET", "/api/v3/user", "", accessToken).status, 401) << "an access token of the deleted account still works";
  // A repeated deletion gets the same status as a wrong password.
  EXPECT_EQ(deleteAccount("installer%40example.com", "Secret123%21").status, 403) << "deleted twice";
  EXPECT_EQ(signIn("colleague@example.com").status, 200) << "another account went too";
}

}  // namespace
}  // namespace fake_cloud
