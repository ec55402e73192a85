/*
 * Checks printing from label XML to the finished job along two paths. With an output folder the
 * driver writes a PDF, whose words are read back and compared with positions in millimetres. With
 * a FakeCups in the options, CupsRig scripts the queue's faults and the job's states, and the
 * tests look at the text the user gets, the files sent, the jobs cancelled and the number of
 * waits. Waiting in the rig only counts, so the bounds cost no real time. The last test covers the
 * reading of pdftotext's boxes.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "infrastructure/printer/qt_printer_driver.h"
#include "support/fake_cups.h"
#include "support/event_loop.h"
#include "support/pdf_words.h"
#include "l10n/app_localizations_delegate.h"

namespace halvex::manufacturing {
namespace {

// Fixed answers that give each label the same text: SN{0} becomes SNAB12 from the device value,
// and No{0}/{1} becomes No4/9 from currentDevice and lastDevice.
class Values final : public DataPointValueProvider {
public:
  std::optional<std::string> getDeviceValue(const std::string&) const override { return "AB12"; }
  std::optional<std::string> getDisplayValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> getCustomValue(const std::string&) const override { return std::nullopt; }
  int currentDevice() const override { return 4; }
  int lastDevice() const override { return 9; }
  std::string getDateValue(const std::optional<std::string>&) const override { return ""; }
};

using Word = test::PdfWord;
const auto wordsOf = test::pdfWordsOf;

// The boxes sit at their millimetres from the paper's edge whatever unprintable margin the printer
// has, and in whatever font the machine gives for the label's (a fixed-width and a proportional one).
TEST(QtPrinterDriver, ALabelJobPrintedToPdfPutsTheBoxesAtTheirMillimetres) {
  const QString fonts[] = {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                           QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
  // With a 12 mm margin the left column's text, at 5 + 3 = 8 mm, starts inside the unprintable
  // strip, so a driver that measured from the printable area would miss the expected place.
  for (const auto& [font, margin] : {std::pair{fonts[0], 0.0}, std::pair{fonts[0], 12.0}, std::pair{fonts[1], 0.0}}) {
    SCOPED_TRACE("font " + font.toStdString() + ", margin " + std::to_string(margin));
    QTemporaryDir folder;
    auto driver = std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{folder.path().toStdString(), margin});
    LabelPrinter printer(driver);
    auto info = LabelInfo::createFromXmlString(
        R"(<Labels><Layout><Page><Format Name="A4"/><Borders Top="10" Bottom="10" Left="5" Right="5"/></Page>)"
        R"(<Label><Size Height="30" Width="70"/><Borders Top="4" Bottom="2" Left="3" Right="3"/></Label></Layout>)"
        R"(<Content DeviceProfile="P" Version="1" FontName=")" + font.toStdString() + R"(" FontSize="10">)"
        R"(<Line Text="SN{0}"><Value Type="Device" Name="Serial"/></Line>)"
        R"(<Line Text="No{0}/{1}"><Value Type="DeviceListPosition" Name="CurrentDevice"/>)"
        R"(<Value Type="DeviceListPosition" Name="LastDevice"/></Line></Content></Labels>)");
    ASSERT_TRUE(info.isSuccess());
    // A4 is 210 mm wide; less the 5 mm border on both sides that leaves 200 mm, room for two
    // labels of 70 mm and not for three.
    ASSERT_EQ(info.successResponse()->columnsPerPage(), 2);

    auto printers = printer.enumeratePrinters(false);
    EXPECT_NE(std::find(printers.begin(), printers.end(), PrinterInfo{"PDF"}), printers.end());
    // Three labels from column 2, row 1: (2,1), then (1,2) and (2,2).
    test::runTask(printer.print("PDF", {3, 2, 1}, *info.successResponse(), Values(), "P"));
    auto words = wordsOf(driver->lastPdfPath());
    // Three labels of two lines each, and no line holds a space, so each line is one word.
    ASSERT_EQ(words.size(), 6u);
    // Left edge: page border, label border, then 70 mm for each column passed; top edge likewise
    // with 30 mm for each row. That gives (78, 14), (8, 44) and (78, 44).
    const std::vector<std::pair<double, double>> boxes{{5 + 3 + 70, 10 + 4}, {5 + 3, 10 + 4 + 30}, {5 + 3 + 70, 10 + 4 + 30}};
    // The font size in points turned into millimetres, then 1.2 times that from one line to the
    // next.
    const double lineAdvance = 10 * 25.4 / 72 * 1.2;  // 4.23 mm
    auto near = [](const Word& w, const std::string& text, double x, double y) {
      return w.text == text && std::abs(w.xMin - x) < 0.5 && std::abs(w.yMin - y) < 0.8;
    };
    for (const auto& [x, y] : boxes) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // One match for each of the six expected places, which with six words in all leaves no stray
      // or doubled text.
      EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](const Word& w) { return near(w, "SNAB12", x, y); }), 1);
      EXPECT_EQ(std::count_if(words.begin(), words.end(),
                              [&](const Word& w) { return near(w, "No4/9", x, y + lineAdvance); }), 1);
    }
  }
}

// The service returns this failure as an error response instead of throwing, and the response
// carries an exception that can be put into the user's language.
TEST(QtPrinterDriver, APrinterThatIsNotThereGivesItsText) {
  QTemporaryDir folder;
  PrintingServicesImpl services(std::make_shared<LabelPrinter>(
                                    std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{folder.path().toStdString()})),
                                nullptr, nullptr);
  auto info = LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="Letter"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="30" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="x"/></Content></L>)");
  auto result = test::runTask(services.print("Halvex No Such Queue", {1, 1, 1}, *info.successResponse(), Values(), "P"));
  ASSERT_TRUE(result.isError());
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  EXPECT_EQ(result.errorResponse()->exception().translatedMessage(*t),
            "Printer \"Halvex No Such Queue\" is not available for printing. Please check the printer and queue.");
  // Letter paper prints on the PDF printer too.
  EXPECT_TRUE(test::runTask(services.print("PDF", {1, 1, 1}, *info.successResponse(), Values(), "P")).isSuccess());
}

using test::FakeCups;
using test::queueWith;

// Takes the place of the delay between two looks at a job: it adds one and finishes at once. The
// counter is held by reference, so it has to outlive the task.
QCoro::Task<void> counted(int& waits) {
  ++waits;
  co_return;
}

// A print service on a scripted CUPS. The wait function captures this, so a rig must stay where it
// was built, neither copied nor moved. Members are initialised in the order they are declared,
// which is why cups and waits come before the services that use them.
struct CupsRig {
  std::shared_ptr<FakeCups> cups = std::make_shared<FakeCups>();
  int waits = 0;
  // No PDF folder and no margin; the driver looks at the job every 250 ms and gives a job nobody
  // works on 2000 ms.
  PrintingServicesImpl services{
      std::make_shared<LabelPrinter>(std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{
          std::nullopt, 0, cups, [this](std::chrono::milliseconds) { return counted(waits); },
          std::chrono::milliseconds(250), std::chrono::milliseconds(2000)})),
      nullptr, nullptr};
  LabelInfo info = *LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="A4"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="30" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="SN{0}"><Value Type="Device" Name="S"/></Line></Content></L>)")
      .successResponse();
  // The user's text of the failure; "" for a print that succeeded.
  std::string print(PrintJobWatch watch = {}) {
    auto result = test::runTask(services.print("Line 3", {1, 1, 1}, info, Values(), "P", std::move(watch)));
    if (result.isSuccess()) return "";
    return result.errorResponse()->exception().translatedMessage(*l10n::lookupAppLocalizations(l10n::Locale::parse("en")));
  }
};

const std::string kJam = "Printer \"Line 3\" has a paper problem. Please check the paper path.";
const std::string kPaperOut = "Printer \"Line 3\" is out of paper. Please refill the paper tray.";
const std::string kNoToner = "Printer \"Line 3\" is out of toner. Please replace the toner cartridge.";
const std::string kNotAvailable =
    "Printer \"Line 3\" is not available for printing. Please check the printer and queue.";

// The queue's printer-state-reasons decide before anything is sent: a fault gives its text and
// no job; warnings and reports of things that do not stop a job let it print.
TEST(QtPrinterDriverOnCups, EachReasonOfTheQueueGivesItsStatusAndText) {
  namespace bits = printer_status_bits;
  struct Case {
    const char* name;
    CupsQueue queue;
    uint32_t bits;
    std::string text;  // "" prints
  };
  // Reasons come with and without an -error, -warning or -report ending. A toner warning sets a
  // bit and still prints; an offline report stops the job although it is only a report; a reason
  // with no bit of its own that ends in -error counts as an error. With a jam and empty paper both
  // bits are set and the jam's text wins.
  const std::vector<Case> cases{
      {"idle", queueWith({"none"}), 0, ""},
      {"toner low and media low", queueWith({"toner-low-warning", "media-low-report"}), bits::tonerLow, ""},
      {"another job printing", queueWith({}, CupsQueue::State::processing), 0, ""},
      {"scheduler notes", queueWith({"cups-waiting-for-job-completed", "cups-missing-filter-warning"}), 0, ""},
      {"media jam", queueWith({"media-jam-error"}), bits::paperJam, kJam},
      {"no tray", queueWith({"input-tray-missing"}), bits::paperProblem, kJam},
      {"jam before paper out", queueWith({"media-empty", "media-jam"}), bits::paperJam | bits::paperOut, kJam},
      {"media empty", queueWith({"media-empty-error"}), bits::paperOut, kPaperOut},
      {"media needed", queueWith({"media-needed"}), bits::paperOut, kPaperOut},
      {"toner empty", queueWith({"toner-empty-error"}), bits::noToner, kNoToner},
      {"marker supply empty", queueWith({"marker-supply-empty"}), bits::noToner, kNoToner},
      {"offline", queueWith({"offline-report"}), bits::offline, kNotAvailable},
      {"paused", queueWith({"paused"}, CupsQueue::State::stopped), bits::paused, kNotAvailable},
      {"stopped without a reason", queueWith({}, CupsQueue::State::stopped), bits::paused, kNotAvailable},
      {"not accepting", queueWith({}, CupsQueue::State::idle, false), bits::error, kNotAvailable},
      {"door open", queueWith({"door-open-error"}), bits::doorOpen, kNotAvailable},
      {"unknown error", queueWith({"fuser-over-temp-error"}), bits::error, kNotAvailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mapping is checked on its own first, then its effect on a print through a fresh rig, so
    // no case sees the files of another.
    EXPECT_EQ(printerStatusBitsOf(c.queue), c.bits);
    CupsRig rig;
    rig.cups->queued = c.queue;
    EXPECT_EQ(rig.print(), c.text);
    // A fault must be found before the file goes out: one file for a queue that prints, none for
    // one that does not.
    EXPECT_EQ(rig.cups->sentFiles.size(), c.text.empty() ? 1u : 0u);
  }
  EXPECT_EQ(printerStatusOfBits(bits::manualFeed | bits::tonerLow), PrinterStatus::ready);
}

// The print is done only when CUPS completes the job; a job that ends otherwise or a queue that
// faults while the job waits fails, the waiting job cancelled. A job the queue works on is waited
// for past the bound; one nobody works on (held, or pending on an idle queue) is given up there.
TEST(QtPrinterDriverOnCups, APrintSucceedsOnlyWhenCupsCompletesTheJob) {
  // What the fake answers and what must follow. states holds the job's state at successive looks,
  // nullopt for a job CUPS no longer knows; queueAtLook sets the queue from the look of that
  // number on, counted from 0; waits is the number of pauses between looks.
  struct Case {
    const char* name;
    std::vector<std::optional<CupsJobState>> states;
    std::map<size_t, CupsQueue> queueAtLook;
    bool refuse;
    std::string text;
    bool cancelled;
    int waits;
  };
  using S = CupsJobState;
  // n looks at one state, then perhaps a last one: times(20, processing, completed) is 21 looks
  // with 20 waits between them.
  const auto times = [](int n, S state, std::optional<S> last) {
    std::vector<std::optional<S>> states(static_cast<size_t>(n), state);
    if (last) states.push_back(*last);
    return states;
  };
  const CupsQueue working = queueWith({}, CupsQueue::State::processing);
  // A held job, or a pending one on an idle queue, is given up after 2000 / 250 = 8 waits. Twenty
  // waits are 5000 ms, well past that, and still succeed because the job prints or the queue is
  // working. A fault at look 0 fails without a wait, a fault at look 1 after one. Jobs that ended
  // by themselves are not cancelled.
  const std::vector<Case> cases{
      {"completed after printing", {S::pending, S::processing, S::completed}, {}, false, "", false, 2},
      {"refused", {S::completed}, {}, true, kNotAvailable, false, 0},
      {"aborted", {S::processing, S::aborted}, {}, false, kNotAvailable, false, 1},
      {"cancelled at the printer", {S::canceled}, {}, false, kNotAvailable, false, 0},
      {"stopped", {S::stopped}, {}, false, kNotAvailable, false, 0},
      {"job forgotten", {std::nullopt}, {}, false, kNotAvailable, false, 0},
      {"jams while printing", {S::processing}, {{1, queueWith({"media-jam-error"})}}, false, kJam, true, 1},
      {"goes offline while waiting", {S::pending}, {{0, queueWith({"offline-report"})}}, false, kNotAvailable, true, 0},
      {"still printing past the bound", times(20, S::processing, S::completed), {}, false, "", false, 20},
      {"behind the jobs of a working queue", times(20, S::pending, S::completed), {{0, working}}, false, "", false, 20},
      {"pending on an idle queue", {S::pending}, {}, false, kNotAvailable, true, 8},
      {"held", {S::held}, {}, false, kNotAvailable, true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CupsRig rig;
    rig.cups->jobStates = c.states;
    rig.cups->queueAtLook = c.queueAtLook;
    rig.cups->refuse = c.refuse;
    EXPECT_EQ(rig.print(), c.text);
    // One file even where the queue refuses or is offline at look 0, so that look comes after the
    // file was handed over.
    EXPECT_EQ(rig.cups->sentFiles.size(), 1u);
    EXPECT_EQ(rig.cups->cancelled, c.cancelled ? std::vector<int>{42} : std::vector<int>{});
    EXPECT_EQ(rig.waits, c.waits) << "250 ms steps, 2 s for a job nobody works on";
  }
}

// The caller hears once that the job waits, and a caller that has gone cancels it.
TEST(QtPrinterDriverOnCups, AWaitingJobIsToldOnceAndCancelledWhenTheCallerGoes) {
  CupsRig rig;
  // Three looks find the job unfinished, yet onWaiting must be called once and not at each look.
  rig.cups->jobStates = {CupsJobState::pending, CupsJobState::processing, CupsJobState::processing,
                         CupsJobState::completed};
  int told = 0;
  EXPECT_EQ(rig.print({.onWaiting = [&] { ++told; }, .abandoned = {}}), "");
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(rig.cups->cancelled.empty());

  CupsRig gone;
  // A job that keeps printing has no bound, so only abandoned can end this print; it turns true at
  // the third wait, and the job is cancelled there.
  gone.cups->jobStates = {CupsJobState::processing};
  EXPECT_EQ(gone.print({.onWaiting = {}, .abandoned = [&] { return gone.waits >= 3; }}),
            "There is a problem with the printer.");
  EXPECT_EQ(gone.cups->cancelled, std::vector<int>{42});
  EXPECT_EQ(gone.waits, 3);
}

// Printers are the scheduler's as they are now: a queue added while the program runs is listed.
TEST(QtPrinterDriverOnCups, PrintersAreListedAsTheyAreNow) {
  auto cups = std::make_shared<FakeCups>();
  PrintingServicesImpl services(std::make_shared<LabelPrinter>(
      std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{std::nullopt, 0, cups})));
  EXPECT_EQ(services.enumeratePrinters(), std::vector<PrinterInfo>{{"Line 3"}});
  EXPECT_EQ(services.getDefaultPrinter(), "Line 3");
  // The same service object answers before and after the new queue, so a list kept from the first
  // call would fail the last check.
  cups->printerNames.push_back("Line 4");
  EXPECT_EQ(services.enumeratePrinters(), (std::vector<PrinterInfo>{{"Line 3"}, {"Line 4"}}));
}

// pdftotext's boxes as numbers of any sign: a glyph reaching above the page's edge starts below 0.
TEST(PdfWords, BoxesAreReadWithTheirSigns) {
  // The numbers take several forms: a minus, a plus, an exponent and no fraction at all. The
  // escaped ampersand must come out as a plain one.
  const auto words = test::pdfWordsOfBboxPage(
      R"(<page width="595" height="842"><word xMin="0.000000" yMin="-0.000443" xMax="72.0" yMax="1e1">SN&amp;1</word>)"
      R"(<word xMin="+72" yMin="0.5" xMax="144" yMax="10.5">No4/9</word></page>)");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "SN&1");
  EXPECT_NEAR(words[0].yMin, -0.000443 * 25.4 / 72, 1e-9);
  // 72 points are one inch, 25.4 mm; the 1e1 checked next is 10 points, about 3.53 mm.
  EXPECT_NEAR(words[0].xMax, 25.4, 1e-9);
  EXPECT_NEAR(words[0].yMax, 10 * 25.4 / 72, 1e-9);
  EXPECT_NEAR(words[1].xMin, 25.4, 1e-9);
  // The tops differ by half a point only, so the two words make one line, joined by a space
  // although their boxes touch.
  EXPECT_EQ(test::pdfLinesOf(words), (std::vector<std::string>{"SN&1 No4/9"}));
}

}  // namespace
}  // namespace halvex::manufacturing
