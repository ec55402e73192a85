#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/manufacturing_tool/print_label_exceptions.h"
#include "shared/results/result.h"

namespace halvex::manufacturing {

enum class PageFormat { a4, letter };
struct PaperDimensions {
  double width, height;  // mm
};
PaperDimensions dimensionsOf(PageFormat format);
std::string paperName(PageFormat format);  // "A4", "Letter"

struct Borders {
  int top = 0, bottom = 0, left = 0, right = 0;
  bool operator==(const Borders&) const = default;
};
struct LabelLayoutSize {
  int height = 0, width = 0;
  bool operator==(const LabelLayoutSize&) const = default;
};
struct PageLayout {
  PageFormat format = PageFormat::a4;
  Borders borders;
  bool operator==(const PageLayout&) const = default;
};
struct LabelLayout {
  LabelLayoutSize size;
  Borders borders;
  bool operator==(const LabelLayout&) const = default;
};
struct Layout {
  PageLayout page;
  LabelLayout label;
  bool operator==(const Layout&) const = default;
};

enum class DataValueType { device, display, date, deviceListPosition, custom };
struct DataValue {
  DataValueType type = DataValueType::device;
  std::string name;
  std::optional<std::string> format;  // dates only
  bool operator==(const DataValue&) const = default;
};
struct LabelLine {
  std::string text;
  std::vector<DataValue> values;  // value n fills {n}
  bool operator==(const LabelLine&) const = default;
};
struct LabelContent {
  std::string deviceProfile;
  std::optional<std::string> fontName;
  std::optional<double> fontSize;
  std::vector<LabelLine> lines;
  bool operator==(const LabelContent&) const = default;
};
struct LabelConfig {
  Layout layout;
  std::vector<LabelContent> contents;
  bool operator==(const LabelConfig&) const = default;
};

struct Font {
  std::string fontName;
  double fontSize = 10;  // points
  bool operator==(const Font&) const = default;
  std::string toString() const;  // "Font(<name>, <size> pt)"
};
inline const Font kDefaultLabelFont{"Lucida Console", 10};

class DataPointValueProvider;

// A label configuration: sheet geometry and, per device profile, the label's text lines.
class LabelInfo {
public:
  // Configuration files larger than this are refused unread.
  static constexpr size_t kMaxFileSize = 1024 * 1024;
  // Borders lie from 0 to this, the longest side of the largest sheet (A4): a negative page border
  // would widen the sheet to millions of columns, and far larger ones overflow the layout's sums.
  static constexpr int kLongestSheetSide = 297;

  // Every problem of the text at once, or the configuration with its page grid.
  static Result<LabelInfo, LabelProblems> createFromXmlString(std::string_view text);

  const LabelConfig& config() const { return config_; }
  int columnsPerPage() const { return columnsPerPage_; }
  int rowsPerPage() const { return rowsPerPage_; }
  std::vector<std::string> getDeviceProfileNames() const;
  Result<std::vector<std::string>, LabelProblem> getDeviceValues(const std::string& deviceProfile) const;
  Result<std::vector<std::string>, LabelProblem> getDisplayValues(const std::string& deviceProfile) const;
  const LabelContent* contentOf(const std::string& deviceProfile) const;
  // The content's font when it names both font and size, else the default font.
  Font getFont(const std::string& deviceProfile) const;
  // The finished lines (placeholders filled, empty lines left out), or every problem in line order.
  Result<std::vector<std::string>, LabelProblems> getLabelLines(const DataPointValueProvider& provider,
                                                                const std::string& deviceProfile) const;
  bool operator==(const LabelInfo&) const = default;

private:
  LabelConfig config_;
  int columnsPerPage_ = 1;
  int rowsPerPage_ = 1;
};

// The text of one value for the device of a profile, or its problem.
Result<std::string, LabelProblem> getValueString(const DataValue& value, const DataPointValueProvider& provider,
                                                 const std::string& deviceProfile);

// Where the label values come from for one device and print job.
class DataPointValueProvider {
public:
  virtual ~DataPointValueProvider() = default;
  virtual std::optional<std::string> getDeviceValue(const std::string& dataPointName) const = 0;
  virtual std::optional<std::string> getDisplayValue(const std::string& parameterName) const = 0;
  virtual std::optional<std::string> getCustomValue(const std::string& name) const = 0;
  virtual int currentDevice() const = 0;  // 1-based place in the production file
  virtual int lastDevice() const = 0;     // number of entries
  // The current date: with the pattern when given, else the user's short date.
  virtual std::string getDateValue(const std::optional<std::string>& pattern) const = 0;
};

}  // namespace halvex::manufacturing
