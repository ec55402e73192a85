/*
 * Tests how UI profile documents are found, cached and merged with their imports, using real YAML
 * files in a temporary folder tree. The first fixture builds a delivered folder and an external
 * folder and hands the repository callbacks for the setting and the external path, so a test can
 * flip the setting while the repository lives. The second fixture reuses that tree but drives the
 * import parser directly, either over files or over a loader whose answers the test releases one
 * by one. Expected log texts are compared in full and in order, so the shared recording logger is
 * part of what is tested.
 */
#include "infrastructure/profiles/ui_profile_repository_impl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <map>

#include "application/profiles/ui_profile/import_files_parser.h"
#include "domain/profiles/profile_exception.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "shared/async/completer.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::runTask;

// Creates missing parent folders first, since opening an ofstream does not. An existing file is
// truncated, and the temporary stream closes at the end of the statement, so the text is on disk
// before the next read.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// `more` is spliced in at the top level between two blocks, so it must itself be top-level YAML.
// Passing "parameters: [\n" leaves a list open, which makes the whole document unparsable.
std::string document(const std::string& description, const std::string& more = "") {
  return "deviceDescription: " + description +
         "\ndemoModeFamily: Water\ndemoModeDefault: true\nstrings:\n  - {name: own, en: Own}\n" + more +
         "\ndeviceDataWidgetConfiguration:\n  kpiDatapoints: []\n  getDeviceImage: return 'X';\n"
         "  deviceDataSections: []\n";
}

// The single property A is what the generated default profile turns into its one parameter, and it
// matches the parameter named A in the external ABC document.
DeviceProfilePtr deviceProfile(const std::string& name) {
  DeviceProperty p;
  p.name = "A";
  return std::make_shared<const DeviceProfile>(name, std::vector<DeviceProperty>{p}, false, std::vector<BrokeredSlave>{},
                                               DeviceProfileOrigin::assets, DataProfile{});
}

// Takes a pointer so that each call reads the fixture's current flag; a test can change
// loadExternal after the repository was built.
QCoro::Task<bool> settingOf(const bool* value) { co_return *value; }
// The path is taken by value, so the coroutine frame owns its copy and does not depend on the
// caller's.
QCoro::Task<std::filesystem::path> folderOf(std::filesystem::path p) { co_return p; }

class UiProfileRepositoryTest : public ::testing::Test {
protected:
  UiProfileRepositoryTest() {
    // The override points at the bundle root, while the documents go to profiles/ui_profiles below
    // it, the folder where the delivered files are looked up.
    setAssetsDirectoryOverride(root / "bundle");
    write(delivered / "ABC.yaml", document("Delivered ABC"));
    write(delivered / "DEF.yaml", document("Named with its extension"));
    write(delivered / "BROKEN.yaml", document("Broken", "parameters: [\n"));
    // This import file exists only in the delivered folder, although the external ABC document
    // below is the one naming it. That sets up the fallback from the external folder to the
    // delivered one.
    write(delivered / "shared/texts.yaml", "strings:\n  - {name: shared, en: Delivered shared}\n");
    write(external / "ABC.yaml", document("External ABC", "importFiles: [shared/texts.yaml]\nparameters:\n"
                                                         "  - {name: A, displayTitle: shared}\n"));
  }
  // The override outlives the fixture object unless it is reset; later tests in the same process
  // would then look for assets in a deleted temporary folder.
  ~UiProfileRepositoryTest() override { setAssetsDirectoryOverride(std::nullopt); }

  // Both callbacks capture the fixture, so the repository must not be used after the test object
  // is gone.
  std::shared_ptr<UiProfileRepositoryImpl> repository() {
    return std::make_shared<UiProfileRepositoryImpl>(
        [this]() { return settingOf(&loadExternal); }, [this]() { return folderOf(external); },
        std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>(), logger);
  }

  // The order of these members matters: root is built from temp, and delivered and external from
  // root. The folder on disk lasts as long as temp does.
  QTemporaryDir temp;
  std::filesystem::path root{temp.path().toStdString()};
  std::filesystem::path delivered = root / "bundle" / "profiles" / "ui_profiles";
  std::filesystem::path external = root / "external";
  bool loadExternal = false;
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();
};

TEST_F(UiProfileRepositoryTest, DeliveredProfilesAreReadOnceByTheirFileName) {
  auto repo = repository();
  const auto abc = runTask(repo->load(deviceProfile("ABC"), "ABC"));
  EXPECT_EQ(abc.deviceDescription(), "Delivered ABC");
  EXPECT_FALSE(abc.isExternal());
  // Without the cache, the next load would return this new text.
  write(delivered / "ABC.yaml", document("Changed on disk"));
  EXPECT_EQ(runTask(repo->load(deviceProfile("ABC"), "ABC")).deviceDescription(), "Delivered ABC");  // cached
  // A name with the extension names the file itself; another spelling gets it appended again.
  EXPECT_EQ(runTask(repo->load(deviceProfile("DEF.yaml"), "DEF.yaml")).deviceDescription(), "Named with its extension");
  // The extension check is case-sensitive: X.YAML does not count as having it, so .yaml is added.
  EXPECT_EQ(uiProfileFileName("X.YAML"), "X.YAML.yaml");
  EXPECT_TRUE(logger->texts().empty());
}

TEST_F(UiProfileRepositoryTest, AMissingDocumentGivesTheDefaultProfileEveryTimeAndABrokenOneFails) {
  auto repo = repository();
  // Each pass logs two lines, the missing file and then the generated default. Four lines after
  // two passes show that the generated profile is not cached: indexes 0 and 2 hold the failure, 1
  // and 3 the notice.
  for (int i = 0; i < 2; ++i) {
    const auto generated = runTask(repo->load(deviceProfile("NONE"), "NONE"));
    EXPECT_TRUE(generated.isGenerated());
    EXPECT_EQ(generated.parameters().size(), 1u);
  }
  const auto texts = logger->texts();
  ASSERT_EQ(texts.size(), 4u);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(texts[i].rfind("Exception: FileMissingException", 0), 0u) << texts[i];
    EXPECT_TRUE(texts[i].ends_with(". Profile NONE not found.")) << texts[i];
  }
  EXPECT_EQ(texts[1], "Default UI Profile generated for NONE.");
  EXPECT_EQ(texts[3], "Default UI Profile generated for NONE.");
  // Asked for the internal profile alone, the repository returns an empty result for a missing
  // document instead of generating a default.
  EXPECT_FALSE(runTask(repo->loadInternalProfile(deviceProfile("NONE"), "NONE")));
  EXPECT_THROW(runTask(repo->load(deviceProfile("BROKEN"), "BROKEN")), YamlParseError);
  EXPECT_THROW(runTask(repo->load(deviceProfile("BROKEN"), "BROKEN")), YamlParseError);  // not cached
  // A name is a file name in the folder, never a path.
  EXPECT_THROW(runTask(repo->load(deviceProfile("x"), "../bundle/ABC")), InvalidProfileException);
}

TEST_F(UiProfileRepositoryTest, ExternalProfilesAreUsedOnceValidAndWithTheSettingOn) {
  auto repo = repository();
  // The setting is still off here: a direct request for the external profile does not depend on
  // it, only load does.
  const auto external = runTask(repo->loadExternalProfile(deviceProfile("ABC"), "ABC"));
  ASSERT_TRUE(external);
  EXPECT_TRUE(external->isExternal());
  // Its import is missing beside it: the delivered folder's file serves.
  EXPECT_EQ(external->parameters().at(0).displayTitle->en, "Delivered shared");
  EXPECT_TRUE(runTask(repo->loadExternalProfileDto("ABC")));
  EXPECT_ANY_THROW(runTask(repo->loadExternalProfileDto("MISSING")));  // the file system's failure

  std::vector<UiProfileMap> published;
  auto subscription = repo->validExternalUiProfilesChangedStream().listen([&](const UiProfileMap& m) { published.push_back(m); });
  // A new listener first gets the current map, which is still empty, and gets it through the event
  // loop. It must arrive before the next change, or the counts below would not hold.
  ASSERT_TRUE(test::processEventsUntil([&] { return published.size() == 1; }));
  EXPECT_TRUE(published[0].empty());

  runTask(repo->load(deviceProfile("ABC"), "ABC"));  // caches the delivered one
  repo->setValidExternalUiProfiles({{"ABC", std::make_shared<const UiProfile>(*external)}});
  // No events are processed after the setter, so the change has to reach the listener during the
  // call itself.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1].size(), 1u);
  // A valid external profile is registered, but with the setting off the delivered one still wins.
  EXPECT_EQ(runTask(repo->load(deviceProfile("ABC"), "ABC")).deviceDescription(), "Delivered ABC");
  loadExternal = true;
  EXPECT_EQ(runTask(repo->load(deviceProfile("ABC"), "ABC")).deviceDescription(), "External ABC");
  // The registered map holds only ABC, so DEF falls back to its delivered document even with the
  // setting on.
  EXPECT_EQ(runTask(repo->load(deviceProfile("DEF.yaml"), "DEF.yaml")).deviceDescription(), "Named with its extension");
}

class ImportFilesTest : public UiProfileRepositoryTest {
protected:
  // The importing document is passed as text; `path` only tells the parser which folder imports
  // are relative to and which name to report, so main.yaml need not exist. runTask finishes before
  // the local parser is destroyed.
  PlainValue merge(const std::string& importing, const std::string& path) {
    auto loader = std::make_shared<files::FileAssetLoader>();
    ImportFilesParser parser(loader, path, parseYamlMapping(importing), logger);
    return runTask(parser.importFilesToUiProfile());
  }
  // Turns the outcome into a string to compare: the exception's message, the name of the type
  // error, or "merged" when nothing was thrown. Other exceptions pass through and fail the test.
  std::string failureOf(const std::string& importing) {
    try {
      merge(importing, (external / "main.yaml").string());
    } catch (const InvalidProfileException& e) {
      return e.message().value_or("");
    } catch (const TypeMismatchError&) {
      return "TypeMismatchError";
    }
    return "merged";
  }
};

// Answers each load only when the test says so, and notes the order in which loads were asked for.
class HeldAssetLoader final : public files::AssetLoader {
public:
  // The path is noted before the coroutine suspends, so `asked` shows the order of requests, not
  // of answers. Asking also creates the entry in `pending`.
  QCoro::Task<std::string> loadAsset(std::string path) const override {
    asked.push_back(path);
    auto answer = pending[path].future();
    co_return co_await answer;
  }
  // Uses at(), so answering a path that has not been asked for throws instead of quietly creating
  // an entry.
  void answer(const std::string& path, const std::string& text) { pending.at(path).complete(text); }
  void fail(const std::string& path) { pending.at(path).completeError(files::FileMissingException("missing " + path)); }

  // Mutable because loadAsset is const in the interface yet has to record the request.
  mutable std::vector<std::string> asked;
  mutable std::map<std::string, Completer<std::string>> pending;
};

// Lets a test hold a merge that is still running and look at its result between answers. The
// exception is stored, so the task itself ends normally; the referenced objects must outlive the
// task.
QCoro::Task<void> mergeInto(ImportFilesParser& parser, std::optional<PlainValue>& merged, std::exception_ptr& failure) {
  try {
    merged = co_await parser.importFilesToUiProfile();
  } catch (...) {
    failure = std::current_exception();
  }
}

std::vector<std::string> namesIn(const PlainValue& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.at("name").get<std::string>());
  return names;
}

TEST_F(ImportFilesTest, ImportsLoadTogetherAndMergeInPathOrderWhateverEndsFirst) {
  auto loader = std::make_shared<HeldAssetLoader>();
  ImportFilesParser parser(loader, "profiles/main.yaml",
                           parseYamlMapping("strings:\n  - {name: own, en: Own}\nimportFiles: [a.yaml, b.yaml, c.yaml]\n"),
                           logger);
  std::optional<PlainValue> merged;
  std::exception_ptr failure;
  // The call runs until the merge waits for its loads, so the requests are already recorded when
  // it returns, without an event loop turn.
  auto running = mergeInto(parser, merged, failure);
  // All three are asked for before any has answered.
  EXPECT_EQ(loader->asked, (std::vector<std::string>{"profiles/a.yaml", "profiles/b.yaml", "profiles/c.yaml"}));
  loader->answer("profiles/c.yaml", "strings:\n  - {name: c, en: C}\nparameters:\n  - {name: Pc}\n");
  loader->answer("profiles/b.yaml", "parameters:\n  - {name: Pb}\n");
  QCoreApplication::processEvents();  // the later imports finish first
  EXPECT_FALSE(merged);
  loader->answer("profiles/a.yaml", "strings:\n  - {name: a, en: A}\n");
  runTask(std::move(running));
  // Rethrowing reports the real cause rather than just an empty result.
  if (failure) std::rethrow_exception(failure);
  ASSERT_TRUE(merged);
  // c answered first but its string still follows a's, and the document's own entry leads. b has
  // no strings and adds nothing here.
  EXPECT_EQ(namesIn(merged->at("strings")), (std::vector<std::string>{"own", "a", "c"}));
  EXPECT_EQ(namesIn(merged->at("parameters")), (std::vector<std::string>{"Pb", "Pc"}));
}

TEST_F(ImportFilesTest, AFailedImportStillWaitsForTheOthersAndLogsInPathOrder) {
  auto loader = std::make_shared<HeldAssetLoader>();
  ImportFilesParser parser(loader, "profiles/main.yaml", parseYamlMapping("importFiles: [a.yaml, b.yaml, c.yaml]\n"), logger);
  std::optional<PlainValue> merged;
  std::exception_ptr failure;
  auto running = mergeInto(parser, merged, failure);
  // c fails first, b then answers with unparsable text and a succeeds last. The log still names b
  // before c, and b's line would be absent if the merge had stopped at c's failure.
  loader->fail("profiles/c.yaml");
  loader->answer("profiles/b.yaml", "parameters: [\n");
  loader->answer("profiles/a.yaml", "parameters:\n  - {name: Pa}\n");
  runTask(std::move(running));
  EXPECT_FALSE(merged);
  ASSERT_TRUE(failure);
  EXPECT_EQ(logger->texts(),
            (std::vector<std::string>{"Import file at profiles/b.yaml could not be opened or parsed as YAML",
                                      "Import file at profiles/c.yaml could not be opened or parsed as YAML",
                                      "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML"}));
}

TEST_F(ImportFilesTest, ListsAreExtendedWithNewNamesInPathOrder) {
  write(external / "sub/one.yaml",
        "strings:\n  - {name: a, en: A}\nparameters:\n  - {name: P}\n  - {name: P, en: taken unchanged}\n"
        "deviceDescription: ignored\nimportFiles: [two.yaml]\n");
  write(external / "sub/two.yaml", "parameters:\n  - {name: Q}\nconfiguredWorkflows:\n  - {name: W}\n");
  // No import list names this file, so being in the same folder must not bring its string in.
  write(external / "sub/three.yaml", "strings:\n  - {name: never, en: Never}\n");
  const auto merged = merge("deviceDescription: main\nstrings:\n  - {name: own, en: Own}\n"
                            "importFiles: [sub/one.yaml, 'sub\\one.yaml', sub/two.yaml]\n",
                            (external / "main.yaml").string());
  EXPECT_EQ(merged["deviceDescription"], "main");
  ASSERT_EQ(merged["strings"].size(), 2u);
  EXPECT_EQ(merged["strings"][0]["name"], "own");
  EXPECT_EQ(merged["strings"][1]["name"], "a");
  ASSERT_EQ(merged["parameters"].size(), 3u);  // absent here: the first import's list as it is
  EXPECT_EQ(merged["parameters"][2]["name"], "Q");
  EXPECT_EQ(merged["configuredWorkflows"].size(), 1u);
  // One line for each list that was extended: strings by one.yaml, parameters by two.yaml. Taking
  // over a list that was absent, such as configuredWorkflows, logs nothing.
  EXPECT_EQ(logger->texts(), (std::vector<std::string>{
                                 "Imported property strings has been added before. Will add new, distinct values from "
                                 "property's list.",
                                 "Imported property parameters has been added before. Will add new, distinct values from "
                                 "property's list."}));
}

TEST_F(ImportFilesTest, ARepeatedNameFailsTheDocument) {
  // The main document must have strings of its own: only then are imported entries added one by
  // one and compared by name. The first a is added and the second collides with it.
  write(external / "twice.yaml", "strings:\n  - {name: a, en: A}\n  - {name: a, en: again}\n");
  EXPECT_EQ(failureOf("strings:\n  - {name: own, en: Own}\nimportFiles: [twice.yaml]\n"),
            "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML");
  EXPECT_EQ(logger->texts(), (std::vector<std::string>{
                                 "Imported property strings has been added before. Will add new, distinct values from "
                                 "property's list.",
                                 "Duplicate entry for import property strings: Entry with name a occurred more than once.",
                                 "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML"}));
}

TEST_F(ImportFilesTest, FailuresLogEveryFileAndOneSummary) {
  write(external / "good.yaml", "parameters:\n  - {name: P}\n");
  write(external / "bad.yaml", "parameters: [\n");
  // The missing file and the unparsable one get a line each, good.yaml gets none, and one summary
  // closes the log. The summary is also the exception's message.
  EXPECT_EQ(failureOf("importFiles: [missing1.yaml, bad.yaml, good.yaml]\n"),
            "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML");
  const std::string folder = external.string() + "/";
  EXPECT_EQ(logger->texts(),
            (std::vector<std::string>{"Import file at " + folder + "missing1.yaml could not be opened or parsed as YAML",
                                      "Import file at " + folder + "bad.yaml could not be opened or parsed as YAML",
                                      "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML"}));
  logger->clear();
  // Here the name P is already in the importing document, and the import repeating it fails the
  // merge just as a repeat within one import does.
  EXPECT_EQ(failureOf("parameters:\n  - {name: P}\nimportFiles: [good.yaml]\n"),
            "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML");
  // Wrong shapes are a separate kind of failure: a plain string instead of an import list, and a
  // number where a list would have to be extended.
  EXPECT_EQ(failureOf("importFiles: good.yaml\n"), "TypeMismatchError");
  EXPECT_EQ(failureOf("parameters: 3\nimportFiles: [good.yaml]\n"), "TypeMismatchError");
}

TEST_F(ImportFilesTest, ImportsMayNotLeaveTheFolderOfTheImportingProfile) {
  // The file really exists, so a refusal cannot be mistaken for a failed open.
  write(root / "secret.yaml", "strings:\n  - {name: s, en: Secret}\n");
  // Covers climbing out directly, climbing out after entering a subfolder, backslash separators,
  // absolute paths and a drive letter.
  const std::vector<std::string> refused = {"../secret.yaml", "sub/../../secret.yaml", "..\\secret.yaml",
                                            (root / "secret.yaml").string(), "C:\\secret.yaml", "/etc/passwd"};
  for (const auto& entry : refused) {
    SCOPED_TRACE(entry);
    // Single quotes keep the backslashes literal in YAML, and the message repeats the entry
    // exactly as written.
    EXPECT_EQ(failureOf("importFiles: ['" + entry + "']\n"),
              "Import file " + entry + " refused: imports must be relative paths inside the profile's folder");
  }
  EXPECT_TRUE(logger->texts().empty());  // nothing was opened
}

TEST_F(ImportFilesTest, ALinkedFolderLeadingOutOfTheProfilesFolderIsRefused) {
  // The path reads as inside; the folder link makes it a file outside, which must not be read.
  write(root / "elsewhere/common_strings.yaml", "strings:\n  - {name: s, en: Secret}\n");
  // The entry contains no parent step, so it passes the check on the path text. It fails later,
  // when the file is loaded, and is therefore reported like an unreadable import and not with the
  // refusal message.
  std::filesystem::create_directory_symlink(root / "elsewhere", external / "link");
  EXPECT_EQ(failureOf("importFiles: [link/common_strings.yaml]\n"),
            "Import file(s) for UI Profile main.yaml could not be opened or parsed as YAML");
  EXPECT_EQ(logger->texts().front(),
            "Import file at " + (external / "link/common_strings.yaml").string() + " could not be opened or parsed as YAML");
  // A link that stays inside the folder is followed.
  write(external / "sub/common_strings.yaml", "strings:\n  - {name: t, en: Shared}\n");
  std::filesystem::create_directory_symlink(external / "sub", external / "alias");
  EXPECT_EQ(merge("importFiles: [alias/common_strings.yaml]\n", (external / "main.yaml").string())["strings"][0]["name"], "t");
}

}  // namespace
}  // namespace halvex
