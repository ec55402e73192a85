#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/profiles/dynamic_ui_engine/workflow_configuration_mappers.h"
#include "application/use_cases/unit/localized_number_rounder.h"

namespace halvex {

struct LiveTrendPoint {
  double x = 0;
  double y = 0;
  std::string label;  // y as the user reads it
  bool operator==(const LiveTrendPoint&) const = default;
};

// One plotted series of the live trend.
struct LiveTrendGraph {
  std::shared_ptr<const DisplayParameterUiModel> uiModel;  // the datapoint's number model
  std::optional<std::uint32_t> color;                      // 0xRRGGBB; none when the colours ran out
  double minValue = 0;
  double configuredMaxValue = 0;
  std::vector<LiveTrendPoint> points;

  // The larger of the configured maximum and the largest y (NaN when either is NaN).
  double maxValue() const;
  // Same model instance, colour, minimum, maxValue and points.
  bool operator==(const LiveTrendGraph& other) const;
};

namespace LiveTrendColors {
// Thirteen opaque colours in their fixed order.
const std::vector<std::uint32_t>& colors();
}

// Adds one sample at `x` to the graphs of the selected group's visible datapoints: an existing
// series (found by parameter name) gets the point and moves to the end; a new one gets the next
// free colour and its axis limits.
class GetLiveTrendGraphsUseCase {
public:
  GetLiveTrendGraphsUseCase(double x, std::vector<LiveTrendGraph> graphs, PredefinedDatapointGroupUiModel group,
                            units::UnitSettings unitSettings, std::shared_ptr<const units::LocalizedNumberRounder> rounder);
  std::vector<LiveTrendGraph> execute() const;

private:
  double inPreferredUnit(const DisplayParameterUiModel& model) const;

  double x_;
  std::vector<LiveTrendGraph> graphs_;
  PredefinedDatapointGroupUiModel group_;
  units::UnitSettings unitSettings_;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder_;
};

}  // namespace halvex
