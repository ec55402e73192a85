/*
 * Saves the chart picture first and the recorded rows next to it, each through QSaveFile, so a
 * failed save leaves an older file of the same name as it was.
 */
#include "ui/workflows/live_trend/live_trend_export.h"

#include <QDir>
#include <QSaveFile>

namespace halvex::ui::workflows {

namespace {
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
}  // namespace

LiveTrendExportResult writeLiveTrendExport(const QString& folder, const std::string& baseName, const QByteArray& png,
                                           const std::string& csv) {
  LiveTrendExportResult result;
  const QString base = QDir(folder).filePath(QString::fromStdString(baseName));
  result.pictureWritten = writeWhole(base + ".png", png);
  if (!result.pictureWritten) return result;
  // The mark goes in front even when `csv` is empty; that file then holds just these three bytes.
  QByteArray text("\xEF\xBB\xBF", 3);
  text += QByteArray::fromStdString(csv);
  result.csvWritten = writeWhole(base + ".csv", text);
  return result;
}

}  // namespace halvex::ui::workflows
