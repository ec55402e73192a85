/*
 * Exercises the way from a profile name to a loaded profile: which of two folders it is read from,
 * which names and file kinds are refused, and which faults in the XML give an empty result or an
 * exception. The fixture builds a bundle and an external folder in a temporary directory, with a
 * further file outside both. A repository gets its external folder and its setting through
 * callbacks, while external profiles take part in load only after they have been handed over as
 * valid. The last test feeds XML texts straight to the model factory and needs no files.
 */
#include "infrastructure/data_provider/device_profile_repository_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "domain/profiles/profile_exception.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "profile_xml.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::datapointXml;
using test::profileXml;
using test::runTask;

// Creates missing folders and replaces an existing file. The stream is a temporary, so the text is
// flushed and the file closed before the function returns and a test reads it.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Gives a profile with a single property called by the given name, so that the first property name
// of a loaded profile tells which file it was read from.
std::string profileWith(const std::string& name) {
  return profileXml(datapointXml("D", {{"default", "name=" + name + "#access=r#basetype=real"}, {"halvexovrella", ""}}));
}

class DeviceProfileRepositoryTest : public ::testing::Test {
protected:
  // ABC exists in both folders under different property names, which makes the choice between them
  // visible. BROKEN ends in the middle of its XML, and SECRET lies one level above the external
  // folder, where a relative name could reach it.
  DeviceProfileRepositoryTest() {
    setAssetsDirectoryOverride(root / "bundle");
    write(assets / "ABC.xml", profileWith("FromAssets"));
    write(assets / "DEF.rev.xml", profileWith("Revised"));
    write(assets / "BROKEN.xml", "<deviceprofile><dataprofiles>");
    write(external / "ABC.xml", profileWith("FromExternal"));
    write(root / "SECRET.xml", profileWith("Outside"));
  }

  ~DeviceProfileRepositoryTest() override { setAssetsDirectoryOverride(std::nullopt); }

  // Builds a fresh repository on each call, with no validated external profiles. The callbacks
  // read the fixture's fields when they are called, so a test can change loadExternal after the
  // repository was made.
  std::shared_ptr<DeviceProfileRepositoryImpl> repository() {
    auto models = std::make_shared<PartialModelRepositoryImpl>(
        std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>(),
        [this]() -> QCoro::Task<std::filesystem::path> { return folderOf(external); }, logger);
    return std::make_shared<DeviceProfileRepositoryImpl>(
        [this]() -> QCoro::Task<bool> { return settingOf(loadExternal); }, models, logger);
  }
  // The two coroutines take their argument by value, which keeps a copy in the coroutine frame.
  // Were the lambdas coroutines themselves, their captures would stay in the lambda object and
  // could be gone when the coroutine resumes.
  static QCoro::Task<std::filesystem::path> folderOf(std::filesystem::path p) { co_return p; }
  static QCoro::Task<bool> settingOf(bool value) { co_return value; }

  // A null profile becomes a word, so a failed load shows up as a readable mismatch and not as a
  // crash.
  std::string firstName(const DeviceProfilePtr& profile) { return profile ? profile->propertyNames().at(0) : "none"; }

  // The order of these fields matters: each path is built from the one before it. As the first
  // field, the temporary directory is also destroyed after all the others.
  QTemporaryDir temp;
  std::filesystem::path root{temp.path().toStdString()};
  std::filesystem::path assets = root / "bundle" / "profiles" / "device_profiles";
  std::filesystem::path external = root / "external";
  bool loadExternal = false;
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();
};

TEST_F(DeviceProfileRepositoryTest, ExternalProfileReplacesTheDeliveredOneOnlyWhenValidatedAndSwitchedOn) {
  auto repo = repository();
  EXPECT_EQ(firstName(runTask(repo->load("ABC"))), "FromAssets");

  // Loading an external profile by this call works with the setting off; the setting only decides
  // what load returns.
  auto external = runTask(repo->loadExternalProfile("ABC"));
  ASSERT_TRUE(external);
  EXPECT_EQ(external->deviceProfileOrigin(), DeviceProfileOrigin::externalStorage);
  // From here the profile is known as valid, yet load still returns the delivered one until the
  // setting is on as well. Both conditions are needed.
  repo->setValidExternalDeviceProfiles({{"ABC", external}});
  EXPECT_EQ(firstName(runTask(repo->load("ABC"))), "FromAssets") << "setting off";

  loadExternal = true;
  EXPECT_EQ(firstName(runTask(repo->load("ABC"))), "FromExternal");
  EXPECT_EQ(runTask(repo->load("ABC"))->deviceProfileOrigin(), DeviceProfileOrigin::externalStorage);
  EXPECT_EQ(firstName(runTask(repo->load("DEF.rev"))), "Revised") << "no valid external one: delivered";

  repo->setValidExternalDeviceProfiles({});
  EXPECT_EQ(firstName(runTask(repo->load("ABC"))), "FromAssets") << "the map is replaced as a whole";
  EXPECT_EQ(runTask(repo->loadInternalProfile("ABC"))->deviceProfileOrigin(), DeviceProfileOrigin::assets);
}

TEST_F(DeviceProfileRepositoryTest, NamesWithOrWithoutExtensionAndInternalNames) {
  auto repo = repository();
  EXPECT_EQ(firstName(runTask(repo->loadInternalProfile("ABC.xml"))), "FromAssets");
  // The name stays as the caller passed it, extension included.
  EXPECT_EQ(runTask(repo->loadInternalProfile("ABC.xml"))->name(), "ABC.xml");
  EXPECT_EQ(runTask(repo->loadInternalProfile("MISSING")), nullptr);
  EXPECT_EQ(runTask(repo->loadInternalProfile("BROKEN")), nullptr);
  // The names come from the file names alone: BROKEN is listed although it does not load, and
  // DEF.rev.xml is cut at its first dot. Loading that file takes the longer name DEF.rev.
  EXPECT_EQ(runTask(repo->getInternalProfileNames()), (std::vector<std::string>{"ABC", "BROKEN", "DEF"}));
}

TEST_F(DeviceProfileRepositoryTest, ProfileNamesNeverLeaveTheirFolder) {
  // The links have an ordinary name and lead to a readable, valid profile, so only the check for
  // links can make them fail.
  std::filesystem::create_symlink(root / "SECRET.xml", assets / "LINK.xml");
  std::filesystem::create_symlink(root / "SECRET.xml", external / "LINK.xml");
  auto repo = repository();
  for (const char* name : {"../SECRET", "../SECRET.xml", "sub/ABC", "..\\SECRET", "/etc/passwd", "..", "", "LINK",
                           "A..B"}) {
    // Cleared for each name, so that the check on the log below cannot be met by the message of an
    // earlier name.
    logger->clear();
    EXPECT_EQ(runTask(repo->loadInternalProfile(name)), nullptr) << name;
    EXPECT_EQ(runTask(repo->loadExternalProfile(name)), nullptr) << name;
    EXPECT_FALSE(logger->texts().empty()) << name;
  }
  EXPECT_EQ(deviceProfileFileName("PROFILE_DDV_07_001A2B"), "PROFILE_DDV_07_001A2B.xml");
  EXPECT_EQ(deviceProfileFileName("KCAT_1.xml"), "KCAT_1.xml");
  // The length is given because the literal would otherwise end at its zero byte. A system call
  // would end the path there too and open a different file from the one checked.
  EXPECT_EQ(deviceProfileFileName(std::string("A\0B", 3)), std::nullopt);
}

// Swaps the checked profile for a link to a file outside the folder just before it is read: the
// moment an attacker would aim for between the path check and the open.
class SwappingLoader final : public files::AssetLoader {
public:
  SwappingLoader(std::filesystem::path file, std::filesystem::path target) : file_(std::move(file)), target_(std::move(target)) {}
  // The old file has to go first, since a link cannot be created over an existing name. The real
  // loader then does the reading, so the refusal under test is its own.
  QCoro::Task<std::string> loadAsset(std::string path) const override {
    std::filesystem::remove(file_);
    std::filesystem::create_symlink(target_, file_);
    co_return co_await files::FileAssetLoader().loadAsset(std::move(path));
  }

private:
  std::filesystem::path file_, target_;
};

TEST_F(DeviceProfileRepositoryTest, AProfileSwappedForALinkAfterTheCheckIsNotFollowed) {
  // One target lies outside the external folder and one inside it: a link is refused for being a
  // link, wherever it leads.
  for (const auto& target : {root / "SECRET.xml", external / "ABC.xml"}) {
    SCOPED_TRACE(target.string());
    write(external / "SWAP.xml", profileWith("Checked"));
    logger->clear();
    auto models = std::make_shared<PartialModelRepositoryImpl>(
        std::make_shared<files::RootBundleAssetLoader>(),
        std::make_shared<SwappingLoader>(external / "SWAP.xml", target),
        [this]() -> QCoro::Task<std::filesystem::path> { return folderOf(external); }, logger);
    EXPECT_FALSE(runTask(models->loadExternalProfile("SWAP")).has_value());
    // An empty result could also come from a missing or malformed file; the logged text ties it to
    // the link.
    EXPECT_NE(logger->all().find("Refusing a link"), std::string::npos) << logger->all();
    // Without this, the write of the second pass would follow the link left by the first and
    // overwrite SECRET.xml instead of making a regular file.
    std::filesystem::remove(external / "SWAP.xml");
  }
  // Nor is anything that is not a regular file opened (a FIFO would block the read forever).
  ASSERT_EQ(::mkfifo((external / "PIPE.xml").c_str(), 0600), 0);
  EXPECT_EQ(runTask(repository()->loadExternalProfile("PIPE")), nullptr);
}

TEST_F(DeviceProfileRepositoryTest, BrokeredSubDeviceProblemsRaise) {
  const std::string points = datapointXml("S", {{"default", "name=SubSerial#access=r#basetype=text"}, {"halvexovrella", ""}}) +
                             datapointXml("V", {{"default", "name=SubValue#access=r#basetype=real"}, {"halvexovrella", ""}});
  // Turns key and value pairs into the property elements that describe sub devices. The number in
  // a key tells which sub device it belongs to.
  auto props = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::string xml;
    for (const auto& [key, value] : entries) xml += std::string("<property key=\"") + key + "\">" + value + "</property>";
    return xml;
  };
  // The spaces around true and after the comma are deliberate: the first case must load and report
  // a mid sensor, so both texts have to be accepted with them.
  const auto complete0 = props({{"subComponent0IsMidSensor", " true "}, {"subComponent0DcriDatapoint", "SubSerial"},
                                {"subComponent0BrokeredDatapointList", "SubValue, SubSerial"},
                                {"subComponent0DataProfileId", "Meter"}, {"subComponent0DataProfileVersion", "2"}});
  // A case without an error must load; otherwise the text is the exact message expected from the
  // exception.
  struct Case {
    std::string properties;
    std::optional<std::string> error;
  };
  // Having no sub device 1 at all is fine, but one of its five properties without the others is an
  // error. Names that are not found are reported together and trimmed: of "SubValue,Gone , Lost"
  // the message lists [Gone, Lost].
  const Case cases[] = {
      {complete0, std::nullopt},
      {complete0 + props({{"subComponent1DcriDatapoint", "SubSerial"}}),
       "BrokeredSlave 1 is invalid. It must contain all of the following properties: IsMidSensor, DcriDatapoint, "
       "BrokeredDatapointList, DataProfileId, DataProfileVersion"},
      {props({{"subComponent0IsMidSensor", "false"}, {"subComponent0DcriDatapoint", "Nope"},
              {"subComponent0BrokeredDatapointList", "SubValue"}, {"subComponent0DataProfileId", "M"},
              {"subComponent0DataProfileVersion", "1"}}),
       "Slave serial number property Nope not found in the device profile"},
      {props({{"subComponent0IsMidSensor", "false"}, {"subComponent0DcriDatapoint", "SubSerial"},
              {"subComponent0BrokeredDatapointList", "SubValue,Gone , Lost"}, {"subComponent0DataProfileId", "M"},
              {"subComponent0DataProfileVersion", "1"}}),
       "Slave properties [Gone, Lost] not found in the device profile"},
  };
  for (const auto& c : cases) {
    write(external / "SUB.xml", profileXml(points, c.properties));
    auto repo = repository();
    try {
      auto profile = runTask(repo->loadExternalProfile("SUB"));
      // The message is evaluated only when the check fails, which is when the error holds a value.
      ASSERT_FALSE(c.error) << *c.error;
      ASSERT_TRUE(profile);
      ASSERT_EQ(profile->brokeredSlaves().size(), 1u);
      EXPECT_TRUE(profile->brokeredSlaves()[0].isMidSensor());
      // SubSerial counts among the properties because the list names it, besides its role as the
      // serial number.
      EXPECT_EQ(profile->brokeredSlaves()[0].deviceProperties.size(), 2u);
    } catch (const InvalidProfileException& e) {
      ASSERT_TRUE(c.error) << e.what();
      EXPECT_EQ(e.message(), *c.error);
      // The message alone comes from message(); what() puts the type name before it and the word
      // null after it.
      EXPECT_EQ(std::string(e.what()), "InvalidProfileException: " + *c.error + " null");
    }
  }
}

TEST(PartialModelFactory, StructureRules) {
  struct Case {
    std::string xml;
    bool valid;
    const char* what;
  };
  // The smallest block that is accepted. The cases below leave out or misplace one piece at a
  // time.
  const std::string dp = "<dataprofiles><dataprofile id=\"i\" version=\"v\"/></dataprofiles>";
  const Case cases[] = {
      {"<r>" + dp + "<subprofile id=\"S\"><datapoint id=\"A\"/></subprofile></r>", true, "minimal"},
      {"<r><subprofile id=\"S\"/></r>", false, "no dataprofiles"},
      {"<r><dataprofiles><dataprofile id=\"i\"/></dataprofiles></r>", false, "no version"},
      {"<r><x>" + dp + "</x></r>", false, "dataprofiles not a direct child"},
      {"<r>" + dp + "<subprofile><datapoint id=\"A\"/></subprofile></r>", false, "subprofile without id"},
      {"<r>" + dp + "<subprofile id=\"S\"><datapoint/></subprofile></r>", false, "datapoint without id"},
      {"<r>" + dp + "<subprofile id=\"S\"><datapoint id=\"A\"></subprofile></r>", false, "tag mismatch"},
      {"", false, "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(PartialModelFactory::fromText(c.xml).has_value(), c.valid) << c.what;

  // Nested subprofiles see the inner data point twice; texts are untrimmed and concatenated.
  auto model = PartialModelFactory::fromText(
      "<r><dataprofiles><dataprofile id=\"i\" version=\"v\"><property key=\"k\">1</property><property>x</property>"
      "<g><property key=\"k\">2</property></g></dataprofile></dataprofiles>"
      "<subprofile id=\"Outer\"><subprofile id=\"Inner\"><datapoint id=\"A\"><aspectvalues aspect=\"default\">"
      "<aspectvalue feature=\"name\"> a<![CDATA[<b>]]><i>c</i> </aspectvalue></aspectvalues></datapoint>"
      "</subprofile></subprofile></r>");
  ASSERT_TRUE(model);
  // Subprofiles are collected at any depth in document order, so the outer one comes first. It
  // also holds the data point of the inner one, which is why A appears in both.
  ASSERT_EQ(model->subprofiles.size(), 2u);
  EXPECT_EQ(model->subprofiles[0].id, "Outer");
  EXPECT_EQ(model->subprofiles[0].datapoints.size(), 1u);
  // Plain text, CDATA and the text of the nested element are joined in order: " a" + "<b>" + "c" +
  // " ".
  EXPECT_EQ(model->subprofiles[1].datapoints.at(0).aspectValueLists.at(0).values.at(0).text, " a<b>c ");
  // Three property elements leave one entry: the one without a key is dropped, and the second k
  // replaces the first. That second one sits inside another element, so nesting does not hide a
  // property.
  EXPECT_EQ(model->dataProfileProperties.properties.size(), 1u);
  EXPECT_EQ(model->dataProfileProperties.getPropertyByName("k"), "2");
}

}  // namespace
}  // namespace halvex
