#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "shared/async/stream.h"

class QFileSystemWatcher;

namespace halvex::ui {

// Reports every change in one folder, not recursively: an entry added, removed or renamed, and a
// file in it written. Each event is the path that changed.
class ExternalProfilesFolderWatch {
public:
  explicit ExternalProfilesFolderWatch(std::filesystem::path folder);
  ~ExternalProfilesFolderWatch();
  ExternalProfilesFolderWatch(const ExternalProfilesFolderWatch&) = delete;
  ExternalProfilesFolderWatch& operator=(const ExternalProfilesFolderWatch&) = delete;

  Stream<std::string> changes() const { return subject_.stream(); }

private:
  // The folder itself reports only its entries; each file is watched for its writes.
  void watchFiles();

  std::filesystem::path folder_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  BroadcastSubject<std::string> subject_;
};

// The same for any folder (the database's, for the report outbox card).
using FolderWatch = ExternalProfilesFolderWatch;

}  // namespace halvex::ui
