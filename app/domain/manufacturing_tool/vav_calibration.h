#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace halvex::manufacturing {

// A VAV device's piecewise linear flow characteristic as the device stores it: seven gains
// (raw / 4096), seven signed offsets and seven positions, to which 10000 is appended. Segment i
// runs from positions[i] to positions[i + 1].
struct Characteristic {
  Characteristic(const std::vector<uint16_t>& rawGains, const std::vector<uint16_t>& rawOffsets,
                 const std::vector<uint16_t>& rawPositions);
  std::vector<double> gains;
  std::vector<int> offsets;
  std::vector<int> positions;
  static constexpr int kRangeStart = 0;
  static constexpr int kRangeEnd = 10000;

  // x through its segment (low 16 bits of the truncated result); outside the positions unchanged.
  double apply(double x) const;
  // y back through the segment of the positions Y; none when that segment's gain is 0.
  std::optional<double> applyReversed(double y) const;
  std::vector<int> getPositionsY() const;
  bool operator==(const Characteristic&) const = default;
};

// The differential pressure at nominal flow from pressure samples taken at the reference flow.
// None when it cannot be computed (no samples, a segment with a gain of 0, a result that is no
// number), so that nothing but a number is ever written into a device.
class CalculateDpAtVnomUseCase {
public:
  CalculateDpAtVnomUseCase(std::vector<double> samples, double volumeNominal, double volumeReference,
                           std::optional<Characteristic> characteristic = std::nullopt)
      : samples_(std::move(samples)), vNom_(volumeNominal), vRef_(volumeReference),
        characteristic_(std::move(characteristic)) {}
  std::optional<int64_t> execute() const;

private:
  std::vector<double> samples_;
  double vNom_;
  double vRef_;
  std::optional<Characteristic> characteristic_;
};

}  // namespace halvex::manufacturing
