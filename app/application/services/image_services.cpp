/*
 * Loads photos, scales them down and re-encodes them as JPEG towards a byte limit. Each file
 * passes through load, resize and compress in that order, on a background thread whose outcome
 * comes back through a completer. Bytes that cannot be decoded travel through unchanged with size
 * 0 x 0 instead of raising, so the list still has one entry per file.
 */
#include "application/services/image_services.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <QBuffer>
#include <QImage>

#include "shared/async/completer.h"

namespace halvex::images {
namespace {

// Qt recognises the format from the content; undecodable bytes give a null image, which callers
// test for.
QImage decode(const std::vector<std::uint8_t>& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG", quality)) return std::nullopt;
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

HalvexImage withDecodedSize(std::string path, std::vector<std::uint8_t> bytes) {
  // Must run before the bytes are moved into the result.
  auto image = decode(bytes);
  return {std::move(path), std::move(bytes), image.isNull() ? 0 : image.height(), image.isNull() ? 0 : image.width()};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> compressToQuality(const std::vector<std::uint8_t>& bytes, int quality) {
  auto image = decode(bytes);
  if (image.isNull()) return std::nullopt;
  return encodeJpeg(image, quality);
}

HalvexImage ImageServices::load(const std::string& path) {
  // A file that cannot be opened yields no bytes, and so an empty 0 x 0 image rather than an
  // error.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return withDecodedSize(path, std::move(bytes));
}

HalvexImage ImageServices::resize(const HalvexImage& input) {
  QImage image = decode(input.bytes);
  if (image.isNull()) return input;
  // Shrinks by width first, then by height if still too tall; smaller images are not enlarged.
  // 4000 x 3000 becomes 1024 x 768 in one step; 3000 x 4000 becomes 1024 x 1365, then 576 x 768.
  if (image.width() > kMaxWidth) {
    int height = static_cast<int>(std::lround(double(kMaxWidth) / image.width() * image.height()));
    image = image.scaled(kMaxWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (image.height() > kMaxHeight) {
    int width = static_cast<int>(std::lround(double(kMaxHeight) / image.height() * image.width()));
    image = image.scaled(width, kMaxHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Top quality here leaves the real size reduction to compress.
  auto jpeg = encodeJpeg(image, 100);
  if (!jpeg) return input;
  return {input.path, std::move(*jpeg), image.height(), image.width()};
}

HalvexImage ImageServices::compress(const HalvexImage& image) {
  return withDecodedSize(image.path, compressToMaxSize(image.bytes));
}

std::vector<std::uint8_t> compressToMaxSize(const std::vector<std::uint8_t>& bytes, const JpegCompressor& compressor) {
  if (bytes.size() <= kTargetSize) return bytes;
  int quality = 50, low = 1, high = 100;
  std::optional<std::vector<std::uint8_t>> bestFit;  // the result of the highest quality that fitted
  int bestFitQuality = 0;
  for (;;) {
    // Each try starts from the original bytes, so the losses of earlier tries do not add up.
    auto result = compressor(bytes, quality);
    // On a failed encoding the best fitting result so far is used, or else the input as it came.
    if (!result) return bestFit ? *bestFit : bytes;
    double ratio = double(result->size()) / double(kTargetSize);
    if (ratio <= 1 && quality > bestFitQuality) {
      bestFit = *result;
      bestFitQuality = quality;
    }
    // The search ends at a bound. If even quality 1 is too big, after 50, 25, 13, 7, 4, 2 and 1,
    // that oversized result is returned, as nothing fitted.
    if (quality == low || quality == high) return ratio > 1 && bestFit ? *bestFit : *result;
    if (ratio > 1) {
      high = quality;
      // Close enough means more than 58800 of the 60000 bytes; further tries would gain little.
      quality = (quality + low) / 2;
    } else if (ratio == 1 || 1 - ratio < 0.02) {
      return *result;
    } else {
      low = quality;
      // Rounds up so that the upper bound can be reached: from 99 and 100 it gives 100, where
      // rounding down would stay at 99.
      quality = (quality + high + 1) / 2;
    }
  }
}

QCoro::Task<std::vector<HalvexImage>> ImageServices::loadAndProcess(std::vector<files::HalvexFile> files) {
  Completer<std::vector<HalvexImage>> completer;
  // Decoding, scaling and encoding stay off the main worker; the photos go one after another.
  std::thread([files = std::move(files), completer]() mutable {
    // An exception leaving a thread function would end the program, so it is handed to the
    // completer instead. The thread is detached and therefore owns its files and its own copy of
    // the completer.
    try {
      std::vector<HalvexImage> images;
      for (const auto& file : files) images.push_back(compress(resize(load(file.path()))));
      completer.complete(std::move(images));
    } catch (...) {
      completer.completeError(std::current_exception());
    }
  }).detach();
  co_return co_await completer.future();
}

}  // namespace halvex::images
