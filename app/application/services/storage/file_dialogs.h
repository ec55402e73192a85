#pragma once
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace halvex::files {

// The system's file dialogs, modal to the program's window; the screens supply them.
class FileDialogs {
public:
  virtual ~FileDialogs() = default;
  virtual QCoro::Task<std::optional<std::string>> openFile(std::vector<std::string> extensions) = 0;
  virtual QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> extensions, std::string title,
                                                           std::string proposedName) = 0;
  // Several files (for pictures); an empty list when cancelled.
  virtual QCoro::Task<std::vector<std::string>> openFiles(std::vector<std::string> extensions) = 0;
};

}  // namespace halvex::files
