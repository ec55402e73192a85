// Any bytes through the angle-curve reader. Beyond not crashing: an accepted curve has its 22
// points, each of which codes into device words.
#include <cstdlib>
#include <string>

#include "domain/manufacturing_tool/angle_correction_curve.h"

using namespace halvex::manufacturing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto curve = AngleCorrectionCurveFactory::fromXml(text);
  if (!curve) return 0;
  if (curve->points.size() != AngleCorrectionCurve::kPointCount) std::abort();
  for (const auto& point : curve->points)
    if (curveWord(point.relPosition).size() != 2 || curveWord(point.gain).size() != 2) std::abort();
  return 0;
}
