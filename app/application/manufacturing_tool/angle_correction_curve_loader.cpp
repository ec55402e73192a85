#include "application/manufacturing_tool/angle_correction_curve_loader.h"

namespace halvex::manufacturing {

QCoro::Task<CurveFileResult> loadAngleCorrectionCurveFile(files::FileServices& fileServices, std::string path) {
  auto readTask = fileServices.readFile(path, AngleCorrectionCurveFactory::kMaxFileSize);
  auto text = co_await std::move(readTask);
  if (text.isSuccess()) {
    if (auto curve = AngleCorrectionCurveFactory::fromXml(*text.successResponse()))
      co_return CurveFileResult::success(AngleCorrectionCurveFile{path, *curve});
  }
  co_return CurveFileResult::error(std::make_shared<const files::FileInvalidException>());
}

QCoro::Task<std::optional<CurveFileResult>> uploadAngleCorrectionCurveFile(files::FileServices& fileServices) {
  std::vector<std::string> extensions{"hptltf"};
  auto pickTask = fileServices.pickFile(extensions);
  std::optional<std::string> path = co_await std::move(pickTask);
  if (!path) co_return std::nullopt;
  auto loadTask = loadAngleCorrectionCurveFile(fileServices, *path);
  CurveFileResult loaded = co_await std::move(loadTask);
  co_return loaded;
}

}  // namespace halvex::manufacturing
