/*
 * Watches one folder and the regular files directly inside it, and passes the path of each change
 * on to the subscribers. Qt's watcher feeds both signals into the same subject, and each signal
 * first refreshes the set of watched files.
 */
#include "ui/settings/external_profiles_folder_watch.h"

#include <QFileSystemWatcher>
#include <QStringList>

namespace halvex::ui {

ExternalProfilesFolderWatch::ExternalProfilesFolderWatch(std::filesystem::path folder)
    : folder_(std::move(folder)), watcher_(std::make_unique<QFileSystemWatcher>()) {
  watcher_->addPath(QString::fromStdString(folder_.string()));
  watchFiles();
  // The watcher is also the context object of both connections, so the callbacks that capture this
  // end with it. Refreshing before publishing means a new file is already watched when subscribers
  // hear of it.
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(), [this](const QString& path) {
    watchFiles();
    subject_.add(path.toStdString());
  });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(), [this](const QString& path) {
    // A file replaced by a rename is watched anew by its name.
    watchFiles();
    subject_.add(path.toStdString());
  });
}

// The source of events goes first, so no callback can reach the subject once it is closed.
ExternalProfilesFolderWatch::~ExternalProfilesFolderWatch() {
  watcher_.reset();
  subject_.close();
}

void ExternalProfilesFolderWatch::watchFiles() {
  std::error_code error;
  QStringList files;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
    if (entry.is_regular_file(error)) files.push_back(QString::fromStdString(entry.path().string()));
  const QStringList watched = watcher_->files();
  QStringList added;
  // Qt drops a removed or renamed file from its list, so a replacement under the same name counts
  // as new here. With a and b on disk and only a watched, just b is added.
  for (const QString& file : files)
    if (!watched.contains(file)) added.push_back(file);
  if (!added.isEmpty()) watcher_->addPaths(added);
}

}  // namespace halvex::ui
