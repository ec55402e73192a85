#pragma once
#include <memory>

#include "application/services/storage/file_dialogs.h"
#include "application/services/storage/file_services.h"
#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::files {

// Stateless; the dialogs come from the screens (none in the background agent: picking gives nothing).
class FileServicesImpl final : public FileServices {
public:
  explicit FileServicesImpl(std::shared_ptr<FileDialogs> dialogs = nullptr, logging::LoggerPtr logger = nullptr);

  QCoro::Task<std::optional<HalvexFile>> createFile(std::vector<std::uint8_t> bytes, std::string directory,
                                                    std::string fileName) override;
  QCoro::Task<void> openFile(std::string path) override;
  QCoro::Task<Result<std::string, FileReadError>> readFile(std::string path, std::size_t maxBytes) override;
  QCoro::Task<std::optional<std::string>> pickFile(std::vector<std::string> allowedExtensions) override;
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string> allowedExtensions, std::string dialogTitle,
                                                   std::string fileName) override;
  QCoro::Task<std::optional<FileWriteException>> writeFile(std::string text, FileMode mode, std::string path) override;

private:
  std::shared_ptr<FileDialogs> dialogs_;
  logging::LoggerPtr logger_;
};

// The path with "." and the first allowed extension appended unless it already ends with one of
// them (a case-sensitive comparison of the path's end).
std::string withAllowedExtension(const std::string& path, const std::vector<std::string>& allowedExtensions);

// Registers FileServices as transient, every request getting the same instance. The dialogs are
// taken from the locator when a FileDialogs is registered (by the desktop program).
void addFileServices(ioc::ServiceCollection& services);

}  // namespace halvex::files
