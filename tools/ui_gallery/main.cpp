// ui_gallery FOLDER: renders every component of the UI library in each state into FOLDER.
#include <QApplication>
#include <QTextStream>

#include "halvex_ui_library/theme/text_style.h"
#include "ui_gallery/gallery.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() != 2 || arguments[1].startsWith(QLatin1Char('-'))) {
    QTextStream(stderr) << "usage: ui_gallery FOLDER\n";
    return 2;
  }
  halvex::ui_library::registerHalvexTextFont();
  const QStringList written = halvex::gallery::renderGallery(arguments[1]);
  const auto planned = halvex::gallery::plannedShots().size();
  QTextStream(stdout) << written.size() << " files written to " << arguments[1] << "\n";
  return written.size() == static_cast<qsizetype>(planned) + 1 ? 0 : 1;
}
