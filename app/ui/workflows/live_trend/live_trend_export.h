#pragma once
#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace halvex::ui::workflows {

// The files of one live-trend export: "<base>.png" and "<base>.csv" (UTF-8 with its byte-order
// mark) in `folder`, each written whole or not at all. Answers the files written; a file that
// cannot be written ends the export with what was written so far.
struct LiveTrendExportResult {
  bool pictureWritten = false;
  bool csvWritten = false;
  bool anyWritten() const { return pictureWritten || csvWritten; }
};
LiveTrendExportResult writeLiveTrendExport(const QString& folder, const std::string& baseName, const QByteArray& png,
                                           const std::string& csv);

}  // namespace halvex::ui::workflows
