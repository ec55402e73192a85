#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/results/result.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::files {

// A file chosen by the user.
class HalvexFile {
public:
  explicit HalvexFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // The last component: split on "/" when the path has one, otherwise on "\".
  std::string name() const;
  bool operator==(const HalvexFile&) const = default;

private:
  std::string path_;
};

class FileException : public HalvexException {
  using HalvexException::HalvexException;
};
class FileReadException : public FileException {
  using FileException::FileException;
};
class FileDoesNotExistException : public FileReadException {
  using FileReadException::FileReadException;
};
class FileCouldNotBeDecodedException : public FileReadException {
  using FileReadException::FileReadException;
};
// The file is larger than its reader takes; it was not read.
class FileTooLargeException : public FileReadException {
  using FileReadException::FileReadException;
};
class FileWriteException : public FileException {
  using FileException::FileException;
};
// The file was read but its content is not what was asked for.
class FileInvalidException : public FileException {
  using FileException::FileException;
};

// The error of readFile, kept whole (its type tells missing from undecodable).
using FileReadError = std::shared_ptr<const FileReadException>;

// replaceAtomically: the old content stays whole until the new one is complete on disk.
enum class FileMode { write, append, replaceAtomically };

// Plain file operations for screens and workflows.
class FileServices {
public:
  virtual ~FileServices() = default;
  // Creates (or reuses) directory/fileName holding the bytes; nothing on any failure.
  virtual QCoro::Task<std::optional<HalvexFile>> createFile(std::vector<std::uint8_t> bytes, std::string directory,
                                                            std::string fileName) = 0;
  // Opens the file with the program the desktop associates with it.
  virtual QCoro::Task<void> openFile(std::string path) = 0;
  // The text whatever its encoding (UTF-16 by byte-order mark, else UTF-8, else Latin-1).
  // A missing file, one of more than maxBytes bytes (refused before it is read) or undecodable
  // bytes are error values; failing to read the bytes raises.
  virtual QCoro::Task<Result<std::string, FileReadError>> readFile(std::string path, std::size_t maxBytes) = 0;
  // Extensions without dots; nothing when cancelled or on any failure.
  virtual QCoro::Task<std::optional<std::string>> pickFile(std::vector<std::string> allowedExtensions) = 0;
  // The chosen path, given the first allowed extension when it ends with none of them.
  virtual QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> allowedExtensions,
                                                           std::string dialogTitle, std::string fileName) = 0;
  // Writes the text as UTF-8 under an exclusive lock; the error on any failure.
  virtual QCoro::Task<std::optional<FileWriteException>> writeFile(std::string text, FileMode mode,
                                                                   std::string path) = 0;
};

// Decodes file bytes as readFile does: a Result with the UTF-8 text or the decoding error.
Result<std::string, FileReadError> decodeFileText(const std::vector<std::uint8_t>& bytes);
// The same for bytes held in a text, which becomes the result when it is UTF-8 already (no copy).
Result<std::string, FileReadError> decodeFileText(std::string&& bytes);

}  // namespace halvex::files
