#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/storage/file_services.h"
#include "domain/manufacturing_tool/angle_correction_curve.h"
#include "shared/results/result.h"

namespace halvex::manufacturing {

// A refused curve file, with what is wrong with it.
class AngleCorrectionCurveFileInvalidException : public files::FileInvalidException {
public:
  explicit AngleCorrectionCurveFileInvalidException(CurveFileProblem problem);
  const CurveFileProblem& problem() const { return problem_; }

private:
  CurveFileProblem problem_;
};
// What is wrong with a refused curve file; none for a failure that gives no reason.
const CurveFileProblem* curveFileProblem(const files::FileException* refusal);

using CurveFileResult = Result<AngleCorrectionCurveFile, std::shared_ptr<const files::FileException>>;

// Reads a curve file; any failure (unreadable, malformed, wrong points) is a FileInvalidException
// that says why.
QCoro::Task<CurveFileResult> loadAngleCorrectionCurveFile(files::FileServices& fileServices, std::string path);
// Lets the user pick a ".hptltf" file and reads it; nothing when the picker is cancelled.
QCoro::Task<std::optional<CurveFileResult>> uploadAngleCorrectionCurveFile(files::FileServices& fileServices);

}  // namespace halvex::manufacturing
