/*
 * Loads an angle correction curve from a file, either at a given path or picked by the user. The
 * upload function asks for a path and hands it to the load function, which reads, parses and
 * answers with the curve or a refusal. Each refusal built here carries a CurveFileProblem, which
 * curveFileProblem gets back out of the general file exception.
 */
#include "application/manufacturing_tool/angle_correction_curve_loader.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

AngleCorrectionCurveFileInvalidException::AngleCorrectionCurveFileInvalidException(CurveFileProblem problem)
    : problem_(std::move(problem)) {}

const CurveFileProblem* curveFileProblem(const files::FileException* refusal) {
  // The cast gives null for a null refusal as well as for another exception type. The returned
  // pointer points into the refusal, so it must not outlive it.
  const auto* invalid = dynamic_cast<const AngleCorrectionCurveFileInvalidException*>(refusal);
  return invalid ? &invalid->problem() : nullptr;
}

QCoro::Task<CurveFileResult> loadAngleCorrectionCurveFile(files::FileServices& fileServices, std::string path) {
  auto readTask = fileServices.readFile(path, AngleCorrectionCurveFactory::kMaxFileSize);
  auto text = co_await std::move(readTask);
  CurveFileProblem problem;
  if (text.isSuccess()) {
    auto parsed = AngleCorrectionCurveFactory::parseXml(*text.successResponse());
    if (auto* curve = std::get_if<AngleCorrectionCurve>(&parsed))
      co_return CurveFileResult::success(AngleCorrectionCurveFile{path, std::move(*curve)});
    problem = std::get<CurveFileProblem>(parsed);
  } else if (dynamic_cast<const files::FileTooLargeException*>(text.errorResponse()->get())) {
    problem.kind = CurveFileProblem::Kind::tooLarge;
  }
  // The operator reads the reason in their language; support reads it in the log.
  logging::LoggerFactoryInstance::getLoggerByName("AngleCorrectionCurveLoader")
      ->info("Angle correction curve file refused: " + problem.text());
  // The problem is moved away here, so its text has to be logged before.
  co_return CurveFileResult::error(std::make_shared<const AngleCorrectionCurveFileInvalidException>(std::move(problem)));
}

QCoro::Task<std::optional<CurveFileResult>> uploadAngleCorrectionCurveFile(files::FileServices& fileServices) {
  std::vector<std::string> extensions{"hptltf"};
  auto pickTask = fileServices.pickFile(extensions);
  std::optional<std::string> path = co_await std::move(pickTask);
  // Cancelling is an empty optional, not an error result.
  if (!path) co_return std::nullopt;
  auto loadTask = loadAngleCorrectionCurveFile(fileServices, *path);
  CurveFileResult loaded = co_await std::move(loadTask);
  co_return loaded;
}

}  // namespace halvex::manufacturing
