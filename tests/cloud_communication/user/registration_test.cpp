/*
 * Runs a registration against a simulated cloud and checks the exact request it sends, then checks
 * the input validators and the country list on plain values. In the cloud tests the captcha comes
 * first, because its id from loadCaptcha has to go along with the registration. The later tests
 * use no fixture and no event loop.
 */
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/use_cases/register/registration.h"
#include "cloud_communication/cloud_fixture.h"
#include "fake_cloud/captcha_picture.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Reply;
using test::runTask;

class RegistrationTest : public test::CloudFixture {
protected:
  std::shared_ptr<RegistrationService> registration() { return ioc::serviceLocator()->get<RegistrationService>(); }
  // The country and the job function leave as codes, switzerland as CH and hvacProjectManager as
  // HVAC_PM. The blank city is sent as it stands, fields left unset here, such as title and phone,
  // go out as null, and confirmPassword is not part of the request.
  static RegisterInput input() {
    RegisterInput in;
    in.firstName = "Max";
    in.lastName = "Muster";
    in.email = "max@example.com";
    in.password = "Abcdefg1";
    in.confirmPassword = "Abcdefg1";
    in.company = "";
    in.city = " ";
    in.country = Country::switzerland;
    in.jobFunction = JobFunction::hvacProjectManager;
    in.captchaSolution = "12345";
    in.newsletter = true;
    in.acceptTermsAndConditions = true;
    return in;
  }
};

TEST_F(RegistrationTest, ACaptchaIsLoadedAndTheRegistrationSendsTheExactJson) {
  const auto captcha = runTask(registration()->loadCaptcha());
  ASSERT_TRUE(captcha.isSuccess());
  // The picture's bytes as the cloud sent them, a PNG of the code.
  const std::string picture = fake_cloud::captchaPicture(fake_cloud::kCaptchaCode);
  EXPECT_EQ(captcha.successResponse()->image, std::vector<std::uint8_t>(picture.begin(), picture.end()));
  runTask(registration()->registerUser(captcha.successResponse()->captchaId, input()));
  const auto sent = cloud.requests("POST", "/api/v3/users").at(0);
  EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  // Compared as text, so the order of the members and the explicit nulls count as well as the
  // values. The captcha id is spliced in because it comes from the answer to loadCaptcha.
  EXPECT_EQ(sent.body,
            "{\"op\":\"CREATE\",\"data\":{\"captchaSolution\":\"12345\",\"user\":{\"email\":\"max@example.com\","
            "\"password\":\"Abcdefg1\",\"firstName\":\"Max\",\"lastName\":\"Muster\",\"title\":null,\"company\":null,"
            "\"address1\":null,\"address2\":null,\"state\":null,\"zip\":null,\"city\":\" \",\"countryCode\":\"CH\","
            "\"department\":null,\"jobFunction\":\"HVAC_PM\",\"phone\":null,\"newsletter\":true,\"locale\":\"en_US\","
            "\"acceptTermsAndConditions\":true},\"captchaId\":\"" +
                captcha.successResponse()->captchaId + "\"}}");
  // A second registration with the used captcha is refused and reaches the caller.
  EXPECT_THROW(runTask(registration()->registerUser(captcha.successResponse()->captchaId, input())),
               GeneralHttpException);
}

TEST_F(RegistrationTest, ACaptchaAnswerWithoutItsIdGivesTheFailureFlag) {
  // Status and content type look like a good answer, but registerUser needs the id, so a picture
  // alone has to end as an error.
  cloud.on("GET", "/api/v3/captcha", [](const auto&, const auto&) { return Reply::text("png", 200, "image/png"); });
  const auto captcha = runTask(registration()->loadCaptcha());
  ASSERT_TRUE(captcha.isError());
  EXPECT_EQ(captcha.errorResponse(), true);
}

TEST(RegistrationValidatorsTest, PasswordsAndEmailAddresses) {
  // Valid means 8 to 20 characters from at least three classes. Each umlaut takes two bytes, so
  // the last entry is 11 bytes long yet counts as 8. Its literal is split because abcA1 consists
  // of hex digits, which the escape before it would swallow.
  const std::pair<std::string, bool> passwords[] = {
      {"abcdefA1", true},           // 8 characters, three classes
      {"abcdefa1", false},          // two classes
      {"Abcdefghijklmnopq1!x", true},  // 20
      {"Abcdefghijklmnopq1!xy", false},  // 21, all four classes
      {"abcdef!1", true},
      {"ab_-  AB", false},          // "_", "-" and blanks count for nothing
      {"\xc3\xa4\xc3\xb6\xc3\xbc" "abcA1", true},  // 8 code units
  };
  for (const auto& [password, valid] : passwords) EXPECT_EQ(PasswordValidator::validate(password), valid) << password;
  // The domain needs a dot and no leading hyphen; blanks and umlauts are refused, while dots and a
  // plus sign before the @ are fine.
  const std::pair<std::string, bool> emails[] = {
      {"a@b.c", true}, {"a@localhost", false}, {"a b@c.de", false}, {"first.last+tag@example.co.uk", true},
      {"m\xc3\xbcller@example.com", false}, {"a@-b.com", false},
  };
  for (const auto& [email, valid] : emails) EXPECT_EQ(Validators::email(email), valid) << email;
  EXPECT_TRUE(Validators::isEmpty(" \t "));
  EXPECT_FALSE(Validators::isEmpty(" x "));
}

TEST(CountryTest, EveryCountryHasItsOwnIsoCodeInTheListedOrder) {
  const auto& all = allCountries();
  ASSERT_EQ(all.size(), 249u);
  // The set drops duplicates, so two countries sharing a code would leave fewer than 249 entries.
  std::set<std::string> codes;
  for (auto country : all) codes.insert(CountryIsoAlpha2Codes::getIsoAlpha2Code(country));
  EXPECT_EQ(codes.size(), 249u);
  EXPECT_EQ(CountryIsoAlpha2Codes::getIsoAlpha2Code(Country::germany), "DE");
  EXPECT_EQ(CountryIsoAlpha2Codes::getIsoAlpha2Code(Country::unitedKingdom), "GB");
  EXPECT_EQ(CountryIsoAlpha2Codes::getIsoAlpha2Code(Country::virginIslandsUS), "VI");
  EXPECT_EQ(all.front(), Country::afghanistan);
  // The list is not alphabetical throughout: alandIslands stands at index 237 of 0 to 248.
  // Inserting a country before it shifts this position.
  EXPECT_EQ(all[237], Country::alandIslands);
  EXPECT_EQ(all.back(), Country::southSudan);
}

}  // namespace
}  // namespace halvex::cloud
