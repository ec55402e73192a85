// ui_gallery FOLDER [--shard=K/N]: renders every component of the UI library in each state
// into FOLDER; with --shard only the K-th of N equal shares (0-based), so that N processes
// can render the gallery together.
#include <QApplication>
#include <QRegularExpression>
#include <QTextStream>

#include "halvex_ui_library/theme/text_style.h"
#include "ui_gallery/gallery.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  int shard = 0;
  int shards = 1;
  bool valid = arguments.size() == 2 || arguments.size() == 3;
  if (valid && arguments[1].startsWith(QLatin1Char('-'))) valid = false;
  if (valid && arguments.size() == 3) {
    const auto match = QRegularExpression(QStringLiteral("^--shard=(\\d{1,3})/(\\d{1,3})$")).match(arguments[2]);
    valid = match.hasMatch();
    if (valid) {
      shard = match.captured(1).toInt();
      shards = match.captured(2).toInt();
      valid = shards >= 1 && shard < shards;
    }
  }
  if (!valid) {
    QTextStream(stderr) << "usage: ui_gallery FOLDER [--shard=K/N]  (0 <= K < N)\n";
    return 2;
  }
  halvex::ui_library::registerHalvexTextFont();
  const QStringList written = halvex::gallery::renderGallery(arguments[1], shard, shards);
  const auto planned = static_cast<qsizetype>(halvex::gallery::plannedShots().size());
  const qsizetype share = (planned - shard + shards - 1) / shards;
  QTextStream(stdout) << written.size() << " files written to " << arguments[1] << "\n";
  return written.size() == share + (shard == 0 ? 1 : 0) ? 0 : 1;
}
