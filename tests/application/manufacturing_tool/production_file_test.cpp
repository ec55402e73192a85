/*
 * Runs production files and box-type files through the parser as plain text and compares what
 * comes out: the accepted entries, the problem texts in English and the text written back. Layout
 * and write-back tests use a fake row checker, so their results don't depend on delivered
 * profiles, while the ProfileRowChecker tests at the end use the delivered assets. A change to a
 * file goes one way: take its entries, replace one with a copy that has a serial number, hand them
 * to copyWith, then read textForm, often parsing it again. The parser's coroutines are run by
 * test::runTask, so each test reads as straight-line code.
 */
#include <gtest/gtest.h>

#include <map>

#include "application/manufacturing_tool/production_file_parser.h"
#include "l10n/app_localizations_delegate.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "support/asset_device_profiles.h"
#include "support/event_loop.h"

namespace halvex::manufacturing {
namespace {

// Maps the columns QV_ADDRESS and FLOW (a number from 0 to 500) for every device type but those
// whose profile does not exist; RS-485 columns as the production files carry them.
class FakeRowChecker final : public ProductionFileRowChecker {
public:
  // The missing profile is answered before any cell is looked at, so such a row is left out
  // without problems, whatever its cells hold. Otherwise problems are collected over all columns
  // instead of ending at the first one.
  QCoro::Task<RowValueCheck> check(std::string profileName, ValueMap values) override {
    RowValueCheck result;
    if (profileName == "PROFILE_MISSING") {
      result.leaveOut = true;
      co_return result;
    }
    for (const auto& [column, cell] : values) {
      // These columns have to be passed over here, or the next test would report them as unknown.
      // The RS-485 ones are judged together further down.
      if (column == "QV_ADDRESS" || ManufacturingToolFileRs485Header::contains(column)) continue;
      // The name is tested before the cell, so an unknown column is a problem even in a row that
      // leaves it empty.
      if (column != "FLOW") {
        result.problems.push_back(problem<ManufacturingToolFileUnknownColumnException>(column));
        continue;
      }
      // An empty cell means that no value was given; without this line it would go on to the
      // number check.
      if (cell.empty()) continue;
      // No result means that the text is not a number, as with "much". The limit itself passes:
      // 500 is accepted, while 600 is reported together with the maximum 500.
      auto n = roundedWholeNumber(cell);
      if (!n) result.problems.push_back(problem<ManufacturingToolNotANumberException>(column));
      else if (*n > 500) result.problems.push_back(problem<ManufacturingToolAboveMaxException>(column, *n, 500));
    }
    // The settings depend on several columns at once, so they are worked out from the whole row.
    // The outcome is either problems, which join those found above, or settings; if it is neither,
    // the result's settings stay as they were.
    auto settings = determineCommunicationModuleSettings(values);
    if (auto* problems = std::get_if<ProductionFileProblems>(&settings))
      result.problems.insert(result.problems.end(), problems->begin(), problems->end());
    else if (auto* s = std::get_if<CommunicationModuleSettings>(&settings))
      result.communicationModuleSettings = *s;
    co_return result;
  }
};

// Extends the standard range with a family whose profile name is the one FakeRowChecker leaves
// out. Rows such as NOPROFILE-1 reach that branch through it.
ProductRange testRange() {
  ProductRange range = ProductRange::standard();
  range.families.push_back({"NOPROFILE", "PROFILE_MISSING", "none"});
  return range;
}

// Builds a new parser and checker for each call, so nothing can carry over from one parse to the
// next. This matters to tests that read back what they wrote.
ProductionFileResult parse(const std::string& text) {
  ProductionFileParser parser(std::make_shared<FakeRowChecker>(), testRange());
  return test::runTask(parser.parseProductionFile("/data/run/production.txt", text));
}

// Keeps the order of the problems, so comparing the returned list also checks the order in which
// they are reported.
std::vector<std::string> messages(const ProductionFileProblems& problems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p->translatedMessage(*t));
  return out;
}

// A case passes only if its texts match completely and in order; an empty list means that nothing
// may be reported.
struct FileCase {
  const char* name;
  std::string text;
  bool accepted;
  std::vector<std::string> texts;
};

// Each case pins down how problems from several rows are merged. Rows with the same problem and
// value share one text: FLOW 600 in rows 1 and 3 gives "ID 1, 3", while 700 in row 2 gets its own.
// With five equal rows the first three IDs are named, followed by an ellipsis.
TEST(ProductionFileImport, GoodAndBadFilesWithTheirProblemTexts) {
  // The header ends in SERIAL_NUMBER, so a row without a number ends in a TAB, which stands for
  // the empty fifth field.
  const std::string header = "ID\tCOMMENT\tHALVEXSTRING\tFLOW\tSERIAL_NUMBER\n";
  // Some cases depend on small details. The first line starting with an ID field counts as the
  // header, even if it is a title. Lines whose first field is "note" or empty are not data rows.
  // IDs are compared as text, so 7 and 07 are two devices. Protocol names are case-sensitive.
  const std::vector<FileCase> cases{
      {"plain file", header + "1\tBox A\tVAV-24\t200\t\n2\tBox A\tVAV-24\t300\t\n", true, {}},
      {"no header row", "1\tBox\tVAV\n", false, {"Header row is missing."}},
      {"a title line with ID comes first",
       "ID\t4711 order\nID\tCOMMENT\tHALVEXSTRING\n1\tx\tVAV\n",
       false,
       {"Required column COMMENT is missing.", "Required column HALVEXSTRING is missing."}},
      {"duplicate column", "ID\tCOMMENT\tCOMMENT\tHALVEXSTRING\n1\ta\tb\tVAV\n", false, {"Column COMMENT is duplicated."}},
      {"empty column names may repeat", "ID\tCOMMENT\t\t\tHALVEXSTRING\n1\ta\t\t\tVAV\n", true, {}},
      {"header without data rows", header + "note\tnot a row\n\tno id\n", false, {"Data rows are missing."}},
      {"empty comment and unknown column in ten rows",
       [] {
         // Row 1 has an empty comment and an empty X, and the other nine rows fill X. The unknown
         // column is still expected once and without IDs, as it concerns the header and not single
         // rows.
         std::string t = "ID\tCOMMENT\tHALVEXSTRING\tX\n1\t\tVAV\t\n";
         for (int i = 2; i <= 10; ++i) t += std::to_string(i) + "\tc\tVAV\tv\n";
         return t;
       }(),
       false,
       {"COMMENT (ID 1) is missing.", "Column X is unknown."}},
      {"duplicate ids", header + "7\ta\tVAV\t1\t\n7\tb\tVAV\t2\t\n", false, {"File contains duplicate IDs."}},
      {"7 and 07 differ", header + "7\ta\tVAV\t1\t\n07\tb\tVAV\t2\t\n", true, {}},
      {"number checks keep their values apart",
       header + "1\ta\tVAV\t600\t\n2\tb\tVAV\t700\t\n3\tc\tVAV\t600\t\n4\td\tVAV\tmuch\t\n",
       false,
       {"The specified value for FLOW (ID 1, 3) (600) is above the maximum value (500).",
        "The specified value for FLOW (ID 2) (700) is above the maximum value (500).", "FLOW (ID 4) is not a number."}},
      {"a fault of many rows names the first few",
       header + "1\ta\tVAV\tx\t\n2\tb\tVAV\tx\t\n3\tc\tVAV\tx\t\n4\td\tVAV\tx\t\n5\te\tVAV\tx\t\n",
       false,
       {"FLOW (ID 1, 2, 3, \u2026) is not a number."}},
      {"one serial number on two rows",
       header + "1\ta\tVAV\t1\t0012-0001\n2\tb\tVAV\t2\t0012-0002\n3\tc\tVAV\t3\t0012-0001\n4\td\tVAV\t4\t\n"
                "5\te\tVAV\t5\t\n",
       false,
       {"Serial number 0012-0001 (ID 1, 3) is given to more than one device."}},
      {"rs-485 without protocol",
       "ID\tCOMMENT\tHALVEXSTRING\tBUS_PROTOCOL\tRS485_BAUDRATE\n1\ta\tVAV\t\t9600\n",
       false,
       {"The following RS-485 parameters were provided without a bus protocol: RS485_BAUDRATE (ID 1)."}},
      {"modbus without parity",
       "ID\tCOMMENT\tHALVEXSTRING\tBUS_PROTOCOL\tRS485_ADDRESS\tRS485_BAUDRATE\tRS485_TERMINATING_RESISTOR\tSETPOINT_SOURCE\n"
       "1\ta\tVAV\tModbus RTU\t5\t9600\ttrue\tBus\n",
       false,
       {"The following values must be specified together: BUS_PROTOCOL, RS485_ADDRESS, RS485_BAUDRATE, "
        "RS485_TERMINATING_RESISTOR, SETPOINT_SOURCE, RS485_PARITY (ID 1)."}},
      {"bad baud rate and protocol case",
       "ID\tCOMMENT\tHALVEXSTRING\tBUS_PROTOCOL\tRS485_ADDRESS\tRS485_BAUDRATE\tRS485_TERMINATING_RESISTOR\t"
       "SETPOINT_SOURCE\tRS485_PARITY\n"
       "1\ta\tVAV\tModbus RTU\t248\t4800\tyes\tBus\tN1\n"
       "2\ta\tVAV\tbacnet ms/tp\t1\t9600\ttrue\tBus\tN1\n",
       false,
       {"The specified value for RS485_ADDRESS (ID 1) (248) is above the maximum value (247).",
        "\"4800\" is not a valid value for RS485_BAUDRATE (ID 1). Valid values are: 9600, 19200, 38400, 76800, 115200.",
        "\"yes\" is not a valid value for RS485_TERMINATING_RESISTOR (ID 1). Valid values are: true, false.",
        "\"bacnet ms/tp\" is not a valid value for BUS_PROTOCOL (ID 2). Valid values are: BACnet MS/TP, Modbus RTU, QV."}},
      {"rows without a device profile are left out silently", header + "1\ta\tNOPROFILE-1\t1\t\n", true, {}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message. The checks below are EXPECTs, so one failing case
    // doesn't keep the later ones from running.
    SCOPED_TRACE(c.name);
    auto result = parse(c.text);
    // Checked apart from the texts, because a file can be accepted and still carry problems when
    // these are only warnings.
    EXPECT_EQ(result.productionFile.has_value(), c.accepted);
    EXPECT_EQ(messages(result.exceptions), c.texts);
  }
}

TEST(ProductionFileImport, WarningsLetTheFileThroughAndUnknownKindsGetTheGeneralText) {
  class Checker final : public ProductionFileRowChecker {
  public:
    // Gives the same warning for every row and ignores the values. The two rows of the file below
    // must therefore end up in one text with "ID 1, 2".
    QCoro::Task<RowValueCheck> check(std::string, ValueMap) override {
      RowValueCheck r;
      r.problems.push_back(problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(
          std::vector<std::string>{"M", "A", "B"}, "M"));
      co_return r;
    }
  };
  ProductionFileParser parser(std::make_shared<Checker>());
  auto result = test::runTask(parser.parseProductionFile("p.txt", "ID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV\n2\tb\tVAV\n"));
  // Has to be an ASSERT, since the next line reads through the optional.
  ASSERT_TRUE(result.productionFile);
  EXPECT_EQ(result.productionFile->entries().size(), 2u);
  EXPECT_EQ(messages(result.exceptions),
            std::vector<std::string>{"The following values will be ignored because the indicator M is missing: M, A, B (ID 1, 2)."});

  // Brings no text of its own, so the general text of the base class must appear.
  class OtherProblem final : public ManufacturingToolFileInvalidException {};
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  EXPECT_EQ(OtherProblem().translatedMessage(*t), "Upload a valid Manufacturing Tool file or contact Support.");
}

// Nine problems come down to seven: the second {"A", "B"} and the second duplicate-ID problem go.
// The list {"B", "A"} stays because order counts, the two minimum problems differ in their value,
// and the last two have equal lists but are of different kinds.
TEST(ProductionFileProblems, EqualProblemsAreReportedOnce) {
  using Together = ManufacturingToolFileValuesWereNotProvidedTogetherException;
  ProductionFileProblems problems{
      problem<Together>(std::vector<std::string>{"A", "B"}), problem<Together>(std::vector<std::string>{"A", "B"}),
      problem<Together>(std::vector<std::string>{"B", "A"}), problem<ManufacturingToolFileDuplicateIdsException>(),
      problem<ManufacturingToolFileDuplicateIdsException>(),
      problem<ManufacturingToolBelowMinException>("F", 1, 5), problem<ManufacturingToolBelowMinException>("F", 2, 5),
      problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(std::vector<std::string>{"A", "B"}, "A"),
      problem<ManufacturingToolFileRs485ParametersWithoutBusProtocolException>(std::vector<std::string>{"A", "B"})};
  auto kept = withoutRepeats(problems);
  EXPECT_EQ(kept.size(), 7u);
  EXPECT_TRUE(hasError(kept));
  // Index 7 is the missing-indicator warning; alone it is no error, though the whole list has
  // some. Putting a problem in front of it in the list above shifts this index.
  EXPECT_FALSE(hasError({problems[7]}));
}

// The layout the tool writes itself: its files come back byte for byte.
const std::string kCanonical =
    "WORKFLOWS:preCommissioning,printLabel\n"
    "ID\tCOMMENT\tCOMMENT1\tHALVEXSTRING\tQV_ADDRESS\tFLOW\tSERIAL_NUMBER\n"
    "1\tBox A\tfloor 2\tVAV-24\tQV1\t200\t\n"
    "2\tBox A\tfloor 3\tVAV-24\tQV2\t250\t\n";

TEST(ProductionFileWriteBack, ACanonicalFileIsWrittenBackByteForByte) {
  auto result = parse(kCanonical);
  ASSERT_TRUE(result.productionFile);
  // This works because the text already has a workflows line in member order and a SERIAL_NUMBER
  // column, so writing has nothing to add.
  EXPECT_EQ(result.productionFile->textForm(), kCanonical);
  EXPECT_EQ(result.productionFile->workflows(),
            (std::vector{ManufacturingToolWorkflow::preCommissioning, ManufacturingToolWorkflow::printLabel}));
  // No device has a serial number yet, so the run hasn't begun.
  EXPECT_FALSE(result.productionFile->isWip());
}

TEST(ProductionFileWriteBack, TheSerialNumberGoesIntoItsRowByColumnName) {
  auto file = *parse(kCanonical).productionFile;
  auto entries = file.entries();
  // The result has to be assigned back, as withSerialNumber returns the changed entry. The file
  // itself takes part only through copyWith below.
  entries[0] = entries[0].withSerialNumber("01.23.45.01-0001.017.03");
  auto done = file.copyWith(entries);
  EXPECT_EQ(done.textForm(),
            "WORKFLOWS:preCommissioning,printLabel\n"
            "ID\tCOMMENT\tCOMMENT1\tHALVEXSTRING\tQV_ADDRESS\tFLOW\tSERIAL_NUMBER\n"
            "1\tBox A\tfloor 2\tVAV-24\tQV1\t200\t01.23.45.01-0001.017.03\n"
            "2\tBox A\tfloor 3\tVAV-24\tQV2\t250\t\n");
  // One of the two devices is done, which puts the run in progress and makes the second entry the
  // current one.
  EXPECT_TRUE(done.isWip());
  EXPECT_EQ(currentEntry(done.entries())->id, "2");
  // Read again, the finished device keeps its number.
  auto again = *parse(done.textForm()).productionFile;
  EXPECT_EQ(again.entries()[0].serialNumber, "01.23.45.01-0001.017.03");
}

TEST(ProductionFileWriteBack, NothingOfAnOrdinaryFileIsLost) {
  // A byte-order mark, Windows line ends, comments, notes, a skipped row, an unknown field past
  // the header, "//" inside a value, columns in an order of their own and no serial column.
  const std::string text =
      "\xEF\xBB\xBFProject 17 // line 4\r\n"
      "// written by hand\r\n"
      "FLOW\tHALVEXSTRING\tID\tCOMMENT\r\n"
      "\r\n"
      "300\tVAV-24\t1\tsee http://example.org/box\textra\r\n"
      "note: second box follows\r\n"
      "150\tNOPROFILE-9\t2\tskipped\r\n"
      "250\tVAV-24\t3\tlast\r\n";
  auto result = parse(text);
  ASSERT_TRUE(result.productionFile) << messages(result.exceptions).size();
  const auto& file = *result.productionFile;
  // Row 2 names the family without a profile, so the entries are IDs 1 and 3. Index 1 below is
  // therefore ID 3, not ID 2.
  ASSERT_EQ(file.entries().size(), 2u);
  EXPECT_EQ(file.entries()[0].comment, "see http://example.org/box");
  // Holds only the parameter columns, here FLOW. The field "extra" past the header doesn't get in.
  EXPECT_EQ(file.entries()[0].values, std::vector<std::string>{"300"});

  auto entries = file.entries();
  entries[1] = entries[1].withSerialNumber("SN-3");
  // The new workflows line goes after the byte-order mark and ends in a plain line feed, while the
  // other lines keep their own ends. Row 1 already has a fifth field, so the header gets an
  // unnamed fifth column and SERIAL_NUMBER becomes the sixth; otherwise "extra" would be read as a
  // serial number. Row 3 has four fields and gets an empty one before SN-3.
  EXPECT_EQ(file.copyWith(entries).textForm(),
            "\xEF\xBB\xBFWORKFLOWS:preCommissioning\n"
            "Project 17 // line 4\r\n"
            "// written by hand\r\n"
            "FLOW\tHALVEXSTRING\tID\tCOMMENT\t\tSERIAL_NUMBER\r\n"
            "\r\n"
            "300\tVAV-24\t1\tsee http://example.org/box\textra\r\n"
            "note: second box follows\r\n"
            "150\tNOPROFILE-9\t2\tskipped\r\n"
            "250\tVAV-24\t3\tlast\t\tSN-3\r\n");
  auto reread = *parse(file.copyWith(entries).textForm()).productionFile;
  EXPECT_EQ(reread.entries()[1].serialNumber, "SN-3");
  // Row 1 has no sixth field. Both an absent and an empty serial number satisfy this, but "extra"
  // would not.
  EXPECT_FALSE(reread.entries()[0].serialNumber.value_or("").size());
}

TEST(ProductionFileWriteBack, TheWorkflowsLineNamesTheChosenWorkflowsInMemberOrder) {
  const std::string text = "x WORKFLOWS\nWORKFLOWS: printLabel, preCommissioning (all)\nID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV\n";
  auto file = *parse(text).productionFile;
  EXPECT_EQ(file.workflows(), (std::vector{ManufacturingToolWorkflow::preCommissioning, ManufacturingToolWorkflow::printLabel}));
  // The first line merely contains the word WORKFLOWS and stays untouched. The real workflows line
  // is written anew, which puts the names in member order and drops the blanks and "(all)".
  EXPECT_EQ(file.textForm(),
            "x WORKFLOWS\nWORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV\n");
  // Chosen in another order, still written in member order.
  auto changed = file.copyWith(std::nullopt, std::vector{ManufacturingToolWorkflow::printLabel,
                                                         ManufacturingToolWorkflow::angleCorrection,
                                                         ManufacturingToolWorkflow::preCommissioning});
  // The nullopt passed to copyWith stands for unchanged entries, so only the workflows line
  // differs from the text before.
  EXPECT_EQ(changed.textForm(),
            "x WORKFLOWS\nWORKFLOWS:preCommissioning,angleCorrection,printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV\n");

  // Without a workflows line, or with one that names no known workflow, pre-commissioning is the
  // default.
  EXPECT_EQ(getWorkflowsFromFileContent("ID\tCOMMENT\n"), std::vector{ManufacturingToolWorkflow::preCommissioning});
  EXPECT_EQ(getWorkflowsFromFileContent("WORKFLOWS:none\n"), std::vector{ManufacturingToolWorkflow::preCommissioning});
  // A name is found anywhere within the line's text, so letters around it don't matter.
  EXPECT_EQ(getWorkflowsFromFileContent("WORKFLOWS:xvavCalibrationx\n"),
            std::vector{ManufacturingToolWorkflow::vavCalibration});
}

TEST(ProductionFileEntries, ShortRowsWorkflowsAndPictures) {
  // The second row stops after HALVEXSTRING, with four fields under six columns.
  const std::string text =
      "ID\tCOMMENT\tCOMMENT1\tHALVEXSTRING\tFLOW\tSERIAL_NUMBER\n"
      "1\ta\tc1\tVAVC24-MOD\t10\tSN1\n"
      "2\tb\tc1\tVAVC24-MODX\n";
  auto file = *parse(text).productionFile;
  const auto& e = file.entries();
  // VAVC24-MOD allows all workflows, but one more letter at its end leaves only two, so the device
  // string must not be matched by its beginning alone here.
  EXPECT_EQ(e[0].workflows, allManufacturingToolWorkflows());
  EXPECT_EQ(e[1].workflows, (std::vector{ManufacturingToolWorkflow::preCommissioning, ManufacturingToolWorkflow::printLabel}));
  // A field the row doesn't reach is absent, not an empty string, and adds nothing to the values
  // either.
  EXPECT_FALSE(e[1].serialNumber.has_value());
  EXPECT_TRUE(e[1].values.empty());
  EXPECT_EQ(e[0].deviceImageName(), "actuator_vav_compact");
  EXPECT_EQ(ProductRange::standard().imageNameFor("LDP-1"), "actuator_Lumdrift_PoE");
  EXPECT_EQ(ProductRange::standard().imageNameFor("X"), "actuator_vav");
  // The first entry already has SN1, so the second is next.
  EXPECT_EQ(currentEntry(e)->id, "2");
  EXPECT_EQ(file.textForm(), "WORKFLOWS:preCommissioning\n" + text);  // the short row stays short
}

TEST(BoxTypeFiles, AProductionFileIsGeneratedFromABoxType) {
  ProductionFileParser parser(std::make_shared<FakeRowChecker>(), testRange());
  auto boxes = test::runTask(parser.parseBoxTypeFile(
      "/data/boxes.txt", "ID\tCOMMENT\tHALVEXSTRING\tFLOW\n1\tSmall\tVAV-24\t100\n2\tLarge\tVAV-24\t400\n"));
  ASSERT_TRUE(boxes.boxTypeFile);
  // The box is chosen by its COMMENT text. Its row is repeated three times with new IDs from 1 to
  // 3, so the box's own ID 2 is not carried over as such.
  auto generated = boxes.boxTypeFile->generateProductionFile(
      "Large", 3, {ManufacturingToolWorkflow::preCommissioning}, "/data/run/production_file.txt");
  ASSERT_TRUE(generated);
  // Each generated row ends in a TAB although the header has no serial column; the empty field is
  // the place where a serial number goes later.
  EXPECT_EQ(generated->textForm(),
            "WORKFLOWS:preCommissioning\nID\tCOMMENT\tHALVEXSTRING\tFLOW\n"
            "1\tLarge\tVAV-24\t400\t\n2\tLarge\tVAV-24\t400\t\n3\tLarge\tVAV-24\t400\t\n");
  EXPECT_EQ(generated->name(), "production_file.txt");
  auto reread = *parse(generated->textForm()).productionFile;
  EXPECT_EQ(reread.entries().size(), 3u);
  // A box name that doesn't occur in the file gives no production file.
  EXPECT_FALSE(boxes.boxTypeFile->generateProductionFile("Medium", 3, {}, "x"));
}

BoxTypeFile boxesOf(const std::string& text) {
  ProductionFileParser parser(std::make_shared<FakeRowChecker>(), testRange());
  auto boxes = test::runTask(parser.parseBoxTypeFile("/data/boxes.txt", text));
  // ASSERT macros work only in functions that return void, so a refused file is thrown instead;
  // GoogleTest then fails the calling test.
  if (!boxes.boxTypeFile) throw std::runtime_error("box-type file refused");
  return *boxes.boxTypeFile;
}

// A box-type file with its columns in an order of its own: the generated file keeps that header,
// and every written field stands under its column, so the run reads back what it wrote.
TEST(BoxTypeFiles, AFileFromABoxTypeInAnyColumnOrderIsWrittenBackAligned) {
  auto boxes = boxesOf("// boxes of hall 2\nFLOW\tCOMMENT\tHALVEXSTRING\tID\tCOMMENT1\n"
                       "100\tSmall\tVAV-24\t7\tnorth\n400\tLarge\tVAV-24\t8\tsouth\n");
  auto generated = *boxes.generateProductionFile(
      "Large", 2, {ManufacturingToolWorkflow::printLabel, ManufacturingToolWorkflow::preCommissioning}, "/data/p.txt");
  // The new IDs must go under ID, the fourth column here, and replace the box's 8. The workflows
  // were passed in reverse and are written in member order.
  EXPECT_EQ(generated.textForm(),
            "WORKFLOWS:preCommissioning,printLabel\nFLOW\tCOMMENT\tHALVEXSTRING\tID\tCOMMENT1\n"
            "400\tLarge\tVAV-24\t1\tsouth\t\n400\tLarge\tVAV-24\t2\tsouth\t\n");
  auto entries = generated.entries();
  entries[0] = entries[0].withSerialNumber("SN-1");
  const std::string written = generated.copyWith(entries).textForm();
  // Every row already ends in an empty sixth field, so SERIAL_NUMBER becomes the sixth column and
  // SN-1 fills that field. Adding another TAB would put the number one column too far to the
  // right.
  EXPECT_EQ(written,
            "WORKFLOWS:preCommissioning,printLabel\nFLOW\tCOMMENT\tHALVEXSTRING\tID\tCOMMENT1\tSERIAL_NUMBER\n"
            "400\tLarge\tVAV-24\t1\tsouth\tSN-1\n400\tLarge\tVAV-24\t2\tsouth\t\n");
  auto reread = *parse(written).productionFile;
  ASSERT_EQ(reread.entries().size(), 2u);
  // Both rows come from the same box, so they must agree in everything but ID and serial number.
  for (const auto& e : reread.entries()) {
    EXPECT_EQ(e.comment, "Large");
    EXPECT_EQ(e.comment1, "south");
    EXPECT_EQ(e.halvexString, "VAV-24");
    EXPECT_EQ(e.values, std::vector<std::string>{"400"});
  }
  EXPECT_EQ(reread.entries()[0].serialNumber, "SN-1");
}

// A run reopened from a file that had no SERIAL_NUMBER column goes on with the first device not
// yet written, whether the file was read or made from a box type.
TEST(ProductionFileWriteBack, AReopenedRunWithoutASerialColumnSkipsTheWrittenDevices) {
  const std::string header = "ID\tCOMMENT\tHALVEXSTRING\tFLOW\n";
  // The three files differ in whether their rows end in a TAB and in where they come from; the
  // steps below must work alike for each.
  struct Case {
    const char* name;
    ProductionFile file;
  };
  const std::vector<Case> cases{
      {"read", *parse(header + "1\ta\tVAV-24\t10\n2\tb\tVAV-24\t20\n3\tc\tVAV-24\t30\n").productionFile},
      {"read, rows ending in a TAB",
       *parse(header + "1\ta\tVAV-24\t10\t\n2\tb\tVAV-24\t20\t\n3\tc\tVAV-24\t30\t\n").productionFile},
      {"made from a box type",
       *boxesOf(header + "1\tBox\tVAV-24\t10\n").generateProductionFile("Box", 3, {}, "/data/p.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionFile file = c.file;
    // The counter is both the number of devices written and the index of the next one: at 0 the
    // current ID must be 1, and entry 0 gets SN-1. The first pass adds the serial column and the
    // second finds it there.
    for (int done = 0; done < 2; ++done) {
      // The entries are copied because the parse result they come from ends with this statement.
      auto entries = parse(file.textForm()).productionFile->entries();  // reopened from its text
      ASSERT_EQ(currentEntry(entries)->id, std::to_string(done + 1));
      entries[static_cast<size_t>(done)] = entries[static_cast<size_t>(done)].withSerialNumber("SN-" + std::to_string(done + 1));
      // The file is parsed again as well, so copyWith works on what the text alone can tell, as
      // after a restart.
      file = parse(file.textForm()).productionFile->copyWith(entries);
    }
    auto reopened = *parse(file.textForm()).productionFile;
    // With two devices written, the third is next. If a number had gone into another column, its
    // row would look unwritten and an earlier ID would come up.
    EXPECT_EQ(currentEntry(reopened.entries())->id, "3") << file.textForm();
    EXPECT_EQ(reopened.entries()[0].serialNumber, "SN-1");
    EXPECT_EQ(reopened.entries()[1].serialNumber, "SN-2");
    EXPECT_EQ(reopened.entries()[1].halvexString, "VAV-24");
  }
}

TEST(ProfileRowChecker, RowsAreCheckedWithTheirDeviceTypesProfiles) {
  // The delivered actuator profile, given a mapping of one number column with a limit.
  auto columnsOf = [](const UiProfile& ui) -> std::optional<ProductionFileColumns> {
    // A profile without parameters gets no mapping, which also keeps front() from being called on
    // an empty list.
    if (ui.parameters().empty()) return std::nullopt;
    // A copy, since the profile is only lent here; its type is set to number whatever the
    // delivered parameter has.
    DisplayParameter flow = ui.parameters().front();
    flow.displayType = DisplayType::numberType;
    // The script returns the lower limit: 12 passes below and 3 is refused as under 10.
    return ProductionFileColumns{{{"FLOW", {flow, "return 10;", std::nullopt, std::nullopt}}}, std::nullopt};
  };
  auto checker = std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                     UiProfileRepositoryImpl::deliveredOnly(),
                                                     std::make_shared<JavaScriptExecutor>(), columnsOf);
  ProductionFileParser parser(checker);
  // LDR24-MOD names a profile that is not delivered: that row is left out.
  auto result = test::runTask(parser.parseProductionFile(
      "p.txt", "ID\tCOMMENT\tHALVEXSTRING\tFLOW\tBUS_PROTOCOL\n1\ta\tVAV-24\t12\tQV\n2\tb\tLDR24-MOD\t1\t\n"));
  // The streamed text is evaluated only when the assertion fails, so front() isn't called on the
  // empty list of an accepted file.
  ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
  // The row left out has FLOW 1, which is under the limit of 10, yet it doesn't get the file
  // refused.
  ASSERT_EQ(result.productionFile->entries().size(), 1u);
  const auto& entry = result.productionFile->entries()[0];
  ASSERT_EQ(entry.displayParameterChanges.size(), 1u);
  EXPECT_EQ(entry.displayParameterChanges[0].value, DisplayParameterChangeValue(int64_t{12}));
  // The protocol QV is enough by itself to give settings; Modbus RTU in the cases further up needs
  // its companion columns.
  ASSERT_TRUE(entry.communicationModuleSettings);
  EXPECT_EQ(entry.communicationModuleSettings->moduleMode, CommunicationModuleMode::qvMode);

  auto refused = test::runTask(parser.parseProductionFile("p.txt", "ID\tCOMMENT\tHALVEXSTRING\tFLOW\n1\ta\tVAV-24\t3\n"));
  EXPECT_FALSE(refused.productionFile);
  EXPECT_EQ(messages(refused.exceptions),
            std::vector<std::string>{"The specified value for FLOW (ID 1) (3) is below the minimum value (10)."});

  // The delivered actuator profile's own pre-commissioning mappings: limits, option keys and groups.
  ProductionFileParser delivered(std::make_shared<ProfileRowChecker>(std::make_shared<test::AssetDeviceProfiles>(),
                                                                     UiProfileRepositoryImpl::deliveredOnly(),
                                                                     std::make_shared<JavaScriptExecutor>()));
  // No column function is passed to this checker, so the mappings come from the profile.
  auto mapped = test::runTask(delivered.parseProductionFile(
      "p.txt", "ID\tCOMMENT\tHALVEXSTRING\tSetPoint\tAirflowMax\tTorque\n1\ta\tVAV-24\t40\t900\thigh\n"));
  ASSERT_TRUE(mapped.productionFile) << messages(mapped.exceptions).front();
  ASSERT_EQ(mapped.productionFile->entries().size(), 1u);
  std::vector<std::string> columns;
  for (const auto& change : mapped.productionFile->entries()[0].displayParameterChanges)
    columns.push_back(change.parameter.name);
  // The names are those of the parameters and not of the columns: the column Torque sets
  // TorqueLevel.
  EXPECT_EQ(columns, (std::vector<std::string>{"SetPoint", "AirflowMax", "TorqueLevel"}));
  auto tooHigh = test::runTask(delivered.parseProductionFile(
      "p.txt", "ID\tCOMMENT\tHALVEXSTRING\tSetPoint\tAirflowMax\n1\ta\tVAV-24\t140\t900\n"));
  EXPECT_FALSE(tooHigh.productionFile);
  EXPECT_EQ(messages(tooHigh.exceptions),
            std::vector<std::string>{"The specified value for SetPoint (ID 1) (140) is above the maximum value (100)."});
}

TEST(ProfileRowChecker, EachDeviceTypesProfilesAreLoadedOncePerFile) {
  // Counts the loads of the delivered profiles, the missing one's included.
  class CountingProfiles final : public DeviceProfileRepository {
  public:
    // Public, so the test can read the counts through the same object the checker holds.
    std::map<std::string, int> loads;
    QCoro::Task<DeviceProfilePtr> load(std::string name) override {
      // Counted before the load is awaited, so one that finds no profile or throws counts too.
      ++loads[name];
      co_return co_await assets_.load(std::move(name));
    }
    // Goes through load, so internal loads are counted in the same map.
    QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
    QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
    QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
    void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}

  private:
    test::AssetDeviceProfiles assets_;
  };
  auto profiles = std::make_shared<CountingProfiles>();
  ProductionFileParser parser(std::make_shared<ProfileRowChecker>(profiles, UiProfileRepositoryImpl::deliveredOnly(),
                                                                  std::make_shared<JavaScriptExecutor>()));
  // Two device types alternate over five rows, so remembering only the last profile would not be
  // enough to load each once.
  const std::string file = "ID\tCOMMENT\tHALVEXSTRING\tSetPoint\tAirflowMax\tTorque\n"
                           "1\ta\tVAV-24\t40\t900\thigh\n2\tb\tLDR24-MOD\t1\t1\t1\n3\tc\tVAV-24\t50\t900\thigh\n"
                           "4\td\tLDR24-MOD\t1\t1\t1\n5\te\tVAV-24\t60\t900\thigh\n";
  // The same parser reads the file twice, which shows that profiles are kept within one file but
  // not from one file to the next.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    auto result = test::runTask(parser.parseProductionFile("p.txt", file));
    ASSERT_TRUE(result.productionFile) << messages(result.exceptions).front();
    std::vector<std::string> setPoints;
    // SetPoint is the first parameter column, so its cell is the first value of each entry.
    for (const auto& entry : result.productionFile->entries()) setPoints.push_back(entry.values.at(0));
    EXPECT_EQ(setPoints, (std::vector<std::string>{"40", "50", "60"}));  // rows in order, the unknown type left out
    // Two names are expected, as the profile that isn't delivered is asked for as well.
    ASSERT_EQ(profiles->loads.size(), 2u);
    // After the first file each count is 1, after the second 2. A load per row would give 3 for
    // the VAV-24 profile in the first round.
    for (const auto& [name, count] : profiles->loads) EXPECT_EQ(count, round) << name;  // once per file
  }
}

}  // namespace
}  // namespace halvex::manufacturing
