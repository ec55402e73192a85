/*
 * Builds the next state of the live trend's graphs from the previous one. execute() works on a
 * copy of the stored graphs and walks the visible datapoints. For each it settles the axis limits,
 * rounds the value in the user's unit and appends a point to a matching or new graph. Values and
 * limits pass through the unit converter before they are compared, so a graph holds numbers of one
 * unit. The use case's own members stay unchanged, and the caller takes over the returned vector.
 */
#include "application/workflows/live_trend/live_trend_graphs.h"

#include <algorithm>
#include <cmath>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {

double LiveTrendGraph::maxValue() const {
  double largest = configuredMaxValue;
  for (const auto& point : points) {
    // std::max compares with <, which is false for NaN, so without this test the result would
    // depend on the order of the points.
    if (std::isnan(point.y) || std::isnan(largest)) return std::nan("");
    largest = std::max(largest, point.y);
  }
  return largest;
}

bool LiveTrendGraph::operator==(const LiveTrendGraph& other) const {
  // NaN is unequal to itself, so two NaN maxima need their own test. The configured maximum is not
  // compared by itself: 10 with a highest point of 12 equals a configured 12 with the same points.
  const auto sameMax = maxValue() == other.maxValue() || (std::isnan(maxValue()) && std::isnan(other.maxValue()));
  return uiModel == other.uiModel && color == other.color && minValue == other.minValue && sameMax &&
         points == other.points;
}

namespace LiveTrendColors {
const std::vector<std::uint32_t>& colors() {
  static const std::vector<std::uint32_t> all{0xDF4841, 0x23628F, 0x217F68, 0x6B2A5E, 0x787878, 0xA40606, 0x437FA3,
                                              0x84CB73, 0xB063A0, 0xC4C4C4, 0xFF0000, 0xBBDEF0, 0xE0A715};
  return all;
}
}  // namespace LiveTrendColors

GetLiveTrendGraphsUseCase::GetLiveTrendGraphsUseCase(double x, std::vector<LiveTrendGraph> graphs,
                                                     PredefinedDatapointGroupUiModel group, units::UnitSettings unitSettings,
                                                     std::shared_ptr<const units::LocalizedNumberRounder> rounder)
    : x_(x), graphs_(std::move(graphs)), group_(std::move(group)), unitSettings_(std::move(unitSettings)),
      rounder_(rounder ? std::move(rounder) : std::make_shared<units::LocalizedNumberRounder>()) {}

double GetLiveTrendGraphsUseCase::inPreferredUnit(const DisplayParameterUiModel& model) const {
  const auto* value = std::get_if<double>(&model.value);
  // A text, an enumerated value or no value at all counts as 0.
  if (!value) return 0;
  return units::UnitConverter(unitSettings_).convert(model.displayParameter, *value);
}

std::vector<LiveTrendGraph> GetLiveTrendGraphsUseCase::execute() const {
  const auto log = logging::LoggerFactoryInstance::getLoggerByName("GetLiveTrendGraphsUseCase");
  auto graphs = graphs_;
  std::size_t nextColor = 0;
  // nextColor only moves forward during one run, so two new graphs cannot get the same colour. If
  // the stored graphs use 0xDF4841, the first new graph gets 0x23628F and the second 0x217F68.
  const auto takeColor = [&]() -> std::optional<std::uint32_t> {
    const auto& colors = LiveTrendColors::colors();
    while (nextColor < colors.size()) {
      const auto candidate = colors[nextColor++];
      const bool used = std::any_of(graphs_.begin(), graphs_.end(), [&](const LiveTrendGraph& g) { return g.color == candidate; });
      if (!used) return candidate;
    }
    return std::nullopt;
  };
  for (const auto& datapoint : group_.datapoints) {
    if (!datapoint.isVisible) continue;
    const auto& parameter = datapoint.parameter;
    // The search runs over the working copy, so a second datapoint with the same parameter name
    // finds the graph added a moment ago and extends it.
    const auto existing = std::find_if(graphs.begin(), graphs.end(), [&](const LiveTrendGraph& g) {
      return g.uiModel && g.uiModel->displayParameter.name == parameter.displayParameter.name;
    });
    double minValue = 0, maxValue = 0;
    if (existing != graphs.end()) {
      minValue = existing->minValue;
      maxValue = existing->maxValue();
    } else {
      // The datapoint's own axis limit wins over the parameter's, even when it holds no number and
      // therefore gives 0. With neither, the limit is 0.
      const auto converted = [&](const std::optional<DisplayParameterUiModel>& axis, std::optional<double> own) {
        if (axis) return inPreferredUnit(*axis);
        if (own) return units::UnitConverter(unitSettings_).convert(parameter.displayParameter, *own);
        return 0.0;
      };
      minValue = converted(datapoint.axisMinValue, parameter.displayParameter.minValue);
      maxValue = converted(datapoint.axisMaxValue, parameter.displayParameter.maxValue);
    }
    // Written as a negation so that NaN limits land here too. A minimum of 10 and a maximum of 4
    // become 4 and 5. An existing graph keeps its stored limits; the corrected minimum then serves
    // just to bound y below.
    if (!(maxValue > minValue)) {
      log->warning("Graph's axisMaxValue is smaller than or equal to axisMinValue: " + units::roundToText(2, maxValue) +
                   " <= " + units::roundToText(2, minValue));
      minValue = maxValue;
      maxValue = maxValue + 1;
    }
    double y = 0;
    if (parameter.hasValue()) y = rounder_->round(parameter.displayParameter, unitSettings_, inPreferredUnit(parameter));
    // A value under the axis is drawn on its lower edge, and so is a missing value when the
    // minimum is above 0. Values above the maximum stay, because maxValue() grows with the points.
    y = std::max(y, minValue);
    LiveTrendPoint point{x_, y, rounder_->roundAndFormat(parameter.displayParameter, unitSettings_, y)};
    if (existing == graphs.end()) {
      LiveTrendGraph graph{std::make_shared<const DisplayParameterUiModel>(parameter), takeColor(), minValue, maxValue, {point}};
      graphs.push_back(std::move(graph));
    } else {
      // The copy must come before erase(), which invalidates the iterator. Graphs A, B, C with
      // datapoints C, A end up as B, C, A.
      auto moved = *existing;
      graphs.erase(existing);
      moved.points.push_back(point);
      graphs.push_back(std::move(moved));
    }
    log->debug("Added new Datapoint to Graph: x: " + units::roundToText(0, x_) + " y: " + point.label);
  }
  return graphs;
}

}  // namespace halvex
