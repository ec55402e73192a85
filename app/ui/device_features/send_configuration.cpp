/*
 * Asks for a folder, writes the configuration text into it and reports the outcome as written,
 * failed or neither.
 */
#include "ui/device_features/send_configuration.h"

namespace halvex::ui {

QCoro::Task<SavedConfiguration> saveConfigurationText(std::shared_ptr<FolderPickerServices> folders,
                                                      std::shared_ptr<files::FileServices> files, std::string text,
                                                      std::string fileName) {
  auto picking = folders->getDirectory();
  const std::optional<std::filesystem::path> folder = co_await std::move(picking);
  // A dismissed picker returns no path and failed as false, so the caller can tell it from a write
  // error.
  if (!folder) co_return SavedConfiguration{};
  // The name is made of safe characters only, so it stays inside the chosen folder.
  const std::filesystem::path path = *folder / std::filesystem::path(fileName).filename();
  auto writing = files->writeFile(std::move(text), files::FileMode::replaceAtomically, path.string());
  const auto failure = co_await std::move(writing);
  // writeFile yields an error when it fails and nothing on success.
  if (failure) co_return SavedConfiguration{std::nullopt, true};
  co_return SavedConfiguration{path, false};
}

}  // namespace halvex::ui
