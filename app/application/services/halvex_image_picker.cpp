/*
 * Asks the file dialogs for photo paths and wraps each one as a file object, without opening or
 * checking the files. A standard exception from the dialog is logged and becomes an error value,
 * so callers look at the Result.
 */
#include "application/services/halvex_image_picker.h"

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::images {

// Without a logger the picker fetches one by name, so logger_ can be used unchecked when the
// dialog fails.
DialogImagePicker::DialogImagePicker(std::shared_ptr<files::FileDialogs> dialogs, logging::LoggerPtr logger)
    : dialogs_(std::move(dialogs)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("HalvexImagePicker")) {}

QCoro::Task<Result<std::vector<files::HalvexFile>, InvalidImagesException>> DialogImagePicker::pickImages() {
  using R = Result<std::vector<files::HalvexFile>, InvalidImagesException>;
  // Declared outside the try block because the paths are still needed after it.
  std::vector<std::string> paths;
  std::vector<std::string> photoExtensions = {"jpg", "jpeg", "png", "bmp", "gif", "webp"};
  try {
    paths = co_await dialogs_->openFiles(photoExtensions);
  } catch (const std::exception& e) {
    std::string text = std::string("Error picking invalid images: ") + e.what();
    logger_->error("Error picking invalid images: {Error}", {e.what()},
                   logging::CatchContext{std::current_exception(), ""});
    co_return R::error(InvalidImagesException(text, std::current_exception()));
  }
  std::vector<files::HalvexFile> picked;
  // Keeps the dialog's order; an empty list gives a success holding no files.
  for (auto& path : paths) picked.emplace_back(path);
  co_return R::success(std::move(picked));
}

void addHalvexImagePicker(ioc::ServiceCollection& services) {
  services.addTransientFactoryWithDependencies<HalvexImagePicker>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DialogImagePicker>(locator.get<files::FileDialogs>());
  });
}

}  // namespace halvex::images
