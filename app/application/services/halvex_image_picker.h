#pragma once
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/results/result.h"
#include "application/services/storage/file_dialogs.h"
#include "application/services/storage/file_services.h"
#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::images {

class ImagePickerException : public HalvexException {
  using HalvexException::HalvexException;
};
class InvalidImagesException : public ImagePickerException {
  using ImagePickerException::ImagePickerException;
};

// Lets the user choose photos.
class HalvexImagePicker {
public:
  virtual ~HalvexImagePicker() = default;
  // The chosen files (none when cancelled); a failure of the platform picker is an error value.
  virtual QCoro::Task<Result<std::vector<files::HalvexFile>, InvalidImagesException>> pickImages() = 0;
};

// Picks through the screens' file dialogs, filtered to the usual photo formats.
class DialogImagePicker final : public HalvexImagePicker {
public:
  explicit DialogImagePicker(std::shared_ptr<files::FileDialogs> dialogs, logging::LoggerPtr logger = nullptr);
  QCoro::Task<Result<std::vector<files::HalvexFile>, InvalidImagesException>> pickImages() override;

private:
  std::shared_ptr<files::FileDialogs> dialogs_;
  logging::LoggerPtr logger_;
};

// Transient: a new picker over the registered FileDialogs each time.
void addHalvexImagePicker(ioc::ServiceCollection& services);

}  // namespace halvex::images
