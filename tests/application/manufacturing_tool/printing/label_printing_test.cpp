/*
 * Tests label printing from the configuration XML to the calls a printer driver receives, without
 * a real printer. A recording driver stands in for the platform, with settable printers and
 * papers, and writes down each drawing step; the label printer runs on top of it, and the printing
 * services turn its failures into texts for the user. The XML helpers build one small layout whose
 * positions can be worked out by hand. The last tests cover how the services are created and how
 * uploaded configurations are checked against the profiles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "application/manufacturing_tool/printing/printing_services.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/asset_device_profiles.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"

namespace halvex::manufacturing {
namespace {

// An A4 page of 210 by 297 less its borders leaves 200 by 277, which takes two labels of 70 across
// and nine of 30 down. Inside its own borders a label has 64 by 26 for text. The expected
// positions below depend on these numbers.
const std::string kLayout =
    R"(<Layout><Page><Format Name="A4"/><Borders Top="10" Bottom="10" Left="5" Right="5"/></Page>)"
    R"(<Label><Size Height="30" Width="70"/><Borders Top="2" Bottom="2" Left="3" Right="3"/></Label></Layout>)";

// The content is bound to one device profile, so printing for another profile finds no content.
std::string labelXml(const std::string& lines, const std::string& profile = "PROFILE_DDV_01_000001") {
  return "<Labels>" + kLayout + "<Content DeviceProfile=\"" + profile + "\" Version=\"1\">" + lines +
         "</Content></Labels>";
}

// One line with one custom value, which the provider below fills in to give "SN P-17". The success
// response is dereferenced unchecked, so the XML here must stay valid.
LabelInfo labelInfo() {
  return *LabelInfo::createFromXmlString(labelXml(R"(<Line Text="SN {0}"><Value Type="Custom" Name="ProjectName"/></Line>)"))
              .successResponse();
}

// Answers custom values alone, the same for each name; that is the one kind the label above asks
// for.
class Values final : public DataPointValueProvider {
public:
  std::optional<std::string> getDeviceValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> getDisplayValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> getCustomValue(const std::string&) const override { return "P-17"; }
  int currentDevice() const override { return 1; }
  int lastDevice() const override { return 1; }
  std::string getDateValue(const std::optional<std::string>&) const override { return ""; }
};

// Records what a job asks of the platform.
class RecordingDriver final : public PrinterDriverApi {
public:
  // Tests change this map: a name that is not in it is an unknown printer, and an empty map makes
  // the default printer and the enumeration fail.
  std::map<std::string, PrinterStatus> printers{{"Office", PrinterStatus::ready}};
  std::vector<PaperSize> papers{{"ISO A4 210 x 297 mm", 210.0, 297.0}};
  std::vector<std::string> calls;
  // Makes the first text fail after the document and page were started, the point at which a job
  // has to be aborted.
  bool failDrawing = false;

  std::string getDefaultPrinter() override {
    // With no printers this throws, as enumPrinters() does, so the tests can see the services turn
    // the exceptions into empty results.
    if (printers.empty()) throw PrinterDriverException("Getting default printer failed.");
    return printers.begin()->first;
  }
  std::vector<std::string> enumPrinters() override {
    if (printers.empty()) throw PrinterDriverException("Printer enumeration failed.");
    std::vector<std::string> names;
    for (const auto& [name, status] : printers) names.push_back(name);
    return names;
  }
  std::optional<PrinterStatus> getStatus(const std::string& name) override {
    auto it = printers.find(name);
    return it == printers.end() ? std::nullopt : std::optional(it->second);
  }
  std::vector<PaperSize> getPaperSizes(const std::string&) override { return papers; }
  void startDocument(const std::string& name, PageFormat) override { calls.push_back("startDocument " + name); }
  void startPage() override { calls.push_back("startPage"); }
  // Records the first line, the position, the clip and the factor; the font is not recorded, so a
  // wrong one would go unnoticed.
  void printMultiLineTextWithClipping(const std::vector<std::string>& lines, const Font&, Point p, CommonRectangle clip,
                                      double factor) override {
    // Thrown before anything is recorded, so a failed text leaves no entry in the calls.
    if (failDrawing) throw PrinterDriverException("Creating font failed");
    std::ostringstream out;
    out << "text " << lines.at(0) << " at " << p.x << "," << p.y << " clip " << clip.toString() << " x" << factor;
    calls.push_back(out.str());
  }
  void endPage() override { calls.push_back("endPage"); }
  void endDocument() override { calls.push_back("endDocument"); }
  void abortDocument() override { calls.push_back("abortDocument"); }
};

std::string userText(const PrintingError& error) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return error.exception().translatedMessage(*t);
}

TEST(LabelPrinter, AJobDrawsEveryLabelOfItsPages) {
  auto driver = std::make_shared<RecordingDriver>();
  LabelPrinter printer(driver);
  // Three labels, the first at column 2, row 9, the last place of the page. Its text starts at 5 +
  // 70 + 3 = 78 across and 10 + 8 * 30 + 2 = 252 down. The other two go to a new page, at 8,12 and
  // 78,12.
  test::runTask(printer.print("Office", {3, 2, 9}, labelInfo(), Values(), "PROFILE_DDV_01_000001"));
  EXPECT_EQ(driver->calls, (std::vector<std::string>{
                               "startDocument Office", "startPage",
                               "text SN P-17 at 78,252 clip CommonRectangle(Point(78, 252), Size(64, 26)) x1.2",
                               "endPage", "startPage",
                               "text SN P-17 at 8,12 clip CommonRectangle(Point(8, 12), Size(64, 26)) x1.2",
                               "text SN P-17 at 78,12 clip CommonRectangle(Point(78, 12), Size(64, 26)) x1.2",
                               "endPage", "endDocument"}));
}

TEST(LabelPrinter, PrinterStatesAndPaperGiveTheirTexts) {
  struct Case {
    const char* printer;
    PrinterStatus status;
    std::vector<PaperSize> papers;
    std::string text;  // empty: printed
  };
  const std::vector<PaperSize> a4{{"A4", 210, 297}};
  // Paper is matched by its measures, not its name: 297.1 by 210.2 passes as A4, turned and
  // slightly off, whereas 215.9 by 279.4 is refused although it is called "A4".
  const std::vector<Case> cases{
      {"Office", PrinterStatus::ready, {{"ISO A4 210 x 297 mm", 210.0, 297.0}}, ""},
      {"Office", PrinterStatus::ready, {{"Landscape A4", 297.1, 210.2}}, ""},
      {"Office", PrinterStatus::ready, {{"A4", 215.9, 279.4}}, "Printer \"Office\" does not support paper size \"A4\"."},
      // A queue without a driver lists no paper at all: the driver is the fault.
      {"Office", PrinterStatus::ready, {}, "There is a problem with the printer driver."},
      {"Office", PrinterStatus::paperJam, a4, "Printer \"Office\" has a paper problem. Please check the paper path."},
      {"Office", PrinterStatus::paperOut, a4, "Printer \"Office\" is out of paper. Please refill the paper tray."},
      {"Office", PrinterStatus::noToner, a4, "Printer \"Office\" is out of toner. Please replace the toner cartridge."},
      {"Office", PrinterStatus::error, a4, "Printer \"Office\" is not available for printing. Please check the printer and queue."},
      {"Gone", PrinterStatus::ready, a4, "Printer \"Gone\" is not available for printing. Please check the printer and queue."},
      {"", PrinterStatus::ready, a4, "Printer \"\" is not available for printing. Please check the printer and queue."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto driver = std::make_shared<RecordingDriver>();
    // The status belongs to "Office" in each case, so "Gone" and the empty name stay unknown to
    // the driver and fail even though their status says ready.
    driver->printers["Office"] = c.status;
    driver->papers = c.papers;
    // Printing does not use the profiles; they are needed for checking configurations.
    PrintingServicesImpl services(std::make_shared<LabelPrinter>(driver), nullptr, nullptr);
    auto result = test::runTask(services.print(c.printer, {1, 1, 1}, labelInfo(), Values(), "PROFILE_DDV_01_000001"));
    if (c.text.empty()) {
      EXPECT_TRUE(result.isSuccess());
    } else {
      ASSERT_TRUE(result.isError());
      EXPECT_EQ(userText(*result.errorResponse()), c.text);
      // The printer's state and paper are checked before the document is started, so a refused job
      // leaves nothing in the queue.
      EXPECT_TRUE(driver->calls.empty());  // nothing printed
    }
  }
}

TEST(LabelPrinter, LayoutAndDriverFailuresEndTheJob) {
  auto driver = std::make_shared<RecordingDriver>();
  PrintingServicesImpl services(std::make_shared<LabelPrinter>(driver), nullptr, nullptr);
  // Column 3 does not exist, since just two labels fit across the page.
  auto layout = test::runTask(services.print("Office", {1, 3, 1}, labelInfo(), Values(), "PROFILE_DDV_01_000001"));
  EXPECT_EQ(userText(*layout.errorResponse()), "Print label layout failed.");
  // The position is fine this time, but the label has no content for this profile.
  auto other = test::runTask(services.print("Office", {1, 1, 1}, labelInfo(), Values(), "OTHER_PROFILE"));
  EXPECT_EQ(userText(*other.errorResponse()), "Print label layout failed.");

  driver->failDrawing = true;
  auto drawing = test::runTask(services.print("Office", {1, 1, 1}, labelInfo(), Values(), "PROFILE_DDV_01_000001"));
  EXPECT_EQ(userText(*drawing.errorResponse()), "There is a problem with the printer driver.");
  // The list covers all three jobs: the two layout failures never reached the driver, and the
  // failed drawing ends in abortDocument, with neither endPage nor endDocument.
  EXPECT_EQ(driver->calls, (std::vector<std::string>{"startDocument Office", "startPage", "abortDocument"}));

  EXPECT_EQ(services.getDefaultPrinter(), "Office");
  EXPECT_EQ(services.enumeratePrinters(), std::vector<PrinterInfo>{{"Office"}});
  // From here on the driver throws for both questions; the services answer with an empty name and
  // an empty list instead of passing the exceptions on.
  driver->printers.clear();
  EXPECT_EQ(services.getDefaultPrinter(), "");
  EXPECT_TRUE(services.enumeratePrinters().empty());
}

// The printer is made when first asked for, not at registration, and every request gets a new
// service over that one printer.
TEST(PrintingServices, EachRequestGetsANewServiceOverThePrinterMadeAtFirstUse) {
  std::vector<std::shared_ptr<RecordingDriver>> made;
  ioc::ServiceCollection services;
  // The factory notes each driver it makes, so the test can tell when it ran and how often.
  addPrintingService(services, std::function<std::shared_ptr<PrinterDriverApi>()>([&made] {
                       made.push_back(std::make_shared<RecordingDriver>());
                       return made.back();
                     }));
  auto locator = services.buildServiceLocator();
  EXPECT_TRUE(made.empty()) << "no printer before it is needed";
  auto first = locator->get<PrintingServices>();
  auto second = locator->get<PrintingServices>();
  EXPECT_NE(first, second);
  // Two services were requested but the factory ran once. The two finished documents in that one
  // driver's calls confirm that both print through it.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(test::runTask(first->print("Office", {1, 1, 1}, labelInfo(), Values(), "PROFILE_DDV_01_000001")).isSuccess());
  EXPECT_TRUE(test::runTask(second->print("Office", {1, 1, 1}, labelInfo(), Values(), "PROFILE_DDV_01_000001")).isSuccess());
  EXPECT_EQ(std::count(made[0]->calls.begin(), made[0]->calls.end(), "endDocument"), 2);
}

std::vector<std::string> texts(const LabelProblems& problems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p->translatedMessage(*t));
  return out;
}

TEST(PrintingServices, UploadedConfigurationsAreCheckedAgainstTheProfiles) {
  PrintingServicesImpl services(std::make_shared<LabelPrinter>(std::make_shared<RecordingDriver>()),
                                std::make_shared<test::AssetDeviceProfiles>(), UiProfileRepositoryImpl::deliveredOnly());
  test::MemoryFileServices files;
  // No file has been picked yet, which counts as the user cancelling: the result is empty, neither
  // success nor error.
  EXPECT_FALSE(test::runTask(services.uploadFile(files)).has_value());  // cancelled: nothing at all
  EXPECT_EQ(files.askedExtensions, std::vector<std::string>{"hplcf"});

  files.picked = "/labels/run.hplcf";
  files.files["/labels/run.hplcf"] = labelXml(
      R"(<Line Text="{0} {1}"><Value Type="Device" Name="DeviceQvSerialNumber"/><Value Type="Display" Name="FirmwareVersion"/></Line>)");
  auto good = test::runTask(services.uploadFile(files));
  ASSERT_TRUE(good && good->isSuccess()) << texts(*good->errorResponse()).front();
  // The configuration is named after the file without its directory.
  EXPECT_EQ(good->successResponse()->name(), "run.hplcf");

  files.files["/labels/run.hplcf"] =
      labelXml(R"(<Line Text="{0} {1}"><Value Type="Device" Name="NoSuchPoint"/><Value Type="Display" Name="NoSuchParameter"/></Line>)") ;
  // The same path now holds other content, so each upload has to read the file again.
  auto bad = test::runTask(services.uploadFile(files));
  ASSERT_TRUE(bad && bad->isError());
  // Both faults are reported in one go and in the order of the values; the check does not stop at
  // the first.
  EXPECT_EQ(texts(*bad->errorResponse()),
            (std::vector<std::string>{
                "Device value \"NoSuchPoint\" for Device Profile \"PROFILE_DDV_01_000001\" does not exist.",
                "Display value \"NoSuchParameter\" for Device Profile \"PROFILE_DDV_01_000001\" does not exist."}));

  // The line uses no values, so the unknown profile is the one thing that can be reported.
  files.files["/labels/run.hplcf"] = labelXml(R"(<Line Text="x"/>)", "PROFILE_NONE");
  EXPECT_EQ(texts(*test::runTask(services.uploadFile(files))->errorResponse()),
            std::vector<std::string>{"Device Profile \"PROFILE_NONE\" is invalid."});
  // The picked path stays set but no longer leads to a file; the user gets the same kind of error
  // result as for bad content, not an exception.
  files.files.clear();
  EXPECT_EQ(texts(*test::runTask(services.uploadFile(files))->errorResponse()),
            std::vector<std::string>{"Print label configuration file is invalid."});
}

}  // namespace
}  // namespace halvex::manufacturing
