/*
 * Checks how the delivered app configuration drives colours, the licence agreement and the help
 * links. The services combine four inputs: the configuration file, the stored language, the system
 * locale and the package name, and the fakes here let a test set the last two. The fixture
 * supplies real settings services through the service locator and can redirect the assets folder,
 * which is shared state and is put back after each test. Calls that return coroutines are run to
 * their end by runTask.
 */
#include <fstream>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "application/services/help_resources_service/help_resources_service.h"
#include "application/services/license_agreement/license_agreement_service.h"
#include "infrastructure/data_provider/app_configuration_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/assets/assets_directory.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::app_configuration {
namespace {

using test::runTask;
using settings::AppLanguage;

// Every # is dropped wherever it stands, and the digits that remain decide the form. Six digits
// are a colour without alpha and get FF in front, so "#ff6600" becomes FFFF6600; eight digits
// already start with their alpha, so "80#00#ff00" is read as 8000ff00.
TEST(HexToColorTest, HexTextsBecomeArgbValues) {
  struct Case {
    const char* text;
    std::uint32_t argb;
  };
  for (auto& c : std::vector<Case>{{"#ff6600", 0xFFFF6600}, {"FFF5F5F5", 0xFFF5F5F5}, {"80#00#ff00", 0x8000FF00},
                                   {"#000000", 0xFF000000}})
    EXPECT_EQ(hexToColor(c.text).argb, c.argb) << c.text;
  // Five digits, seven digits, letters outside the hex range and no digits at all are each
  // refused. The message repeats the text as it was passed in, with its # still there.
  for (const char* bad : {"ff660", "#ff66000", "GG6600", "", "#"}) {
    try {
      hexToColor(bad);
      ADD_FAILURE() << bad;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid hex color: ") + bad);
    }
  }
}

// Stands in for the running package, to play the mainland-China editions.
class FixedPackage : public platform_information::AppVersionProvider {
public:
  // The tests use a name ending in ".cn" for the mainland-China edition and names without it for
  // the ordinary one.
  explicit FixedPackage(std::string name) : name_(std::move(name)) {}
  QCoro::Task<std::string> version() override { co_return "1.0.0"; }
  QCoro::Task<std::string> buildNumber() override { co_return "1"; }
  QCoro::Task<std::string> packageName() override { co_return std::string(name_); }

private:
  std::string name_;
};

// The system locale as the OS services report it.
class FixedLocaleOsApi : public OsApi {
public:
  // Tests change this after a service has been built, which works because the services ask for the
  // locale on each request instead of keeping it.
  std::string locale = "en-GB";
  Stream<BleStatus> observeBleStatus() override { return {}; }
  Stream<NfcAvailability> observeNfcAvailability() override { return {}; }
  std::string localeName() override { return locale; }
  SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }
};

// Records the addresses instead of opening a browser and reports success for each, so a false
// answer from the help service must be its own decision.
class RecordingLauncher : public UrlLauncher {
public:
  std::vector<std::string> launched;
  QCoro::Task<bool> launch(std::string url) override {
    launched.push_back(url);
    co_return true;
  }
};

class AppConfigurationTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    // The locator has to be built before a test body runs, because licenceService and several
    // tests fetch their settings and licence repository from it.
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
      addLicenseRepository(s);
    });
  }
  void TearDown() override {
    // The override is not tied to the fixture object. Left in place, it would send later tests to
    // a temporary folder that is deleted together with this fixture.
    setAssetsDirectoryOverride(std::nullopt);
    SettingsFixture::TearDown();
  }

  // An assets folder holding the delivered configuration and only the given licence files.
  void assetsWithLicences(const std::vector<std::string>& names) {
    // Each call gets a numbered folder of its own, so licence files from an earlier call in the
    // same test cannot satisfy a later lookup.
    auto root = std::filesystem::path(assets.path().toStdString()) / std::to_string(++generation);
    std::filesystem::create_directories(root / "licenses");
    std::filesystem::create_directories(root / "config");
    // This must run before the override is set, while assetsDirectory still points at a folder
    // that has the configuration. On a second call that is the previous temporary folder, which
    // holds a copy of its own.
    std::filesystem::copy_file(assetsDirectory() / "config" / "app_configuration.json",
                               root / "config" / "app_configuration.json");
    // The stream is a temporary, so the file is closed before the next one is created.
    for (auto& name : names) std::ofstream(root / "licenses" / name) << "<html></html>";
    setAssetsDirectoryOverride(root);
  }

  // Each call builds a fresh configuration repository, so nothing cached from an earlier assets
  // folder is reused. The settings come from the locator and osApi from the fixture, so a stored
  // language or a changed locale reaches every service made in the same test.
  std::shared_ptr<LicenseAgreementService> licenceService(const std::string& package = "com.halvex.ovrella") {
    return LicenseAgreementServiceFactory::create(
        ioc::serviceLocator()->get<LicenseRepository>(), std::make_shared<FixedPackage>(package),
        ioc::serviceLocator()->get<settings::GeneralSettingsServices>(),
        std::make_shared<AppConfigurationRepositoryImpl>(), osApi);
  }

  QTemporaryDir assets;
  int generation = 0;
  std::shared_ptr<FixedLocaleOsApi> osApi = std::make_shared<FixedLocaleOsApi>();
};

TEST_F(AppConfigurationTest, DeliveredConfigurationIsReadAndCached) {
  AppConfigurationRepositoryImpl repository;
  const auto& c = repository.get();
  EXPECT_EQ(c.configurationName, "halvex");
  EXPECT_EQ(c.primaryColor.argb, 0xFFFF6600u);
  EXPECT_EQ(c.secondaryColor.argb, 0xFFF5F5F5u);
  EXPECT_EQ(c.licenseName, "LicensesV5.2.3");
  EXPECT_TRUE(c.quickGuideEnabled);
  EXPECT_TRUE(c.cloudSupported);
  // Comparing addresses rather than contents shows that the second call returns the same cached
  // object.
  EXPECT_EQ(&repository.get(), &c);
}

TEST_F(AppConfigurationTest, MalformedColourOrLinkFailsOnEveryCall) {
  QTemporaryDir dir;
  auto original = nlohmann::json::parse(std::ifstream(assetsDirectory() / "config" / "app_configuration.json"));
  struct Case {
    const char* field;
    const char* value;
    std::string message;
  };
  for (auto& c : std::vector<Case>{{"primaryColor", "ff660", "The color \"ff660\" is not a valid hex color."},
                                   {"faqLink", "no address", "The link \"no address\" is not a valid URI."},
                                   {"contactSupportLink", "http://exa mple.com", "The link \"http://exa mple.com\" is not a valid URI."}}) {
    // Only one field differs from the delivered file, so the expected message can come from that
    // field alone.
    auto broken = original;
    broken[c.field] = c.value;
    auto file = std::filesystem::path(dir.path().toStdString()) / (std::string(c.field) + ".json");
    std::ofstream(file) << broken.dump();
    // The repository is built outside the try block: a bad file must not make the constructor
    // throw, only get.
    AppConfigurationRepositoryImpl repository(file);
    // The second round shows that a failed read is not cached as a result: get has to throw again
    // with the same message.
    for (int call = 0; call < 2; ++call) {
      try {
        repository.get();
        ADD_FAILURE() << c.field;
      } catch (const AppConfigurationException& e) {
        EXPECT_EQ(e.message(), c.message);
      }
    }
  }
}

TEST_F(AppConfigurationTest, LicenceAssetNameFollowsConfigurationLicenceLanguageAndIcp) {
  AppConfiguration c;
  c.configurationName = "halvex";
  c.licenseName = "LicensesV5.2.3";
  EXPECT_EQ(licenseFileName(c, "de", false), "halvex_LicensesV5.2.3_de_windows.html");
  // The language goes into the name as it was given, capitals included, and the ICP marker comes
  // after the system name.
  EXPECT_EQ(licenseFileName(c, "EN", true), "halvex_LicensesV5.2.3_EN_windows_icp.html");

  const std::vector<std::string> assetNames = {"assets/licenses/halvex_LicensesV5.2.3_en_windows.html",
                                               "assets/licenses/halvex_LicensesV5.2.3_zh_windows.html",
                                               "assets/licenses/old/halvex_LicensesV5.2.3_zh_windows.html",
                                               "assets/other/halvex_LicensesV5.2.3_fr_windows.html"};
  // The wanted name has EN and the asset has en, so the comparison has to ignore case.
  EXPECT_EQ(findLicenseAsset(assetNames, "halvex_LicensesV5.2.3_EN_windows.html"), assetNames[0]);
  EXPECT_EQ(findLicenseAsset(assetNames, "halvex_LicensesV5.2.3_zh_windows.html"), std::nullopt);  // two match
  EXPECT_EQ(findLicenseAsset(assetNames, "halvex_LicensesV5.2.3_fr_windows.html"), std::nullopt);  // not a licence
}

TEST_F(AppConfigurationTest, LicenceTextIsTheUsersLanguageElseEnglishElseAnError) {
  auto service = licenceService();
  // The language is stored through the same settings object the service was given, so the change
  // takes effect without building the service again.
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setSelectedAppLanguage(AppLanguage::de));
  EXPECT_EQ(runTask(service->getLicenseAgreementUri()), "assets/licenses/halvex_LicensesV5.2.3_de_windows.html");

  // With only the English file present, the stored German choice falls back to it.
  assetsWithLicences({"halvex_LicensesV5.2.3_en_windows.html"});
  EXPECT_EQ(runTask(licenceService()->getLicenseAgreementUri()), "assets/licenses/halvex_LicensesV5.2.3_en_windows.html");

  // French is neither the user's language nor the fallback, so the one file present is not used.
  // The message names the language first asked for, de, and not the English that was tried after
  // it.
  assetsWithLicences({"halvex_LicensesV5.2.3_fr_windows.html"});
  try {
    runTask(licenceService()->getLicenseAgreementUri());
    ADD_FAILURE() << "expected no licence";
  } catch (const NoValidLicenseAgreementFoundException& e) {
    EXPECT_EQ(e.message(), "No matching license agreement file found for: configurationName: halvex, licenseName: "
                           "LicensesV5.2.3, languageCode: de, icpEnabled: false, os: windows");
  }
}

// Every delivered agreement is written in its language and names the licence version as a
// reader would, not as the file names spell it ("LicensesV5.2.3").
TEST_F(AppConfigurationTest, EveryDeliveredAgreementIsInItsLanguageAndReadsTheVersionAsText) {
  // Plain auto makes a copy here. A reference would point into the temporary repository, which is
  // gone at the end of this statement.
  const auto configuration = AppConfigurationRepositoryImpl().get();
  for (const std::string language : {"de", "en", "es", "fr", "it", "ru", "zh"}) {
    for (const bool icp : {false, true}) {
      const auto file = assetsDirectory() / "licenses" / licenseFileName(configuration, language, icp);
      // Only Chinese has an ICP variant, so the loops check eight files: seven ordinary ones and
      // one for ICP.
      if (icp && language != "zh") continue;
      SCOPED_TRACE(file.filename().string());
      std::ifstream in(file);
      ASSERT_TRUE(in.good());
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      EXPECT_NE(text.find("<html lang=\"" + language + "\">"), std::string::npos);
      // The licence name from the configuration belongs in file names only; the text must give the
      // bare version number, which the next check looks for.
      EXPECT_EQ(text.find(configuration.licenseName), std::string::npos) << "the file name's token is shown";
      EXPECT_NE(text.find("5.2.3"), std::string::npos);
    }
  }
}

TEST_F(AppConfigurationTest, WithoutAStoredLanguageTheSystemLocaleIsCutAtItsFirstSeparator) {
  // No language has been stored in this test, so the locale decides: "fr-CH" is cut at the hyphen
  // to fr, and "pt_BR" further down at the underscore to pt.
  osApi->locale = "fr-CH";
  EXPECT_EQ(runTask(licenceService()->getLicenseAgreementUri()), "assets/licenses/halvex_LicensesV5.2.3_fr_windows.html");
  osApi->locale = "pt_BR";  // no Portuguese text: English
  EXPECT_EQ(runTask(licenceService()->getLicenseAgreementUri()), "assets/licenses/halvex_LicensesV5.2.3_en_windows.html");
}

TEST_F(AppConfigurationTest, MainlandChinaEditionShowsTheIcpTextAndItsLicence) {
  auto china = licenceService("com.halvex.ovrella.cn");
  EXPECT_EQ(runTask(china->getIcpNumber()), AppConfigurationRepositoryImpl().get().icpText);
  EXPECT_EQ(runTask(licenceService()->getIcpNumber()), std::nullopt);
  // Cutting at the first separator leaves zh and drops both the script and the region. The same
  // service object is used for the German case below, so the locale is read afresh for each
  // request.
  osApi->locale = "zh-Hans-CN";
  EXPECT_EQ(runTask(china->getLicenseAgreementUri()), "assets/licenses/halvex_LicensesV5.2.3_zh_windows_icp.html");
  osApi->locale = "de-DE";  // an ICP edition has no German ICP text and no English one
  EXPECT_THROW(runTask(china->getLicenseAgreementUri()), NoValidLicenseAgreementFoundException);
}

TEST_F(AppConfigurationTest, AcceptanceRecordsTheConfiguredLicenceVersion) {
  auto service = licenceService();
  EXPECT_FALSE(runTask(service->isLicenseAgreementAccepted()));
  runTask(service->acceptLicenseAgreement());
  // Acceptance is stored as the licence name and not as a yes or no, which is what lets a later
  // change of licence be noticed.
  EXPECT_EQ(fileContent()["halvexLicenseAcceptedVersionKey"], "LicensesV5.2.3");
  EXPECT_TRUE(runTask(service->isLicenseAgreementAccepted()));
  // The stored version no longer equals the configured one, so the earlier acceptance stops
  // counting.
  runTask(ioc::serviceLocator()->get<LicenseRepository>()->setAcceptedLicenseVersion("LicensesV4.0.0"));
  EXPECT_FALSE(runTask(service->isLicenseAgreementAccepted()));  // a newer licence asks again
}

TEST_F(AppConfigurationTest, HelpResourcesResolveAndOpenInTheBrowser) {
  auto launcher = std::make_shared<RecordingLauncher>();
  auto configuration = std::make_shared<AppConfigurationRepositoryImpl>();
  auto general = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  auto help = HelpResourcesServiceFactory::create(configuration, std::make_shared<FixedPackage>("com.halvex.ovrella"),
                                                  general, launcher, osApi);
  // This refers to the object cached in the repository, which configuration keeps alive to the end
  // of the test.
  const auto& c = configuration->get();
  // With no stored language the guide's name keeps the region and is put in lower case: "de-CH"
  // gives de-ch.pdf. The licence lookup, in contrast, uses the language part alone.
  osApi->locale = "de-CH";
  EXPECT_TRUE(runTask(help->launchHelpResource(HelpResourceType::quickGuide)));
  EXPECT_EQ(launcher->launched.back(), c.quickGuideBaseUrl + "de-ch.pdf");
  runTask(general->setSelectedAppLanguage(AppLanguage::ru));
  // A stored language carries no region of its own, so Russian is paired with ru, and it takes
  // precedence over the German locale still set above.
  EXPECT_EQ(runTask(help->uriForHelpResource(HelpResourceType::quickGuide)), c.quickGuideBaseUrl + "ru-ru.pdf");
  EXPECT_EQ(runTask(help->uriForHelpResource(HelpResourceType::faq)), c.faqLink);
  EXPECT_EQ(runTask(help->uriForHelpResource(HelpResourceType::howToVideos)), c.howToVideosLink);
  EXPECT_EQ(runTask(help->uriForHelpResource(HelpResourceType::contactSupport)), c.contactSupportLink);

  auto icpHelp = HelpResourcesServiceFactory::create(configuration, std::make_shared<FixedPackage>("com.halvex.ovrella.cn"),
                                                     general, launcher, osApi);
  // The edition outweighs the stored Russian: the ICP package gets the Chinese guide.
  EXPECT_EQ(runTask(icpHelp->uriForHelpResource(HelpResourceType::quickGuide)), c.quickGuideBaseUrl + "zh-cn.pdf");

  QTemporaryDir dir;
  auto json = nlohmann::json::parse(std::ifstream(assetsDirectory() / "config" / "app_configuration.json"));
  json["quickGuideEnabled"] = false;
  auto file = std::filesystem::path(dir.path().toStdString()) / "no_guide.json";
  std::ofstream(file) << json.dump();
  auto noGuide = HelpResourcesServiceFactory::create(std::make_shared<AppConfigurationRepositoryImpl>(file),
                                                     std::make_shared<FixedPackage>("x"), general, launcher, osApi);
  // The launcher is shared with the earlier part of the test, so its count is taken first and must
  // not grow when the disabled guide is requested.
  auto launches = launcher->launched.size();
  EXPECT_FALSE(runTask(noGuide->helpResourceAvailable(HelpResourceType::quickGuide)));
  EXPECT_FALSE(runTask(noGuide->launchHelpResource(HelpResourceType::quickGuide)));
  EXPECT_EQ(launcher->launched.size(), launches);
  // Switching the guide off leaves the other resources available.
  EXPECT_TRUE(runTask(noGuide->helpResourceAvailable(HelpResourceType::faq)));
}

}  // namespace
}  // namespace halvex::app_configuration
