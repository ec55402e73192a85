#pragma once
#include <QString>

#include "application/services/storage/file_dialogs.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::ui {

// The desktop's file dialogs (Qt widgets), modal to the program's active window. They open where
// the user last picked a file; the first time in the user's documents (pictures for several files,
// which are photos), never in the program's working folder.
class QtFileDialogs final : public files::FileDialogs {
public:
  QCoro::Task<std::optional<std::string>> openFile(std::vector<std::string> extensions) override;
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> extensions, std::string title,
                                                   std::string proposedName) override;
  QCoro::Task<std::vector<std::string>> openFiles(std::vector<std::string> extensions) override;

private:
  QString startFolder(bool pictures) const;
  void remember(const QString& picked);
  QString lastFolder_;
};

// "Files (*.txt *.csv)" for the extensions, none for an empty list.
std::string nameFilterOf(const std::vector<std::string>& extensions);

void addFileDialogs(ioc::ServiceCollection& services);

}  // namespace halvex::ui
