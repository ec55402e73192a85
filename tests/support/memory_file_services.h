/*
 * Stands in for the disk and the file dialogs with plain public members: a test fills files,
 * picked and saveAs beforehand and looks at writes, opened and askedExtensions afterwards. A
 * successful writeFile lands in the same map that readFile searches, so text saved by the code
 * under test can be read back under the same path. None of the coroutines awaits anything, so no
 * event loop is needed to finish them.
 */
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/services/storage/file_services.h"

namespace halvex::test {

// Files in memory, a picker and a save dialog that answer a fixed path (or cancel), and a record
// of every write asked for, with its mode (also when writes fail).
class MemoryFileServices final : public files::FileServices {
public:
  struct Write {
    std::string path;
    std::string text;
    files::FileMode mode;
  };
  std::map<std::string, std::string> files;
  std::optional<std::string> picked;
  std::optional<std::string> saveAs;
  // Holds the latest request alone: pickFile and saveFile both overwrite it, so check it before
  // the next dialog.
  std::vector<std::string> askedExtensions;
  std::vector<Write> writes;
  std::vector<std::string> opened;
  bool failWrites = false;

  // Yields no file whatever it is given, and leaves nothing in the records.
  QCoro::Task<std::optional<files::HalvexFile>> createFile(std::vector<std::uint8_t>, std::string, std::string) override {
    co_return std::nullopt;
  }
  QCoro::Task<void> openFile(std::string path) override {
    opened.push_back(std::move(path));
    co_return;
  }
  QCoro::Task<Result<std::string, files::FileReadError>> readFile(std::string path, std::size_t maxBytes) override {
    auto it = files.find(path);
    if (it == files.end())
      co_return Result<std::string, files::FileReadError>::error(std::make_shared<files::FileDoesNotExistException>());
    // The limit is inclusive: with maxBytes 10, a text of 10 bytes is returned and one of 11 is
    // refused.
    if (it->second.size() > maxBytes)
      co_return Result<std::string, files::FileReadError>::error(std::make_shared<files::FileTooLargeException>());
    co_return Result<std::string, files::FileReadError>::success(it->second);
  }
  QCoro::Task<std::optional<std::string>> pickFile(std::vector<std::string> extensions) override {
    askedExtensions = extensions;
    co_return std::optional<std::string>(picked);  // a copy: the member stays
  }
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> extensions, std::string,
                                                   std::string) override {
    askedExtensions = extensions;
    co_return std::optional<std::string>(saveAs);
  }
  QCoro::Task<std::optional<files::FileWriteException>> writeFile(std::string text, files::FileMode mode,
                                                                  std::string path) override {
    writes.push_back({path, text, mode});
    // A failed write leaves the map as it was, so a later readFile still gives the old text or
    // reports the path as missing.
    if (failWrites) co_return files::FileWriteException();
    files[path] = text;
    co_return std::nullopt;
  }
};

}  // namespace halvex::test
