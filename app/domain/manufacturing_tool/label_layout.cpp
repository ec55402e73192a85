/*
 * Works out where labels go on sheets. getPositionOfNextSeries finds the starting cell for one
 * device of a run, and layoutDocument fills cells from such a start, left to right and then down,
 * opening pages as needed. Both use 1-based columns and rows outside and count from 0 inside. The
 * grid and the text lines come from LabelInfo.
 */
#include "domain/manufacturing_tool/label_layout.h"

#include <sstream>

namespace halvex::manufacturing {

std::string PrintingSettings::toString() const {
  std::ostringstream out;
  out << "PrintingSettings(selectedPrinter: " << selectedPrinter << ", printerInfos: [";
  for (size_t i = 0; i < printerInfos.size(); ++i) out << (i > 0 ? ", " : "") << printerInfos[i].name;
  out << "], numberOfLabelsPerDevice: " << numberOfLabelsPerDevice
      << ", nextPrintableColumnPosition: " << nextPrintableColumnPosition
      << ", nextPrintableRowPosition: " << nextPrintableRowPosition << ", projectName: " << projectName
      << ", companyName: " << companyName << ")";
  return out.str();
}

// Counts cells from 0 in reading order and wraps at the end of the sheet. With 3 columns, 9 rows,
// start (2, 1), 4 labels per device and index 2, k is 1 + 0 + 8 = 9, which gives column 1, row 4.
// Columns and rows must not be 0, as both are divisors.
std::pair<int, int> PrintingSettings::getPositionOfNextSeries(int columnsPerPage, int currentEntryIndex,
                                                              int rowsPerPage) const {
  auto mod = [](long long a, long long b) { return ((a % b) + b) % b; };
  // Widened before multiplying, so that large runs do not overflow int.
  long long k = (nextPrintableColumnPosition - 1) + static_cast<long long>(columnsPerPage) * (nextPrintableRowPosition - 1) +
                static_cast<long long>(currentEntryIndex) * numberOfLabelsPerDevice;
  int column = static_cast<int>(mod(k, columnsPerPage)) + 1;
  int row = static_cast<int>(mod(k / columnsPerPage, rowsPerPage)) + 1;
  return {column, row};
}

std::string Size::toString() const {
  std::ostringstream out;
  out << "Size(" << width << ", " << height << ")";
  return out.str();
}

std::string CommonRectangle::toString() const {
  std::ostringstream out;
  out << "CommonRectangle(Point(" << point.x << ", " << point.y << "), " << size.toString() << ")";
  return out.str();
}

Document Layouter::layoutDocument(const PrintJobProperties& job, const DataPointValueProvider& provider,
                                  const std::string& deviceProfile) const {
  const int columns = labelInfo_.columnsPerPage(), rows = labelInfo_.rowsPerPage();
  if (job.nextPrintableColumnPosition < 1 || job.nextPrintableColumnPosition > columns)
    throw PrinterLayoutException("Invalid nextPrintableColumnPosition: " + std::to_string(job.nextPrintableColumnPosition));
  if (job.nextPrintableRowPosition < 1 || job.nextPrintableRowPosition > rows)
    throw PrinterLayoutException("Invalid nextPrintableRowPosition: " + std::to_string(job.nextPrintableRowPosition));
  int column = job.nextPrintableColumnPosition - 1, row = job.nextPrintableRowPosition - 1;

  // Fetched once, so all labels of the job carry the same lines.
  auto lines = labelInfo_.getLabelLines(provider, deviceProfile);
  if (lines.isError()) throw PrinterLayoutException();
  const Layout& layout = labelInfo_.config().layout;
  const LabelLayout& label = layout.label;
  const Borders& page = layout.page.borders;
  Size box{static_cast<double>(label.size.width - label.borders.left - label.borders.right),
           static_cast<double>(label.size.height - label.borders.top - label.borders.bottom)};
  Font font = labelInfo_.getFont(deviceProfile);

  Document document;
  document.pages.emplace_back();
  for (int i = 0; i < job.numberOfLabels; ++i) {
    // Neighbouring labels lie one full label size apart: with a page border of 10, a label border
    // of 2 and a width of 60, column 1 starts at 72.
    Point position{static_cast<double>(page.left + label.borders.left + column * label.size.width),
                   static_cast<double>(page.top + label.borders.top + row * label.size.height)};
    document.pages.back().labels.push_back(Label{position, box, font, *lines.successResponse()});
    if (column < columns - 1) {
      ++column;
    } else {
      column = 0;
      row = row < rows - 1 ? row + 1 : 0;
    }
    // A page is added only if labels remain, so a job that exactly fills a sheet leaves no blank
    // one behind.
    if (column == 0 && row == 0 && i < job.numberOfLabels - 1) document.pages.emplace_back();
  }
  return document;
}

}  // namespace halvex::manufacturing
