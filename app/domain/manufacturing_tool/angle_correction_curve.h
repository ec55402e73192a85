#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvex::manufacturing {

struct CurvePoint {
  int64_t relPosition = 0;  // shown divided by 100
  double factorF = 0;
  int64_t gain = 0;
  int64_t offset = 0;
  bool operator==(const CurvePoint&) const = default;
};

// The 22 points of a device's angle-correction curve, in file order.
struct AngleCorrectionCurve {
  static constexpr size_t kPointCount = 22;
  std::vector<CurvePoint> points;
  bool operator==(const AngleCorrectionCurve&) const = default;
};

struct AngleCorrectionCurveFile {
  std::string path;
  AngleCorrectionCurve curve;
  std::string name() const;
  bool operator==(const AngleCorrectionCurveFile&) const = default;
};

// Why a curve file was refused, with the place in the file where that is known, in the file's own
// terms (element names, lines). Screens say it in the user's language; text() is the English
// wording for the log.
struct CurveFileProblem {
  enum class Kind {
    unreadable, tooLarge, notXml, documentType, elementMissing, notAWholeNumber, notANumber, pointCount, notRising
  };
  Kind kind = Kind::unreadable;
  int64_t line = 0;      // 1-based line of the document (notXml) or of the point
  int64_t point = 0;     // 1-based, in document order
  std::string element{};  // the point's child element
  std::string value{};    // as written, trimmed and shortened
  int64_t count = 0;     // points found (pointCount)
  std::string previous{};  // the RelPosition of the point before (notRising)
  bool operator==(const CurveFileProblem&) const = default;
  std::string text() const;
};

namespace AngleCorrectionCurveFactory {
// Curve files larger than this are refused unread.
inline constexpr size_t kMaxFileSize = 256 * 1024;
// Every CurvePoint element of the document, wherever it stands; none for a document that is
// malformed, declares a DTD, misses or mistypes a value, holds other than 22 points, or whose
// relative positions do not rise from point to point.
std::optional<AngleCorrectionCurve> fromXml(std::string_view text);
// The same, saying why a document is no curve.
std::variant<AngleCorrectionCurve, CurveFileProblem> parseXml(std::string_view text);
}  // namespace AngleCorrectionCurveFactory

// A value as the device stores it: a 16-bit word, high byte first (two's complement, low 16 bits).
std::vector<uint8_t> curveWord(int64_t value);

}  // namespace halvex::manufacturing
