/*
 * Offers Qt's static file dialogs as coroutines that return standard strings. Each call gets its
 * starting folder from startFolder() and, after a pick, hands the path to remember() for the next
 * call. Opening and saving share that folder, and addFileDialogs() registers a single instance, so
 * it also carries over between callers.
 */
#include "ui/dialogs/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "shared/ioc/service_provider.h"

namespace halvex::ui {

std::string nameFilterOf(const std::vector<std::string>& extensions) {
  // With an empty filter Qt shows all files.
  if (extensions.empty()) return {};
  std::string filter = "Files (";
  // Extensions come without a dot, as "*." is added here; only the second and later ones get a
  // separating space.
  for (size_t i = 0; i < extensions.size(); ++i) filter += (i ? " *." : "*.") + extensions[i];
  return filter + ")";
}

QString QtFileDialogs::startFolder(bool pictures) const {
  // Checked on each call, since the folder may have been deleted since the last pick. While it
  // exists, the pictures flag has no effect.
  if (!lastFolder_.isEmpty() && QDir(lastFolder_).exists()) return lastFolder_;
  const QString standard =
      QStandardPaths::writableLocation(pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
  return !standard.isEmpty() && QDir(standard).exists() ? standard : QDir::homePath();
}

void QtFileDialogs::remember(const QString& picked) {
  // Keeps the folder only: "/a/b/c.txt" leaves "/a/b".
  if (!picked.isEmpty()) lastFolder_ = QFileInfo(picked).absolutePath();
}

QCoro::Task<std::optional<std::string>> QtFileDialogs::openFile(std::vector<std::string> extensions) {
  // This call returns only when the dialog is closed; the coroutine itself has no co_await and
  // does not suspend here.
  auto path = QFileDialog::getOpenFileName(QApplication::activeWindow(), {}, startFolder(false),
                                           QString::fromStdString(nameFilterOf(extensions)));
  // An empty path means the user cancelled; the remembered folder stays as it was.
  if (path.isEmpty()) co_return std::nullopt;
  remember(path);
  co_return path.toStdString();
}

QCoro::Task<std::optional<std::string>> QtFileDialogs::saveFile(std::vector<std::string> extensions, std::string title,
                                                                std::string proposedName) {
  // A proposed name without a folder goes into the start folder.
  QString proposed = QString::fromStdString(proposedName);
  if (QFileInfo(proposed).isRelative()) proposed = QDir(startFolder(false)).filePath(proposed);
  auto path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(title), proposed,
                                           QString::fromStdString(nameFilterOf(extensions)));
  if (path.isEmpty()) co_return std::nullopt;
  remember(path);
  co_return path.toStdString();
}

QCoro::Task<std::vector<std::string>> QtFileDialogs::openFiles(std::vector<std::string> extensions) {
  std::vector<std::string> paths;
  const auto picked = QFileDialog::getOpenFileNames(QApplication::activeWindow(), {}, startFolder(true),
                                                    QString::fromStdString(nameFilterOf(extensions)));
  for (const auto& path : picked) paths.push_back(path.toStdString());
  // Files picked in one dialog share a folder, so the first is enough. Cancelling gives an empty
  // vector here, not nullopt.
  if (!picked.isEmpty()) remember(picked.front());
  co_return paths;
}

void addFileDialogs(ioc::ServiceCollection& services) {
  auto instance = std::make_shared<QtFileDialogs>();
  services.addSingletonFactory<files::FileDialogs>([instance] { return instance; });
}

}  // namespace halvex::ui
