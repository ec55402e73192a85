#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/services/storage/file_services.h"

namespace halvex::images {

// A photo for a report: the source path, the image bytes and the decoded size (0 x 0 when the
// bytes are not an image).
struct HalvexImage {
  std::string path;
  std::vector<std::uint8_t> bytes;
  int height = 0;
  int width = 0;
};

inline constexpr int kMaxWidth = 1024;
inline constexpr int kMaxHeight = 768;
inline constexpr std::size_t kTargetSize = 60000;

// Brings report photos to a bounded size: fitted into 1024 x 768, re-encoded as JPEG of at most
// 60000 bytes where a quality gives that. Stateless.
class ImageServices {
public:
  // One image per file, in order, processed on a worker of its own.
  static QCoro::Task<std::vector<HalvexImage>> loadAndProcess(std::vector<files::HalvexFile> files);
  static HalvexImage load(const std::string& path);
  static HalvexImage resize(const HalvexImage& image);
  static HalvexImage compress(const HalvexImage& image);
};

// JPEG bytes of an image at a quality (1..100); none when the bytes are no image.
using JpegCompressor = std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>&, int)>;
std::optional<std::vector<std::uint8_t>> compressToQuality(const std::vector<std::uint8_t>& bytes, int quality);

// Bisection on the JPEG quality (from 50, within 1..100) until a result is at most the target and
// less than 2 % under it, or a bound is reached. Never answers a result over the target when a
// tried quality fitted.
std::vector<std::uint8_t> compressToMaxSize(const std::vector<std::uint8_t>& bytes,
                                            const JpegCompressor& compressor = compressToQuality);

}  // namespace halvex::images
