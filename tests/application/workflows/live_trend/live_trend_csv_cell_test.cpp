#include <gtest/gtest.h>

#include "application/workflows/live_trend/live_trend_csv.h"

namespace halvex {
namespace {

// What a spreadsheet would run as a formula gets an apostrophe first; a sample as the export writes
// it (a signed number with the locale's decimal separator) is no formula and stays a number.
TEST(LiveTrendCsvCell, FormulasAreNeutralisedAndNumbersStayNumbers) {
  struct Case {
    const char* what;
    std::string text;
    std::string separator;
    std::string cell;
  };
  const Case cases[] = {
      {"equals", "=1+2", ",", "'=1+2"},
      {"plus", "+1+2", ",", "'+1+2"},
      {"minus", "-2+3", ",", "'-2+3"},
      {"minus before a call", "-cmd|' /C calc'!A0", ";", "'-cmd|' /C calc'!A0"},
      {"at", "@SUM(A1:A2)", ",", "'@SUM(A1:A2)"},
      {"tab", "\t=1", ",", "'\t=1"},
      {"carriage return, quoted for the line break", "\r=1", ",", "\"'\r=1\""},
      {"a formula with quotes and the separator", "=HYPERLINK(\"x\",\"y\")", ",", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"a sign alone", "-", ",", "'-"},
      {"a sign before a decimal separator only", "-,5", ";", "'-,5"},
      {"two numbers", "-1-1", ",", "'-1-1"},
      {"negative with a point", "-4.5", ",", "-4.5"},
      {"negative with a comma, separator ;", "-4,5", ";", "-4,5"},
      {"negative with a comma, separator , (quoted, still a number)", "-4,5", ",", "\"-4,5\""},
      {"negative whole number", "-40", ",", "-40"},
      {"signed positive", "+4.25", ",", "+4.25"},
      {"a sign inside", "1=2", ",", "1=2"},
      {"plain text", "Position", ",", "Position"},
      {"text with the separator", "a;b", ";", "\"a;b\""},
      {"text with a quote", "5\" valve", ",", "\"5\"\" valve\""},
      {"text with a line feed", "a\nb", ",", "\"a\nb\""},
      {"empty (a missing sample)", "", ",", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.text, c.separator), c.cell) << c.what;
}

}  // namespace
}  // namespace halvex
