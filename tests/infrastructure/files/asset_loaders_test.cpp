/*
 * Checks the bundle loader, which finds names under assets/ in the delivered folder or an
 * override, and the file loader, which takes a path on disk. They fail differently: the first with
 * FileMissingException, the second with the filesystem_error it met. The override is shared by the
 * process, so the test that sets it also clears it.
 */
#include <fstream>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "support/event_loop.h"

namespace halvex::files {
namespace {

using test::runTask;

TEST(AssetLoadersTest, DeliveredAssetsAreFoundBesideTheAppLibraryAndListed) {
  // The build copies the assets beside the app library; nothing overrides the folder here.
  auto names = deliveredAssetNames();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  auto licence = std::find(names.begin(), names.end(), "assets/licenses/halvex_LicensesV5.2.3_en_windows.html");
  // Stops the test here, since the next step dereferences the iterator.
  ASSERT_NE(licence, names.end());
  auto text = runTask(RootBundleAssetLoader().loadAsset(*licence));
  EXPECT_NE(text.find("<html"), std::string::npos);
}

TEST(AssetLoadersTest, MissingOrEscapingAssetIsFileMissing) {
  // An absent file, a path climbing out with .., an absolute path and a bare folder all end in the
  // same exception.
  for (const char* name : {"assets/licenses/none.html", "assets/../CMakeCache.txt", "/etc/passwd", "assets/"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(runTask(RootBundleAssetLoader().loadAsset(name)), FileMissingException);
  }
}

TEST(AssetLoadersTest, FileLoaderReadsFromDiskAndPassesFailuresThrough) {
  QTemporaryDir dir;
  auto path = dir.filePath("ui.yaml").toStdString();
  std::ofstream(path) << "name: VAV\n";
  EXPECT_EQ(runTask(FileAssetLoader().loadAsset(path)), "name: VAV\n");
  EXPECT_THROW(runTask(FileAssetLoader().loadAsset(path + ".missing")), std::filesystem::filesystem_error);
  // Larger than any profile: refused by its size before a byte is held (2 GB, none of it on disk).
  auto huge = dir.filePath("huge.yaml").toStdString();
  std::ofstream(huge) << "name: VAV\n";
  std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
  EXPECT_THROW(runTask(FileAssetLoader().loadAsset(huge)), std::filesystem::filesystem_error);
  // A file of exactly the limit still loads, so the limit is inclusive.
  std::filesystem::resize_file(huge, FileAssetLoader::kMaxFileSize);
  EXPECT_EQ(runTask(FileAssetLoader().loadAsset(huge)).size(), FileAssetLoader::kMaxFileSize);
}

TEST(AssetLoadersTest, OverrideRedirectsTheAssetFolder) {
  QTemporaryDir dir;
  std::filesystem::create_directories(dir.filePath("x").toStdString());
  std::ofstream(dir.filePath("x/y.txt").toStdString()) << "from override";
  setAssetsDirectoryOverride(dir.path().toStdString());
  // The prefix assets/ stands for the override folder itself, so this reads x/y.txt inside it.
  // Listing puts the prefix back.
  EXPECT_EQ(runTask(RootBundleAssetLoader().loadAsset("assets/x/y.txt")), "from override");
  EXPECT_EQ(deliveredAssetNames(), std::vector<std::string>{"assets/x/y.txt"});
  // Without this, later tests in the process would search a temporary folder that is already
  // deleted.
  setAssetsDirectoryOverride(std::nullopt);
}

}  // namespace
}  // namespace halvex::files
