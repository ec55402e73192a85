#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/profiles/dynamic_ui_engine/workflow_configuration_mappers.h"
#include "application/use_cases/unit/localized_number_rounder.h"
#include "domain/device/device_metadata.h"
#include "l10n/app_localizations.h"
#include "shared/async/clock.h"

namespace halvex {

// One recorded sample: the cells in column order; a datapoint without a value has no text.
using LiveTrendCsvRow = std::vector<std::pair<DisplayParameter, std::optional<std::string>>>;

// The leading columns, display parameters that carry only a name.
namespace live_trend_columns {
const DisplayParameter& serialNumber();
const DisplayParameter& deviceType();
const DisplayParameter& dateAndTime();
}  // namespace live_trend_columns

// The user's locale as the export writes it.
struct LiveTrendCsvLocale {
  std::string localeName = "en-US";  // the date and time
  std::string listSeparator = ",";   // between cells
};

// Records the rows of the live trend and writes them as CSV text (RFC 4180 quoting; cells that
// a spreadsheet would run as a formula are prefixed with an apostrophe).
class GetLiveTrendCsvDataUseCase {
public:
  GetLiveTrendCsvDataUseCase(DeviceMetadataPtr metadata, std::vector<TrendConfigurationDatapointUiModel> datapoints,
                             std::vector<LiveTrendCsvRow> rows, units::UnitSettings unitSettings,
                             std::shared_ptr<const units::LocalizedNumberRounder> rounder, LiveTrendCsvLocale locale);
  // The rows so far and a new one taken now (by the ambient clock, in local time).
  std::vector<LiveTrendCsvRow> execute() const;
  // A header line and one line per row, joined by line feeds, without a final one.
  std::string getCsvDataRows(const l10n::AppLocalizations& texts) const;

private:
  DeviceMetadataPtr metadata_;
  std::vector<TrendConfigurationDatapointUiModel> datapoints_;
  std::vector<LiveTrendCsvRow> rows_;
  units::UnitSettings unitSettings_;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder_;
  LiveTrendCsvLocale locale_;
};

// One CSV cell: quoted when it holds the separator, a quote or a line break (quotes doubled);
// a leading = + - @ (or tab, carriage return) gets an apostrophe first unless the cell is a number.
std::string csvCell(const std::string& text, const std::string& separator);
// The date and time of a row: the locale's numeric date with a four-digit year, then H:mm:ss.
std::string liveTrendDateAndTime(Clock::TimePoint time, const std::string& localeName);
// "<serial>_<type without / and \>_<yyyyMMdd_HHmmss>_Live_Trend", keeping only letters, digits,
// "-", "_" and "." of the device's texts.
std::string liveTrendExportBaseName(const std::string& serialNumber, const std::string& deviceType, Clock::TimePoint time);

}  // namespace halvex
