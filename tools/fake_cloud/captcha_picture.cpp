#include "fake_cloud/captcha_picture.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace fake_cloud {
namespace {

// Digits 0 to 9 on a 3 x 5 grid, one row per entry, the left column in the highest bit.
constexpr std::array<std::array<uint8_t, 5>, 10> kGlyphs{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};
constexpr int kCell = 6;    // pixels per grid square
constexpr int kMargin = 12;

void putBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  putBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string captchaPicture(const std::string& digits) {
  const int count = static_cast<int>(digits.size());
  const int width = 2 * kMargin + count * 4 * kCell - kCell;
  const int height = 2 * kMargin + 5 * kCell;
  // Grey rows, each after its filter byte (0: none).
  std::vector<uint8_t> rows(static_cast<size_t>(height) * (width + 1), 0xF2);
  for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y) * (width + 1)] = 0;
  for (int i = 0; i < count; ++i) {
    const char digit = digits[static_cast<size_t>(i)];
    if (digit < '0' || digit > '9') continue;
    const auto& glyph = kGlyphs[static_cast<size_t>(digit - '0')];
    // Each digit a little higher or lower than the one before, as captchas draw them.
    const int left = kMargin + i * 4 * kCell;
    const int top = kMargin + (i % 2 == 0 ? -2 : 2);
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx) {
        if (!(glyph[static_cast<size_t>(gy)] & (4 >> gx))) continue;
        for (int py = 0; py < kCell; ++py)
          for (int px = 0; px < kCell; ++px) {
            const int x = left + gx * kCell + px, y = top + gy * kCell + py;
            rows[static_cast<size_t>(y) * (width + 1) + 1 + x] = 0x30;
          }
      }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit greyscale, deflate, no filter, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace fake_cloud
