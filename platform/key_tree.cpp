/*
 * Maps registry-style keys and values to folders and files, keeping no state between calls.
 * keyFolder turns a root and sub-key into a path, openKey adds the test that the folder exists,
 * and the value methods go through openKey, so setting a value never creates its key. A value file
 * holds a type line, "dword" or "sz", and then the value as text, which getValue parses back.
 */
#include "platform/key_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/win32_errors.h"
#include "platform/xdg_dirs.h"

namespace halvex::platform {

namespace fs = std::filesystem;

std::optional<fs::path> KeyTree::keyFolder(uint32_t root, const std::string& subKey) {
  const char* rootName = root == kHkeyCurrentUser ? "HKEY_CURRENT_USER" : root == kHkeyLocalMachine ? "HKEY_LOCAL_MACHINE" : nullptr;
  if (rootName == nullptr) return std::nullopt;
  fs::path folder = configHome() / "halvex" / "registry" / rootName;
  std::size_t start = 0;
  // For "A\B" the first pass takes A and sets start to 2, the second takes B and sets it to 4,
  // past the size of 3. Empty parts are skipped, so doubled or trailing backslashes change
  // nothing, and an empty sub-key yields the root's folder.
  while (start <= subKey.size()) {
    std::size_t end = subKey.find('\\', start);
    if (end == std::string::npos) end = subKey.size();
    if (end > start) folder /= "k_" + escapeFileName(subKey.substr(start, end - start));
    start = end + 1;
  }
  return folder;
}

uint32_t KeyTree::createKey(uint32_t root, const std::string& subKey) {
  auto folder = keyFolder(root, subKey);
  if (!folder) return kErrorInvalidHandle;
  std::error_code ec;
  // Missing parents are made too, and a key that already exists counts as success.
  fs::create_directories(*folder, ec);
  return ec ? win32ErrorFromErrno(ec.value()) : kErrorSuccess;
}

uint32_t KeyTree::openKey(uint32_t root, const std::string& subKey, fs::path& folder) {
  auto path = keyFolder(root, subKey);
  if (!path) return kErrorInvalidHandle;
  std::error_code ec;
  if (!fs::is_directory(*path, ec)) return kErrorFileNotFound;
  folder = *path;
  return kErrorSuccess;
}

uint32_t KeyTree::deleteKey(uint32_t root, const std::string& subKey) {
  fs::path folder;
  if (uint32_t error = openKey(root, subKey, folder); error != kErrorSuccess) return error;
  std::error_code ec;
  // Takes all sub-keys and values along; an empty sub-key removes the whole root folder.
  fs::remove_all(folder, ec);
  return ec ? win32ErrorFromErrno(ec.value()) : kErrorSuccess;
}

uint32_t KeyTree::setValue(uint32_t root, const std::string& subKey, const std::string& name, const KeyValue& value) {
  fs::path folder;
  if (uint32_t error = openKey(root, subKey, folder); error != kErrorSuccess) return error;
  std::string content = std::holds_alternative<uint32_t>(value)
                            ? "dword\n" + std::to_string(std::get<uint32_t>(value))
                            : "sz\n" + std::get<std::string>(value);
  // The same folder keeps the rename atomic, and a name starting with neither "v_" nor "k_" is not
  // taken for an entry.
  std::string temp = (folder / ".write.XXXXXX").string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return win32ErrorFromErrno(errno);
  bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  if (!written || rename(temp.c_str(), (folder / ("v_" + escapeFileName(name))).c_str()) != 0) {
    int error = errno;
    unlink(temp.c_str());
    // A short write need not set errno, so it is reported as EIO; the rename's error was saved
    // before unlink could change it.
    return win32ErrorFromErrno(written ? error : EIO);
  }
  return kErrorSuccess;
}

uint32_t KeyTree::deleteValue(uint32_t root, const std::string& subKey, const std::string& name) {
  fs::path folder;
  if (uint32_t error = openKey(root, subKey, folder); error != kErrorSuccess) return error;
  if (unlink((folder / ("v_" + escapeFileName(name))).c_str()) != 0) return win32ErrorFromErrno(errno);
  return kErrorSuccess;
}

// A missing key, a missing value and unreadable content all give the same empty result.
std::optional<KeyValue> KeyTree::getValue(uint32_t root, const std::string& subKey, const std::string& name) {
  fs::path folder;
  if (openKey(root, subKey, folder) != kErrorSuccess) return std::nullopt;
  std::ifstream in(folder / ("v_" + escapeFileName(name)), std::ios::binary);
  if (!in) return std::nullopt;
  std::string type;
  // Only the first line is the type; further line breaks belong to the string.
  std::getline(in, type);
  std::stringstream rest;
  rest << in.rdbuf();
  if (type == "dword") {
    try {
      return static_cast<uint32_t>(std::stoul(rest.str()));
    } catch (...) {
      return std::nullopt;
    }
  }
  if (type == "sz") return rest.str();
  return std::nullopt;
}

}  // namespace halvex::platform
