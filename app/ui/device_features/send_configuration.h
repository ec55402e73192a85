#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/storage/file_services.h"
#include "ui/services/ui_services.h"

namespace halvex::ui {

// Asks the user for a folder and writes the configuration text there under the file name,
// replacing a file of that name whole. The path written; none when no folder was chosen or the
// write failed.
QCoro::Task<std::optional<std::filesystem::path>> saveConfigurationText(std::shared_ptr<FolderPickerServices> folders,
                                                                       std::shared_ptr<files::FileServices> files,
                                                                       std::string text, std::string fileName);

}  // namespace halvex::ui
