/*
 * Collects live trend samples and writes them as CSV text. execute leaves the object unchanged and
 * returns the given rows plus a new one, so a caller that wants rows to accumulate must pass that
 * result to the next object. getCsvDataRows writes only the rows given to the constructor and
 * derives the columns from them. Cells and columns are matched by display parameter name, which is
 * why the leading columns need nothing but a name.
 */
#include "application/workflows/live_trend/live_trend_csv.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include <QDateTime>
#include <QLocale>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace live_trend_columns {
namespace {
DisplayParameter named(const char* name) {
  DisplayParameter parameter;
  parameter.name = name;
  return parameter;
}
}  // namespace
const DisplayParameter& serialNumber() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const DisplayParameter column = named("serialNumber");
  return column;
}
const DisplayParameter& deviceType() {
  static const DisplayParameter column = named("deviceType");
  return column;
}
const DisplayParameter& dateAndTime() {
  static const DisplayParameter column = named("dateAndTime");
  return column;
}
}  // namespace live_trend_columns

namespace {
// Qt counts these milliseconds from the Unix epoch, so the clock's time points must count from
// there too.
QDateTime localTime(Clock::TimePoint time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// The label falls back in steps: the unit chosen by the settings, then the profile's own unit
// text, then a percent sign.
std::string preferredUnitLabel(const DisplayParameter& parameter, const units::UnitSettings& settings,
                               const l10n::AppLocalizations& texts) {
  if (const auto unit = units::UnitConverter(settings).getTargetUnit(parameter)) return units::unitSymbol(*unit);
  if (parameter.displayUnit) return parameter.displayUnit->inLanguage(texts.localeName());
  return "%";
}
}  // namespace

namespace {
// A signed number as the export writes it ("-4,5"): no formula, so it stays a number.
bool isPlainNumber(const std::string& text) {
  static const std::regex number(R"([-+]?[0-9]+([.,][0-9]+)?)");
  // The whole text has to match, so "-4,5" is a number while "-4+3" is not and gets the
  // apostrophe.
  return std::regex_match(text, number);
}
}  // namespace

std::string csvCell(const std::string& text, const std::string& separator) {
  std::string cell = text;
  // The apostrophe goes in before the quoting is decided, so it ends up inside the quotes: with a
  // comma as separator, =A1,B1 is written as "'=A1,B1".
  if (!cell.empty() && std::string("=+-@\t\r").find(cell.front()) != std::string::npos && !isPlainNumber(cell))
    cell.insert(cell.begin(), '\'');
  // A plain number may still need quotes: -4,5 contains the separator when that is a comma.
  const bool quote = cell.find(separator) != std::string::npos || cell.find_first_of("\"\r\n") != std::string::npos;
  if (!quote) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string liveTrendDateAndTime(Clock::TimePoint time, const std::string& localeName) {
  QLocale locale(QString::fromStdString(localeName));
  // QLocale falls back to the C locale for a name it does not know; US English is used in its
  // place.
  if (locale == QLocale::c()) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  // The check comes first because replacing "yy" inside "yyyy" would double the year. "dd.MM.yy"
  // becomes "dd.MM.yyyy".
  if (!dateFormat.contains("yyyy")) dateFormat.replace("yy", "yyyy");
  const auto when = localTime(time);
  return (locale.toString(when.date(), dateFormat) + " " + when.time().toString("H:mm:ss")).toStdString();
}

std::string liveTrendExportBaseName(const std::string& serialNumber, const std::string& deviceType, Clock::TimePoint time) {
  // Drops characters instead of replacing them, so "A/B 12" becomes "AB12". A text with nothing
  // left also becomes "device", since all_of is true for an empty range.
  const auto safe = [](const std::string& text) {
    std::string out;
    // isalnum is undefined for negative values, which a plain char can have, hence the unsigned
    // char.
    for (const unsigned char c : text)
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
    // A name made only of dots would step out of the folder.
    if (std::all_of(out.begin(), out.end(), [](char c) { return c == '.'; })) out = "device";
    return out;
  };
  const auto stamp = localTime(time).toString("yyyyMMdd_HHmmss").toStdString();
  return safe(serialNumber) + "_" + safe(deviceType) + "_" + stamp + "_Live_Trend";
}

GetLiveTrendCsvDataUseCase::GetLiveTrendCsvDataUseCase(DeviceMetadataPtr metadata,
                                                       std::vector<TrendConfigurationDatapointUiModel> datapoints,
                                                       std::vector<LiveTrendCsvRow> rows, units::UnitSettings unitSettings,
                                                       std::shared_ptr<const units::LocalizedNumberRounder> rounder,
                                                       LiveTrendCsvLocale locale)
    : metadata_(std::move(metadata)), datapoints_(std::move(datapoints)), rows_(std::move(rows)),
      unitSettings_(std::move(unitSettings)),
      rounder_(rounder ? std::move(rounder) : std::make_shared<units::LocalizedNumberRounder>()), locale_(std::move(locale)) {}

std::vector<LiveTrendCsvRow> GetLiveTrendCsvDataUseCase::execute() const {
  const auto log = logging::LoggerFactoryInstance::getLoggerByName("GetLiveTrendCsvDataUseCase");
  LiveTrendCsvRow row;
  row.emplace_back(live_trend_columns::serialNumber(), metadata_->serialNumber().toString());
  row.emplace_back(live_trend_columns::deviceType(), metadata_->deviceType());
  row.emplace_back(live_trend_columns::dateAndTime(), liveTrendDateAndTime(clockNow(), locale_.localeName));
  for (const auto& datapoint : datapoints_) {
    const auto& model = datapoint.parameter;
    std::optional<std::string> text;
    // Only a double gets a text. Other values still add their cell, without text, so the datapoint
    // keeps its column in the export.
    if (const auto* value = std::get_if<double>(&model.value)) {
      // The number is converted when the row is recorded, but the unit in the heading comes from
      // the settings of the object that writes it. Both must use the same unit settings, or
      // numbers and heading disagree.
      const auto converted = units::UnitConverter(unitSettings_).convert(model.displayParameter, *value);
      text = rounder_->roundAndFormat(model.displayParameter, unitSettings_, converted);
    }
    log->debug("add new Datapoint to csv data: header: " + model.displayParameter.name + " value: " + text.value_or(""));
    row.emplace_back(model.displayParameter, std::move(text));
  }
  auto rows = rows_;
  rows.push_back(std::move(row));
  return rows;
}

std::string GetLiveTrendCsvDataUseCase::getCsvDataRows(const l10n::AppLocalizations& texts) const {
  // Columns appear in the order they are first met: rows with a, b and then a, c, b give a, b, c.
  // The first cell of a name also supplies the title and unit. Without rows there are no columns
  // and the text is empty.
  std::vector<DisplayParameter> columns;
  for (const auto& row : rows_)
    for (const auto& [column, text] : row)
      if (std::none_of(columns.begin(), columns.end(), [&](const DisplayParameter& c) { return c.name == column.name; }))
        columns.push_back(column);
  const auto& separator = locale_.listSeparator;
  const auto join = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? separator : std::string()) + csvCell(cells[i], separator);
    return line;
  };
  std::vector<std::string> header;
  for (const auto& column : columns) {
    // These names must match the ones set in live_trend_columns; a column that is not recognised
    // gets a unit in its heading.
    if (column.name == "serialNumber") header.emplace_back(texts.serialNumber());
    else if (column.name == "deviceType") header.emplace_back(texts.deviceType());
    else if (column.name == "dateAndTime") header.emplace_back(texts.dateAndTime());
    else {
      const auto title = column.displayTitle ? column.displayTitle->inLanguage(texts.localeName()) : column.name;
      header.push_back(title + " [" + preferredUnitLabel(column, unitSettings_, texts) + "]");
    }
  }
  std::string text = join(header);
  for (const auto& row : rows_) {
    std::vector<std::string> cells;
    for (const auto& column : columns) {
      const auto found = std::find_if(row.begin(), row.end(), [&](const auto& cell) { return cell.first.name == column.name; });
      // A row that lacks the column and a cell without text both give an empty cell, so each line
      // has as many cells as the header.
      cells.push_back(found != row.end() && found->second ? *found->second : std::string());
    }
    text += "\n" + join(cells);
  }
  return text;
}

}  // namespace halvex
