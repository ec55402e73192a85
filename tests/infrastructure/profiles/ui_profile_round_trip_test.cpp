#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/profiles/ui_profile/yaml_parser.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::runTask;

// The UI profile documents delivered with the program: the files of the folder the repository
// reads them from (imports lie in a folder below).
std::vector<std::string> deliveredDocuments() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(assetsDirectory() / "profiles" / "ui_profiles"))
    if (entry.is_regular_file() && entry.path().extension() == ".yaml") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The keys of `source` that carry a value and are missing from `written`, as paths; maps and lists
// of the same length are followed.
void collectMissingKeys(const PlainValue& source, const PlainValue& written, const std::string& path,
                        std::vector<std::string>& missing) {
  if (source.is_object() && written.is_object()) {
    for (const auto& [key, value] : source.items()) {
      if (value.is_null()) continue;
      if (!written.contains(key)) missing.push_back(path + "/" + key);
      else collectMissingKeys(value, written.at(key), path + "/" + key, missing);
    }
  } else if (source.is_array() && written.is_array() && source.size() == written.size()) {
    for (size_t i = 0; i < source.size(); ++i)
      collectMissingKeys(source.at(i), written.at(i), path + "/" + std::to_string(i), missing);
  }
}

// Each delivered document, read with its imports, written back and read again, gives the same
// records; writing those gives the same document again, and nothing the document states is left out.
TEST(DeliveredUiProfileRoundTrip, ReadWriteReadGivesTheSameDocument) {
  const auto documents = deliveredDocuments();
  ASSERT_FALSE(documents.empty());
  YamlParser parser(std::make_shared<files::RootBundleAssetLoader>());
  for (const auto& name : documents) {
    SCOPED_TRACE(name);
    const std::string path = std::string(kUiProfilesAssetFolder) + "/" + name;
    const PlainValue merged = runTask(parser.readMerged(path, ""));
    const UiProfileDto read = UiProfileDto::fromJson(merged);
    const PlainValue written = read.toJson();
    const UiProfileDto reread = UiProfileDto::fromJson(written);
    EXPECT_TRUE(reread == read) << "written: " << written.dump(1);
    EXPECT_EQ(reread.toJson(), written);

    PlainValue stated = merged;
    stated.erase("importFiles");  // merged in, not a record of its own
    std::vector<std::string> missing;
    collectMissingKeys(stated, written, "", missing);
    EXPECT_EQ(missing, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace halvex
