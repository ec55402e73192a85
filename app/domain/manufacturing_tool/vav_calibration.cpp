/*
 * Works out the pressure at nominal flow from pressures sampled at a reference flow, either by
 * square-root scaling or through the device's own characteristic. With a characteristic, execute
 * maps the average sample forward with apply, scales it by the flow ratio and maps it back with
 * applyReversed. Both directions read the arrays filled by the constructor, and the reverse one
 * derives its Y positions from them on each call.
 */
#include "domain/manufacturing_tool/vav_calibration.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace halvex::manufacturing {

namespace {
// Truncated towards zero, keeping the low 16 bits as the device's arithmetic does.
int low16(double value) {
  const auto whole = static_cast<int64_t>(std::trunc(value));
  return static_cast<int>(static_cast<uint64_t>(whole) & 0xFFFFu);
}
// Halves away from zero.
int64_t roundHalfAway(double value) { return static_cast<int64_t>(std::round(value)); }
}  // namespace

// Raw 4096 becomes gain 1.0, and raw 65535 becomes offset -1 through the signed 16-bit cast.
Characteristic::Characteristic(const std::vector<uint16_t>& g, const std::vector<uint16_t>& o,
                               const std::vector<uint16_t>& p) {
  for (auto v : g) gains.push_back(v / 4096.0);
  for (auto v : o) offsets.push_back(static_cast<int16_t>(v));
  positions.assign(p.begin(), p.end());
  positions.push_back(kRangeEnd);
}

double Characteristic::apply(double x) const {
  if (x < kRangeStart || x > kRangeEnd || positions.empty()) return x;
  if (x < positions.front() || x > positions.back()) return x;
  const size_t segments = std::min({gains.size(), offsets.size(), positions.size() - 1});
  // A position shared by two segments belongs to the earlier one. With gain 1.5 and offset 100, x
  // = 1000 gives 1600.
  for (size_t i = 0; i < segments; ++i)
    if (x <= positions[i + 1]) return low16(x * gains[i] + offsets[i]);
  return x;
}

std::vector<int> Characteristic::getPositionsY() const {
  std::vector<int> y;
  const size_t segments = std::min({gains.size(), offsets.size(), positions.size()});
  for (size_t i = 0; i < segments; ++i) y.push_back(low16(positions[i] * gains[i] + offsets[i]));
  y.push_back(kRangeEnd);
  return y;
}

std::optional<double> Characteristic::applyReversed(double y) const {
  if (y < kRangeStart || y > kRangeEnd) return y;
  const std::vector<int> positionsY = getPositionsY();
  if (y < positionsY.front() || y > positionsY.back()) return y;
  const size_t segments = std::min({gains.size(), offsets.size(), positionsY.size() - 1});
  for (size_t i = 0; i < segments; ++i) {
    if (y > positionsY[i + 1]) continue;
    // A flat segment sends its whole x range to one y, so there is no single x to return.
    if (gains[i] == 0) return std::nullopt;
    return low16((y - offsets[i]) / gains[i]);
  }
  return y;
}

std::optional<int64_t> CalculateDpAtVnomUseCase::execute() const {
  if (vNom_ <= 0) return 0;
  if (samples_.empty()) return std::nullopt;
  const double avg = std::accumulate(samples_.begin(), samples_.end(), 0.0) / static_cast<double>(samples_.size());
  double result = avg;
  if (vNom_ != vRef_ && avg > 0 && vRef_ > 0) {
    if (!characteristic_) {
      // Pressure grows with the square of the flow: an average of 100 at reference 500 and nominal
      // 1000 gives 1000 / (500 / 10) = 20, squared 400.
      const double q = vNom_ / (vRef_ / std::sqrt(avg));
      result = q * q;
    } else {
      std::optional<double> reversed = characteristic_->applyReversed(characteristic_->apply(avg) * vNom_ / vRef_);
      if (!reversed) return std::nullopt;
      result = *reversed;
    }
  }
  // A NaN average fails the avg > 0 test and arrives here unchanged; converting it to an integer
  // would be undefined.
  if (!std::isfinite(result)) return std::nullopt;
  return roundHalfAway(result);
}

}  // namespace halvex::manufacturing
