/*
 * Checks the path of a print label configuration from XML text to placed labels. LabelInfo parses
 * and validates the text and yields either a usable configuration or a list of problems, which the
 * tests compare as English messages. Lines are then filled from a value provider, and Layouter
 * distributes the labels over pages, starting at a chosen cell of the first sheet. Small helpers
 * assemble the XML, so that each test varies just the piece it is about.
 */
#include <gtest/gtest.h>

#include <map>

#include "domain/manufacturing_tool/label_layout.h"
#include "l10n/app_localizations_delegate.h"

namespace halvex::manufacturing {
namespace {

// The defaults describe a valid A4 layout with 30 x 70 mm labels; a test replaces one part to
// provoke a problem there. The label's own borders are fixed at 2 mm above and below and 3 mm at
// the sides, which the position tests rely on.
std::string layoutXml(const std::string& pageBorders = R"(<Borders Top="10" Bottom="10" Left="5" Right="5"/>)",
                      const std::string& size = R"(<Size Height="30" Width="70"/>)", const std::string& format = "A4") {
  return "<Layout><Page><Format Name=\"" + format + "\"/>" + pageBorders + "</Page><Label>" + size +
         R"(<Borders Top="2" Bottom="2" Left="3" Right="3"/></Label></Layout>)";
}
// The extra text is placed directly behind the Version value, so it has to begin with a space.
std::string contentXml(const std::string& lines, const std::string& profile = "PROFILE_DDV_01_000001",
                       const std::string& extra = "") {
  return "<Content DeviceProfile=\"" + profile + "\" Version=\"1\"" + extra + ">" + lines + "</Content>";
}
std::string config(const std::string& body) { return "<LabelConfiguration>" + body + "</LabelConfiguration>"; }

// The locale is fixed to English so that the expected messages do not depend on the machine.
std::vector<std::string> texts(const LabelProblems& problems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p->translatedMessage(*t));
  return out;
}
// An empty result means that the file was accepted.
std::vector<std::string> problemsOf(const std::string& xml) {
  auto result = LabelInfo::createFromXmlString(xml);
  return result.isError() ? texts(*result.errorResponse()) : std::vector<std::string>{};
}

// The smallest valid line: one placeholder and one matching device value.
const std::string kLine = R"(<Line Text="SN {0}"><Value Type="Device" Name="SerialNumber"/></Line>)";

TEST(LabelConfiguration, AcceptedFileWithItsPageGrid) {
  // The text begins with a UTF-8 byte order mark and an XML declaration, and neither may get in
  // the way of parsing.
  auto result = LabelInfo::createFromXmlString(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>" +
      config(layoutXml() + contentXml(kLine + R"(<Line Text="Made {0}"><Value Type="Date" Name="d" Format="yyyy"/></Line>)",
                                      "PROFILE_DDV_01_000001", R"( FontName="DejaVu Sans" FontSize="8.5")")));
  // The streamed message is evaluated only when the assertion fails, so errorResponse() is not
  // dereferenced on success.
  ASSERT_TRUE(result.isSuccess()) << texts(*result.errorResponse()).front();
  const LabelInfo& info = *result.successResponse();
  EXPECT_EQ(info.columnsPerPage(), 2);  // (210 - 10) / 70 = 2.86
  EXPECT_EQ(info.rowsPerPage(), 9);     // (297 - 20) / 30 = 9.23
  EXPECT_EQ(info.getDeviceProfileNames(), std::vector<std::string>{"PROFILE_DDV_01_000001"});
  EXPECT_EQ(*info.getDeviceValues("PROFILE_DDV_01_000001").successResponse(), std::vector<std::string>{"SerialNumber"});
  // An unknown profile is an error when asking for its values, but when asking for its font it
  // simply gets the default one.
  EXPECT_TRUE(info.getDeviceValues("OTHER").isError());
  EXPECT_EQ(info.getFont("PROFILE_DDV_01_000001"), (Font{"DejaVu Sans", 8.5}));
  EXPECT_EQ(info.getFont("OTHER"), kDefaultLabelFont);
  EXPECT_EQ(info.config().contents[0].lines[1].values[0].format, "yyyy");
}

// Checks complete problem lists, including their order. Validation normally carries on after a
// problem: in the case with the word "ten", the two absent borders are still listed after the
// general message. Some problems replace the rest, however. A FontSize that is no number leaves
// only the general message, although that file also lacks all four page borders.
TEST(LabelConfiguration, EveryProblemIsListedInItsOrder) {
  // One table row: the name shown on failure, the file text and the messages expected for it, in
  // order.
  struct Case {
    const char* name;
    std::string xml;
    std::vector<std::string> texts;
  };
  // In the placeholder case, a value with a wrong type or name does not count as a value. The line
  // with type "device" therefore also reports a mismatch, one placeholder against none, and the
  // line "{0}{1}" reports two bad names and then the mismatch. "{ 0}" and "{-1}" are plain text,
  // so that line without values is fine. In the uniqueness case the first use of a profile is not
  // reported, so three uses give two messages.
  const std::vector<Case> cases{
      {"borders without attributes and no content",
       config(layoutXml("<Borders/>")),
       {"Missing XML data: Layout/Page/Borders/Top.", "Missing XML data: Layout/Page/Borders/Bottom.",
        "Missing XML data: Layout/Page/Borders/Left.", "Missing XML data: Layout/Page/Borders/Right.",
        "Missing XML data: Content."}},
      {"a word as a border is the general problem, the others are still read",
       config(layoutXml(R"(<Borders Top="ten" Bottom="1"/>)") + contentXml(kLine)),
       {"Print label configuration file is invalid.", "Missing XML data: Layout/Page/Borders/Left.",
        "Missing XML data: Layout/Page/Borders/Right."}},
      {"size without attributes reports the height only",
       config(layoutXml(R"(<Borders Top="1" Bottom="1" Left="1" Right="1"/>)", "<Size/>") + contentXml(kLine)),
       {"Missing XML data: Layout/Label/Size/Height."}},
      {"page format", config(layoutXml(R"(<Borders Top="1" Bottom="1" Left="1" Right="1"/>)",
                                      R"(<Size Height="30" Width="70"/>)", "A5") + contentXml(kLine)),
       {"Invalid page format: \"A5\" (Allowed values are \"A4\" and \"Letter\")."}},
      {"values and placeholders",
       config(layoutXml() +
              contentXml(R"(<Line Text="{1} {0}"><Value Type="Device" Name="a"/><Value Type="Device" Name="b"/></Line>)"
                         R"(<Line Text="{0} {0}"><Value Type="Device" Name="a"/><Value Type="Device" Name="b"/></Line>)"
                         R"(<Line Text="{0}"><Value Type="Device" Name="a"/><Value Type="Device" Name="b"/></Line>)"
                         R"(<Line Text="Serial"><Value Type="Device" Name="a"/></Line>)"
                         R"(<Line Text="{ 0} {-1}"/>)"
                         R"(<Line Text="{0}"><Value Type="device" Name="a"/></Line>)"
                         R"(<Line Text="{0}{1}"><Value Type="DeviceListPosition" Name="CompanyName"/>)"
                         R"(<Value Type="Custom" Name="CurrentDevice"/></Line>)"
                         R"(<Line><Value Name="x"/></Line>)")),
       {"The placeholders in line with text \"{1} {0}\" do not start at 0 or are not in ascending order.",
        "The placeholders in line with text \"{0} {0}\" do not start at 0 or are not in ascending order.",
        "The number of placeholders in line with text \"{0}\" does not match the number of data values.",
        "Data values are specified for line with text \"Serial\", but no placeholders in text.",
        "Invalid value type: \"device\" (Allowed values are \"Device\", \"Display\", \"Date\", \"DeviceListPosition\" "
        "and \"Custom\").",
        "The number of placeholders in line with text \"{0}\" does not match the number of data values.",
        "Invalid device list position: \"CompanyName\" (Allowed values are \"CurrentDevice\" and \"LastDevice\").",
        "Invalid app value name: \"CurrentDevice\" (Allowed values are \"CompanyName\" and \"ProjectName\").",
        "The number of placeholders in line with text \"{0}{1}\" does not match the number of data values.",
        "Missing XML data: Content/Line/Text.", "Missing XML data: Content/Line/Value/Type."}},
      {"profiles must be unique",
       config(layoutXml() + contentXml(kLine) + contentXml(kLine) + contentXml(kLine, "P2") + contentXml(kLine)),
       {"Device Profile \"PROFILE_DDV_01_000001\" is not unique.",
        "Device Profile \"PROFILE_DDV_01_000001\" is not unique."}},
      {"a content without lines and attributes",
       config(layoutXml() + "<Content/>"),
       {"Missing XML data: Content/DeviceProfile.", "Missing XML data: Content/Version.",
        "Missing XML data: Content/Line."}},
      {"a font size that is no number refuses the whole file",
       config(layoutXml("<Borders/>") + contentXml(kLine, "P", R"( FontName="X" FontSize="large")")),
       {"Print label configuration file is invalid."}},
      {"borders filling the page",
       config(layoutXml(R"(<Borders Top="150" Bottom="150" Left="105" Right="105"/>)") + contentXml(kLine)),
       {"Invalid page borders resulting in printable area width <= 0.",
        "Invalid page borders resulting in printable area height <= 0."}},
      {"labels that do not fit", config(layoutXml(R"(<Borders Top="1" Bottom="1" Left="1" Right="1"/>)",
                                                 R"(<Size Height="300" Width="0"/>)") + contentXml(kLine)),
       {"Invalid label width resulting in 0 columns per page.", "Invalid label height resulting in 0 rows per page."}},
      // A negative page border would widen the sheet to a billion columns; extreme ones overflow sums.
      {"borders no sheet can hold",
       config("<Layout><Page><Format Name=\"A4\"/><Borders Top=\"0\" Bottom=\"297\" Left=\"-1000000000\" "
              "Right=\"298\"/></Page><Label><Size Height=\"30\" Width=\"70\"/><Borders Top=\"2147483647\" "
              "Bottom=\"-2147483648\" Left=\"-1\" Right=\"0\"/></Label></Layout>" + contentXml(kLine)),
       {"Invalid border Layout/Page/Borders/Left: borders lie between 0 and 297 mm.",
        "Invalid border Layout/Page/Borders/Right: borders lie between 0 and 297 mm.",
        "Invalid border Layout/Label/Borders/Top: borders lie between 0 and 297 mm.",
        "Invalid border Layout/Label/Borders/Bottom: borders lie between 0 and 297 mm.",
        "Invalid border Layout/Label/Borders/Left: borders lie between 0 and 297 mm."}},
      {"label sizes beyond the sheet either way",
       config(layoutXml(R"(<Borders Top="0" Bottom="0" Left="0" Right="0"/>)",
                        R"(<Size Height="-2147483648" Width="2147483647"/>)") + contentXml(kLine)),
       {"Invalid label width resulting in 0 columns per page.", "Invalid label height resulting in 0 rows per page."}},
      {"not XML", "<Layout><Page>", {"Print label configuration file is invalid."}},
      {"a document type declaration is refused",
       "<!DOCTYPE x [<!ENTITY big \"aaaa\">]>" + config(layoutXml() + contentXml(kLine)),
       {"Print label configuration file is invalid."}},
      {"too large", config(layoutXml() + contentXml(kLine) + std::string(LabelInfo::kMaxFileSize, ' ')),
       {"Print label configuration file is invalid."}},
  };
  // The numbers behind the size cases, on A4 with 210 x 297 mm: borders of 105 + 105 leave a width
  // of 0, and 150 + 150 leave a height of -3. A label 300 mm high does not fit into 297 - 2 = 295,
  // and a width of 0 counts as 0 columns instead of being divided by. For single borders 0 and 297
  // are still allowed, while -1 and 298 are not. Once a border is out of range, the printable area
  // is not reported as well, although a bottom border of 297 leaves no height.
  for (const auto& c : cases) {
    // Names the case in the failure output, since all cases share the same assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problemsOf(c.xml), c.texts);
  }
  // An empty version is accepted.
  EXPECT_TRUE(problemsOf(config(layoutXml() + R"(<Content DeviceProfile="P" Version="">)" + kLine + "</Content>")).empty());
}

TEST(LabelConfiguration, LongFieldsAreScannedNotRecursedInto) {
  // Each text stays under the size limit and once overflowed the stack of a recursive matcher.
  const std::string digits(200'000, '1');
  // The number is far too large for an integer type and must come out as an ordinary placeholder
  // problem, not as an overflow.
  const std::string longNumber = "{" + digits + "}";
  EXPECT_EQ(problemsOf(config(layoutXml() + contentXml("<Line Text=\"" + longNumber + R"("><Value Type="Device" Name="a"/></Line>)"))),
            std::vector<std::string>{"The placeholders in line with text \"" + longNumber +
                                     "\" do not start at 0 or are not in ascending order."});
  // As a font size the same digits exceed what a double can hold, and the file is refused.
  EXPECT_EQ(problemsOf(config(layoutXml() + contentXml(kLine, "P", " FontName=\"X\" FontSize=\"" + digits + "\""))),
            std::vector<std::string>{"Print label configuration file is invalid."});
  // The same number of digits behind "0." is a valid size of about 0.111, and a long text after
  // the placeholder is no problem either.
  auto longLine = LabelInfo::createFromXmlString(
      config(layoutXml() + contentXml("<Line Text=\"{0}" + std::string(200'000, 'x') + R"("><Value Type="Device" Name="a"/></Line>)",
                                      "P", " FontName=\"X\" FontSize=\"0." + digits + "\"")));
  ASSERT_TRUE(longLine.isSuccess());
  EXPECT_NEAR(longLine.successResponse()->getFont("P").fontSize, 0.111, 0.001);
}

// A value provider with fixed answers. The maps and the company name are public so that a test can
// alter them between calls.
class FakeValues final : public DataPointValueProvider {
public:
  std::map<std::string, std::string> device{{"SerialNumber", "01.23.45"}, {"Flow", "21.0"}};
  std::map<std::string, std::string> display{{"NominalFlow", "120 m3/h"}};
  // Empty by default, which makes CompanyName a known value without text, unlike an unknown name,
  // which gives nullopt.
  std::string company;
  std::optional<std::string> getDeviceValue(const std::string& n) const override {
    auto it = device.find(n);
    return it == device.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::string> getDisplayValue(const std::string& n) const override {
    auto it = display.find(n);
    return it == display.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::string> getCustomValue(const std::string& n) const override {
    return n == "CompanyName" ? std::optional(company) : std::nullopt;
  }
  int currentDevice() const override { return 3; }
  int lastDevice() const override { return 25; }
  // The answer depends only on whether a pattern was given, not on the clock or the pattern's
  // content, so the tests see whether Format was passed on.
  std::string getDateValue(const std::optional<std::string>& pattern) const override {
    return pattern ? "2026-12-18" : "12/18/26";
  }
};

// Builds a valid configuration for PROFILE_DDV_01_000001, the profile name that later calls have
// to use.
LabelInfo sheet(const std::string& lines, const std::string& size = R"(<Size Height="30" Width="70"/>)",
                const std::string& borders = R"(<Borders Top="10" Bottom="10" Left="5" Right="5"/>)") {
  auto result = LabelInfo::createFromXmlString(config(layoutXml(borders, size) + contentXml(lines)));
  EXPECT_TRUE(result.isSuccess());
  return *result.successResponse();
}

// Four lines go in and three come out: the company name is empty, so its line has no text and is
// left out instead of printing a blank row.
TEST(LabelLayout, LinesAreFilledAndEmptyOnesLeftOut) {
  LabelInfo info = sheet(kLine +
                         R"(<Line Text="{0}"><Value Type="Custom" Name="CompanyName"/></Line>)"
                         R"(<Line Text="{0} {1} of {2}"><Value Type="Display" Name="NominalFlow"/>)"
                         R"(<Value Type="DeviceListPosition" Name="CurrentDevice"/><Value Type="DeviceListPosition" Name="LastDevice"/></Line>)"
                         R"(<Line Text="{0}|{1}"><Value Type="Date" Name="d" Format="yyyy-MM-dd"/><Value Type="Date" Name="d"/></Line>)");
  FakeValues values;
  auto lines = info.getLabelLines(values, "PROFILE_DDV_01_000001");
  ASSERT_TRUE(lines.isSuccess());
  EXPECT_EQ(*lines.successResponse(),
            (std::vector<std::string>{"SN 01.23.45", "120 m3/h 3 of 25", "2026-12-18|12/18/26"}));

  // A value that does not exist is different from an empty one: it fails the whole call, not just
  // its line.
  values.device.erase("SerialNumber");
  auto failed = info.getLabelLines(values, "PROFILE_DDV_01_000001");
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(texts(*failed.errorResponse()), std::vector<std::string>{
      "Device value \"SerialNumber\" for Device Profile \"PROFILE_DDV_01_000001\" does not exist."});
  // The same failure reaches the caller of the layouter as an exception, not as a result to
  // inspect.
  EXPECT_THROW(Layouter(info).layoutDocument({1, 1, 1}, values, "PROFILE_DDV_01_000001"), PrinterLayoutException);
  EXPECT_EQ(texts(*info.getLabelLines(values, "OTHER").errorResponse()),
            std::vector<std::string>{"Missing configuration for selected device profile \"OTHER\"."});
}

// The grid follows from (210 - 10) / 100 = 2 columns and (297 - 20) / 130 = 2.13, so 2 rows. The
// braces passed to layoutDocument hold the number of labels, the start column and the start row,
// with both positions counted from 1.
TEST(LabelLayout, LabelsFillTheSheetRowByRowAndStartNewPagesOnlyWhenNeeded) {
  // A 2 x 2 sheet: 100 mm pitch across, 130 mm down, page margins 5 left and 10 top.
  LabelInfo info = sheet(kLine, R"(<Size Height="130" Width="100"/>)");
  ASSERT_EQ(info.columnsPerPage(), 2);
  ASSERT_EQ(info.rowsPerPage(), 2);
  FakeValues values;
  Layouter layouter(info);
  // Starting in column 2, row 2 uses the last cell of the first sheet, so one label goes there and
  // the other four fill a second page.
  Document five = layouter.layoutDocument({5, 2, 2}, values, "PROFILE_DDV_01_000001");
  ASSERT_EQ(five.pages.size(), 2u);
  EXPECT_EQ(five.pages[0].labels.size(), 1u);
  EXPECT_EQ(five.pages[1].labels.size(), 4u);
  const Label& first = five.pages[0].labels[0];
  // Page margin plus label border plus one pitch: 5 + 3 + 100 = 108 across and 10 + 2 + 130 = 142
  // down.
  EXPECT_EQ(first.position, (Point{5 + 3 + 100, 10 + 2 + 130}));
  // The printable part is the pitch without the label's borders: 100 - 3 - 3 = 94 and 130 - 2 - 2
  // = 126.
  EXPECT_EQ(first.size, (Size{94, 126}));
  EXPECT_EQ(first.font, kDefaultLabelFont);
  // The second label on a page stands to the right of the first, not below it, which shows the row
  // by row order.
  EXPECT_EQ(five.pages[1].labels[1].position, (Point{5 + 3 + 100, 10 + 2}));
  // Four labels fill the sheet exactly, and no empty page may follow.
  EXPECT_EQ(layouter.layoutDocument({4, 1, 1}, values, "PROFILE_DDV_01_000001").pages.size(), 1u);
  // The exception is caught by hand because its message is checked too; column 3 does not exist on
  // a sheet with 2 columns.
  try {
    layouter.layoutDocument({1, 3, 1}, values, "PROFILE_DDV_01_000001");
    FAIL();
  } catch (const PrinterLayoutException& e) {
    EXPECT_EQ(e.message(), "Invalid nextPrintableColumnPosition: 3");
  }
  // Row 0 is refused because positions start at 1.
  EXPECT_THROW(layouter.layoutDocument({1, 1, 0}, values, "PROFILE_DDV_01_000001"), PrinterLayoutException);
}

// Works out where printing can continue. Arguments are the columns, a count that is multiplied by
// the labels per device, and the rows; the result is column, then row. Column 2 in row 1 is cell 1
// counted from 0. A count of 0 stays there, and a count of 1 moves on by 3 to cell 4, which is
// column 1 in row 3.
TEST(LabelLayout, PositionOfTheNextSeries) {
  PrintingSettings settings;
  settings.numberOfLabelsPerDevice = 3;
  settings.nextPrintableColumnPosition = 2;
  settings.nextPrintableRowPosition = 1;
  EXPECT_EQ(settings.getPositionOfNextSeries(2, 0, 9), (std::pair{2, 1}));
  EXPECT_EQ(settings.getPositionOfNextSeries(2, 1, 9), (std::pair{1, 3}));
  // 1 + 6 * 3 = 19 passes the 2 * 9 = 18 cells of a sheet, so the position wraps to cell 1 of a
  // later sheet.
  EXPECT_EQ(settings.getPositionOfNextSeries(2, 6, 9), (std::pair{2, 1}));
}

}  // namespace
}  // namespace halvex::manufacturing
