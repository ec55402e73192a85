/*
 * Runs ValidateExternalProfileUseCase on real files in a temporary home, with fakes for the
 * repositories and the script check. Device profiles are really parsed from the folder, while the
 * UI repository finds nothing, so no UI profile can pass here. Both fakes keep the last set
 * registered with them, and the tests compare these sets and the returned errors. The second test
 * points to a folder that does not exist and expects that nothing is registered or reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/use_cases/external_profiles/validate_external_profile_use_case.h"
#include "qvbus_simulator/profile_device.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex {
namespace {

namespace fs = std::filesystem;

// Answers every directory request with the same path, so it does not matter which directory the
// use case asks for.
class Folder final : public storage::StoragePathProvider {
public:
  explicit Folder(fs::path p) : path(std::move(p)) {}
  QCoro::Task<fs::path> getLogFileDirectory() override { co_return path; }
  QCoro::Task<fs::path> getDatabaseDirectory() override { co_return path; }
  QCoro::Task<fs::path> getExternalProfilesDirectory() override { co_return path; }
  QCoro::Task<fs::path> getSettingsDirectory() override { co_return path; }
  QCoro::Task<fs::path> getSecretsDirectory() override { co_return path; }
  QCoro::Task<fs::path> getReportsDirectory() override { co_return path; }
  QCoro::Task<fs::path> getDocumentsDirectory() override { co_return path; }
  QCoro::Task<fs::path> getAgentBinariesDirectory() override { co_return path; }
  fs::path path;
};

// External device profiles are the folder's files; "load" sees the registered valid ones.
class FolderDeviceProfiles final : public DeviceProfileRepository {
public:
  explicit FolderDeviceProfiles(fs::path f) : folder(std::move(f)) {}
  QCoro::Task<DeviceProfilePtr> load(std::string name) override {
    auto it = valid.find(name);
    co_return it == valid.end() ? nullptr : it->second;
  }
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  // Parses the file again on each call and gives null when the simulator's loader returns no
  // profile, as the test expects for the broken XML.
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string name) override {
    auto p = simulation::loadProfileFile(folder.string(), name);
    co_return p ? std::make_shared<DeviceProfile>(std::move(*p)) : nullptr;
  }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  // Replaces the whole set. The counter tells a call with an empty map from no call at all, which
  // the map alone could not show.
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr> profiles) override {
    valid = std::move(profiles);
    ++registrations;
  }
  fs::path folder;
  std::map<std::string, DeviceProfilePtr> valid;
  int registrations = 0;
};

// Each load reports that nothing was found, whatever lies in the folder. A YAML file that has its
// device profile is therefore still reported as invalid.
class NoUiProfiles final : public UiProfileRepository {
public:
  QCoro::Task<UiProfile> load(DeviceProfilePtr, std::string) override { co_return UiProfile(); }
  QCoro::Task<std::optional<UiProfile>> loadInternalProfile(DeviceProfilePtr, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::optional<UiProfile>> loadExternalProfile(DeviceProfilePtr, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::optional<UiProfileDto>> loadExternalProfileDto(std::string) override { co_return std::nullopt; }
  void setValidExternalUiProfiles(UiProfileMap profiles) override { valid = std::move(profiles); }
  Stream<UiProfileMap> validExternalUiProfilesChangedStream() override { return subject.stream(); }
  // This entry disappears only when a new set is registered, also an empty one; if it is still
  // there, the setter was not called.
  UiProfileMap valid{{"stale", nullptr}};
  BroadcastSubject<UiProfileMap> subject;
};

// Never finds a syntax error, so scripts cannot add errors to those the tests expect.
class NoScriptErrors final : public JavaScriptValidator {
public:
  QCoro::Task<void> init() override { co_return; }
  std::vector<std::string> getSyntaxErrorMessages(const std::string&, const std::vector<std::string>&) override { return {}; }
};

TEST(ValidateExternalProfileUseCaseTest, ValidFilesAreRegisteredAndEveryOtherProfileFileIsReported) {
  test::TempHome home;
  const fs::path folder = home.dataHome() / "external";
  fs::create_directories(folder);
  // A real profile from the source tree, since the one valid case has to pass the actual parser.
  fs::copy_file(fs::path(HALVEX_SOURCE_DIR) / "assets/profiles/device_profiles/PROFILE_DDV_01_000001.xml",
                folder / "PROFILE_DDV_01_000001.xml");
  std::ofstream(folder / "PROFILE_BROKEN.xml") << "<not a profile";
  // This file and PROFILE_SHORT.yml must be skipped without an error; the exact count of three
  // errors below proves it.
  std::ofstream(folder / "OTHER_PROFILE.xml") << "ignored: no accepted prefix";
  std::ofstream(folder / "PROFILE_SHORT.yml") << "ignored: not .yaml";
  std::ofstream(folder / "PROFILE_ALONE.yaml") << "name: PROFILE_ALONE";
  // Its device profile is valid, so the check for a partner passes and the error comes from the
  // fake, which returns no content for it.
  std::ofstream(folder / "PROFILE_DDV_01_000001.yaml") << "name: PROFILE_DDV_01_000001";

  auto devices = std::make_shared<FolderDeviceProfiles>(folder);
  auto ui = std::make_shared<NoUiProfiles>();
  ValidateExternalProfileUseCase useCase({devices, ui, std::make_shared<NoScriptErrors>(), std::make_shared<Folder>(folder),
                                          [](const std::string&) { return true; }});
  auto errors = test::runTask(useCase.execute());

  std::string reported;
  // Joined only as a failure message, to show why a profile was not registered.
  for (const auto& e : errors) reported += e.toString() + "\n";
  ASSERT_EQ(devices->valid.size(), 1u) << reported;
  EXPECT_TRUE(devices->valid.count("PROFILE_DDV_01_000001"));
  EXPECT_TRUE(ui->valid.empty()) << "the sets are replaced, also by an empty one";
  std::vector<std::string> files;
  for (const auto& e : errors) files.push_back(e.profileName);
  // Device profiles first; the UI profiles each with their one reason.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], "PROFILE_BROKEN.xml");
  EXPECT_EQ(errors[0].errorMessages, (std::vector<std::string>{"Device Profile is not a valid XML file."}));
  // The two UI errors are told apart by name, so the test does not depend on the order in which
  // they come.
  for (size_t i = 1; i < 3; ++i) {
    if (errors[i].profileName == "PROFILE_ALONE.yaml")
      EXPECT_EQ(errors[i].errorMessages,
                (std::vector<std::string>{"UI Profile does not have a corresponding Device Profile."}));
    else
      EXPECT_EQ(errors[i], (ExternalProfileError{"PROFILE_DDV_01_000001.yaml", {"UI Profile is not a valid YAML file."}}));
  }
}

TEST(ValidateExternalProfileUseCaseTest, AMissingFolderIsNoErrorAndKeepsTheRegisteredProfiles) {
  test::TempHome home;
  auto devices = std::make_shared<FolderDeviceProfiles>(home.dataHome() / "none");
  auto ui = std::make_shared<NoUiProfiles>();
  // The folder "none" is never created. The empty function at the end is enough because there is
  // no file to check.
  ValidateExternalProfileUseCase useCase({devices, ui, std::make_shared<NoScriptErrors>(),
                                          std::make_shared<Folder>(home.dataHome() / "none"), {}});
  EXPECT_TRUE(test::runTask(useCase.execute()).empty());
  EXPECT_EQ(devices->registrations, 0);
  // The seeded entry is still there, so the missing folder did not clear the UI profiles.
  EXPECT_EQ(ui->valid.size(), 1u);
}

}  // namespace
}  // namespace halvex
