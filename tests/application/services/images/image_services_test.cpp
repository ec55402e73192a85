/*
 * Checks the path of a photo from the picker through loading, resizing and compression, and then
 * the pictures delivered for devices. Photos are generated in memory or written to a temporary
 * folder, and the size search also runs against a scripted compressor so that its steps can be
 * predicted. Resizing comes before compression: the first bounds the dimensions, the second only
 * lowers JPEG quality until the bytes fit kTargetSize. The device tests build asset paths and
 * compare them with what is really delivered.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "application/services/device_image_service.h"
#include "shared/assets/assets_directory.h"
#include "application/services/halvex_image_picker.h"
#include "application/services/image_services.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex::images {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A photo-like picture (noise compresses badly, as real photos do) in a given format.
Bytes picture(int width, int height, const char* format = "PNG", bool noisy = false) {
  // The fixed seed gives the same noise on each run, so file sizes stay repeatable. Without noise
  // the pixels form a smooth pattern that depends only on the position.
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random(42);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, noisy ? random() : qRgb(x % 256, y % 256, (x * y) % 256));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(out.begin(), out.end());
}

TEST(ImageServicesTest, PhotosAreFittedWidthFirstThenHeightAndAlwaysReEncoded) {
  struct Case {
    int width, height, expectedWidth, expectedHeight;
  };
  // The limits are 1024 wide and 768 high. 3000x4000 fitted to the width would be about 1365 high,
  // so the height decides and gives 576x768. 800x1600 is narrow enough but too high and becomes
  // 384x768. 640x480 is not enlarged, and 1025x10 keeps its height of 10 after rounding 9.99.
  for (auto& c : std::vector<Case>{{4000, 3000, 1024, 768}, {3000, 4000, 576, 768}, {2048, 600, 1024, 300},
                                   {800, 1600, 384, 768}, {640, 480, 640, 480}, {1025, 10, 1024, 10}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // HalvexImage takes the height before the width, the reverse of the order in Case.
    HalvexImage input{"/photos/a.png", picture(c.width, c.height), c.height, c.width};
    auto resized = ImageServices::resize(input);
    EXPECT_EQ(resized.width, c.expectedWidth);
    EXPECT_EQ(resized.height, c.expectedHeight);
    EXPECT_EQ(resized.path, "/photos/a.png");
    auto decoded = QImage::fromData(resized.bytes.data(), static_cast<int>(resized.bytes.size()), "JPG");
    ASSERT_FALSE(decoded.isNull());  // JPEG, also for a picture that already fitted
    EXPECT_EQ(decoded.width(), c.expectedWidth);
  }
}

// The name ends in .jpg but the content is text. Loading does not throw; it marks the picture with
// size 0, and both processing steps then pass the bytes through unchanged.
TEST(ImageServicesTest, BytesThatAreNoImageAreKeptWithSizeZero) {
  QTemporaryDir dir;
  auto path = dir.filePath("notes.jpg").toStdString();
  std::ofstream(path) << "not a picture at all";
  auto loaded = ImageServices::load(path);
  EXPECT_EQ(loaded.width, 0);
  EXPECT_EQ(loaded.height, 0);
  auto processed = ImageServices::compress(ImageServices::resize(loaded));
  EXPECT_EQ(processed.bytes, loaded.bytes);
  EXPECT_EQ(processed.width, 0);
}

TEST(ImageServicesTest, LoadAndProcessBoundsEveryPhotoInOrderOffTheMainWorker) {
  QTemporaryDir dir;
  std::vector<files::HalvexFile> files;
  for (auto& [name, w, h] : std::vector<std::tuple<std::string, int, int>>{{"big.png", 2000, 1500}, {"small.png", 320, 200}}) {
    auto path = dir.filePath(QString::fromStdString(name)).toStdString();
    // Noise keeps the files large, so the size bound is really put to work, most of all for the
    // first picture.
    auto bytes = picture(w, h, "PNG", true);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files.emplace_back(path);
  }
  auto images = test::runTask(ImageServices::loadAndProcess(files));
  ASSERT_EQ(images.size(), 2u);
  // The results are matched to the files by position, so processing must keep the order of the
  // input. The second picture is within the limits and keeps its width.
  EXPECT_EQ(images[0].path, files[0].path());
  EXPECT_EQ(images[0].width, 1024);
  EXPECT_EQ(images[0].height, 768);
  EXPECT_LE(images[0].bytes.size(), kTargetSize);
  EXPECT_EQ(images[1].width, 320);
  EXPECT_LE(images[1].bytes.size(), kTargetSize);
}

// A compressor whose result size per quality is scripted, recording the qualities tried.
struct ScriptedCompressor {
  explicit ScriptedCompressor(std::function<std::size_t(int)> size) : sizeOf(std::move(size)) {}
  std::function<std::size_t(int)> sizeOf;
  std::vector<int> tried;
  JpegCompressor function() {
    // The function holds a pointer to this object, so the compressor must outlive it and stay
    // where it is.
    return [this](const Bytes&, int quality) -> std::optional<Bytes> {
      tried.push_back(quality);
      // The length is what the script says, and each byte holds the quality, so a test can read
      // from the result which attempt was chosen.
      return Bytes(sizeOf(quality), static_cast<std::uint8_t>(quality));
    };
  }
};

TEST(ImageServicesTest, SizeSearchBisectsTheQualityAndStopsWithinTwoPercentUnderTheTarget) {
  const Bytes large(200000, 1);
  // 50 gives 61000 bytes, which is too much, so the search goes down to 25. Its 40000 bytes fit
  // but waste too much room, so it goes up to 38, and 38 * 1570 = 59660 is close enough to stop.
  ScriptedCompressor scripted{[](int q) -> std::size_t { return q == 50 ? 61000 : q == 25 ? 40000 : q * 1570; }};
  auto result = compressToMaxSize(large, scripted.function());
  EXPECT_EQ(scripted.tried, (std::vector<int>{50, 25, 38}));  // 38 gives 59660: under 2 % below
  EXPECT_EQ(result.size(), 59660u);

  ScriptedCompressor untouched{[](int) -> std::size_t { return 1; }};
  EXPECT_EQ(compressToMaxSize(Bytes(59000, 7), untouched.function()), Bytes(59000, 7));
  EXPECT_TRUE(untouched.tried.empty());  // already under the target: not compressed again
}

TEST(ImageServicesTest, SizeSearchNeverAnswersAnOversizedResultWhenAQualityFitted) {
  const Bytes large(200000, 1);
  // Up to quality 34 everything fits well under the target; from 35 on it is too large. The
  // search ends on its upper bound 35, whose result is too large, while 34 fitted.
  ScriptedCompressor scripted{[](int q) -> std::size_t { return q <= 34 ? 50000 : 70000; }};
  auto result = compressToMaxSize(large, scripted.function());
  EXPECT_EQ(scripted.tried.back(), 35);
  EXPECT_LE(result.size(), kTargetSize);
  // The last attempt was too large, so the search has to remember the best fitting result instead
  // of returning the latest one. The first byte shows that it came from quality 34.
  EXPECT_EQ(result.front(), 34);  // the best quality that fitted

  // When even the lowest quality is too large there is no error: the caller gets a result above
  // the target and has to allow for that.
  ScriptedCompressor nothingFits{[](int) -> std::size_t { return 90000; }};
  auto smallest = compressToMaxSize(large, nothingFits.function());
  EXPECT_EQ(nothingFits.tried.back(), 1);  // quality 1 reached: its result is the answer
  EXPECT_EQ(smallest.size(), 90000u);
}

TEST(ImageServicesTest, RealJpegSearchEndsAtOrUnderTheTarget) {
  auto noisy = ImageServices::resize({"n.png", picture(1200, 900, "PNG", true), 900, 1200});
  // Guards the test itself: a picture already under the target would be returned without any
  // search, and the checks below would prove nothing.
  ASSERT_GT(noisy.bytes.size(), kTargetSize);
  auto compressed = ImageServices::compress(noisy);
  EXPECT_LE(compressed.bytes.size(), kTargetSize);
  // Compression lowers the quality only; the width is still the one resizing gave.
  EXPECT_EQ(compressed.width, 1024);
}

class ScriptedDialogs : public files::FileDialogs {
public:
  std::vector<std::string> answer;
  bool fail = false;
  QCoro::Task<std::optional<std::string>> openFile(std::vector<std::string>) override { co_return std::nullopt; }
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string>, std::string, std::string) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::vector<std::string>> openFiles(std::vector<std::string>) override {
    // Thrown inside a coroutine, this reaches the picker when it awaits the result, as a failing
    // dialog would.
    if (fail) throw std::runtime_error("picker unavailable");
    // Returns a copy, so a test can change the answer between calls.
    co_return std::vector<std::string>(answer);
  }
};

TEST(ImagePickerTest, ChosenPathsBecomeFilesAndAPickerFailureIsAnErrorValue) {
  auto dialogs = std::make_shared<ScriptedDialogs>();
  auto log = std::make_shared<test::RecordingLogger>();
  DialogImagePicker picker(dialogs, log);
  dialogs->answer = {"/p/a.jpg", "/p/b.png"};
  auto picked = test::runTask(picker.pickImages());
  ASSERT_TRUE(picked.isSuccess());
  EXPECT_EQ(*picked.successResponse(), (std::vector<files::HalvexFile>{files::HalvexFile("/p/a.jpg"), files::HalvexFile("/p/b.png")}));
  dialogs->answer.clear();
  // Choosing nothing counts as success with an empty list, not as an error.
  EXPECT_TRUE(test::runTask(picker.pickImages()).successResponse()->empty());

  dialogs->fail = true;
  // The exception must not leave the picker. It becomes an error value whose message joins a fixed
  // text with the exception's own, keeps the cause, and is logged exactly once with the same
  // words.
  auto failed = test::runTask(picker.pickImages());
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.errorResponse()->message(), "Error picking invalid images: picker unavailable");
  EXPECT_TRUE(failed.errorResponse()->rootCause());
  EXPECT_EQ(log->texts(), std::vector<std::string>{"Error picking invalid images: picker unavailable"});
}

// The name is placed between a fixed folder and ".png" whether or not such a file exists, so a
// caller that needs the picture has to check for it. The service's null argument plays no part in
// this.
TEST(DeviceImageServiceTest, PathIsJoinedWithoutCheckingTheAsset) {
  DeviceImageService service(nullptr);
  EXPECT_EQ(service.getDeviceImagePath("VAV_compact"), "assets/profiles/ui_profiles/device_images/VAV_compact.png");
  EXPECT_EQ(service.getDeviceImagePath("missing"), "assets/profiles/ui_profiles/device_images/missing.png");
}

}  // namespace
}  // namespace halvex::images

#include "infrastructure/storage/root_bundle_asset_loader.h"

namespace halvex::images {
namespace {

TEST(DeviceImageServiceTest, DeliveredPictureIsFoundUnderItsPathAndDecodes) {
  auto path = DeviceImageService(nullptr).getDeviceImagePath("default_device");
  auto names = files::deliveredAssetNames();
  // Stops here when the asset is not listed, so a wrong path is reported as such and not as a
  // picture of width 0.
  ASSERT_NE(std::find(names.begin(), names.end(), path), names.end());
  QImage picture(QString::fromStdString(files::deliveredAssetFile(path).string()));
  EXPECT_EQ(picture.width(), 128);
  EXPECT_EQ(picture.height(), 128);
}

// Every picture a delivered UI profile's image rule can name is delivered too, large enough for the
// data panel's picture column (up to about 400 wide) without being scaled up into a blur.
TEST(DeviceImageServiceTest, EveryImageNameOfTheDeliveredUiProfilesHasASharpPicture) {
  std::set<std::string> names;
  // Captures the text between the quotes of a return statement, single or double: return
  // 'VAV_compact' gives VAV_compact.
  const std::regex returned(R"(return\s+['"]([^'"]+)['"])");
  for (const auto& file : std::filesystem::directory_iterator(assetsDirectory() / "profiles" / "ui_profiles")) {
    if (file.path().extension() != ".yaml") continue;
    std::ifstream in(file.path());
    // Set on the key's own line, which is then skipped. It stays set while lines begin with at
    // least four spaces, so a blank line ends the rule as well.
    bool inRule = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("getDeviceImage:") != std::string::npos) { inRule = true; continue; }
      // The rule's body is indented deeper than its key; the next key of its level ends it.
      if (inRule && line.rfind("    ", 0) != 0) inRule = false;
      // One name is taken per line, and the set keeps names used by several profiles from being
      // checked twice.
      if (std::smatch m; inRule && std::regex_search(line, m, returned)) names.insert(m[1]);
    }
  }
  // If no rule were recognised the loop below would have nothing to check and the test would pass
  // without testing anything.
  ASSERT_FALSE(names.empty());
  const DeviceImageService service(nullptr);
  for (const auto& name : names) {
    QImage picture(QString::fromStdString(files::deliveredAssetFile(service.getDeviceImagePath(name)).string()));
    // A picture that cannot be read ends the test here with its name, while one that is merely too
    // narrow lets the others still be checked.
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_GE(picture.width(), 400) << name;
  }
}

}  // namespace
}  // namespace halvex::images
