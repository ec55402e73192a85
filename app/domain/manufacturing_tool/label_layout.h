#pragma once
#include <string>
#include <utility>
#include <vector>

#include "domain/manufacturing_tool/label_info.h"

namespace halvex::manufacturing {

struct PrinterInfo {
  std::string name;
  bool operator==(const PrinterInfo&) const = default;
};

// The printing part of a production run.
struct PrintingSettings {
  std::string selectedPrinter;
  std::vector<PrinterInfo> printerInfos;
  int numberOfLabelsPerDevice = 1;
  int nextPrintableColumnPosition = 1;  // 1-based
  int nextPrintableRowPosition = 1;     // 1-based
  std::string projectName;
  std::string companyName;
  bool operator==(const PrintingSettings&) const = default;
  std::string toString() const;
  // Where the first label of the entry with that 0-based index goes when every earlier device
  // printed its labels in sequence: (column, row), 1-based.
  std::pair<int, int> getPositionOfNextSeries(int columnsPerPage, int currentEntryIndex, int rowsPerPage) const;
};

struct PrintJobProperties {
  int numberOfLabels = 1;
  int nextPrintableColumnPosition = 1;
  int nextPrintableRowPosition = 1;
};

struct Point {
  double x = 0, y = 0;  // mm
  bool operator==(const Point&) const = default;
};
struct Size {
  double width = 0, height = 0;  // mm
  bool operator==(const Size&) const = default;
  std::string toString() const;
};
struct CommonRectangle {
  Point point;
  Size size;
  bool operator==(const CommonRectangle&) const = default;
  std::string toString() const;
};

struct Label {
  Point position;  // top-left corner of the printable box, from the paper's corner
  Size size;
  Font font;
  std::vector<std::string> lines;
  bool operator==(const Label&) const = default;
};
struct Page {
  std::vector<Label> labels;
  bool operator==(const Page&) const = default;
};
struct Document {
  std::vector<Page> pages;
  bool operator==(const Document&) const = default;
};

// Places one device's labels on sheets.
class Layouter {
public:
  explicit Layouter(LabelInfo labelInfo) : labelInfo_(std::move(labelInfo)) {}
  // Throws PrinterLayoutException for a start outside the sheet or a value that cannot be made.
  Document layoutDocument(const PrintJobProperties& job, const DataPointValueProvider& provider,
                          const std::string& deviceProfile) const;

private:
  LabelInfo labelInfo_;
};

}  // namespace halvex::manufacturing
