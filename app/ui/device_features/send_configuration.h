#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/storage/file_services.h"
#include "ui/services/ui_services.h"

namespace halvex::ui {

struct SavedConfiguration {
  std::optional<std::filesystem::path> written;  // none: no folder chosen, or the write failed
  bool failed = false;                           // a folder was chosen and the file could not be written
};

// Asks the user for a folder and writes the configuration text there under the file name,
// replacing a file of that name whole.
QCoro::Task<SavedConfiguration> saveConfigurationText(std::shared_ptr<FolderPickerServices> folders,
                                                      std::shared_ptr<files::FileServices> files, std::string text,
                                                      std::string fileName);

}  // namespace halvex::ui
