/*
 * Checks which texts a label gets for its values, and how the print-label step follows its print
 * job to an end. The value tests build a PrintLabelState by hand, turn it into a value provider,
 * and then read either the words of a printed PDF or the provider's strings. The step tests use
 * CupsStepRig, whose start() joins a fake CUPS queue, the real printer driver and the cubit, with
 * a dialog on request. The fake's job states and the rig's pause setting have to be in place
 * before start(), because the job is sent inside that call. From then on, with held pauses,
 * endPause() takes the driver from one look at the job to the next.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include "infrastructure/printer/qt_printer_driver.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/clock.h"
#include "support/event_loop.h"
#include "support/fake_cups.h"
#include "support/manual_communication_state.h"
#include "support/pdf_words.h"
#include "ui_gallery/manufacturing_stand_ins.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/manufacturing_tool/print_label_step.h"

namespace halvex::ui {
namespace {

using manufacturing::LabelInfo;

// One device's run: the state the print-label step holds for it.
PrintLabelState stateWith(std::vector<DisplayParameterUiModel> parameters) {
  // A single data row, so the state is about one device; the parameters come from the caller and
  // not from this file.
  auto file = manufacturing_stand_ins::parsed<ProductionFile>("ID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV-24\n", false);
  auto ui = std::make_shared<ProfileUiModel>();
  ui->displayParameters = std::move(parameters);
  return PrintLabelState{PrintLabelState::Kind::masterDetail, FileSetup::of(file, false), {}, ui, false, std::nullopt};
}

DisplayParameterUiModel temperature(double celsius) {
  DisplayParameterUiModel m;
  m.kind = WidgetType::number;
  m.displayParameter.name = "SupplyTemperature";
  m.displayParameter.displayUnit = TranslatedString::simple("°C");
  m.displayParameter.decimalDigits = 2;
  m.displayUnit = m.displayParameter.displayUnit;
  m.decimalDigits = 2;
  m.value = celsius;
  return m;
}

DisplayParameterUiModel pumpMode() {
  DisplayParameterUiModel m;
  m.kind = WidgetType::optionsList;
  m.displayParameter.name = "PumpMode";
  m.displayParameter.displayType = DisplayType::enumType;
  // After the key come the texts by language: English "On" is what the test without a catalogue
  // expects, German "Ein" what the German label expects.
  TranslatedString on{"label_On", "On", "Encendido", "Ein", "Marche", "Acceso", std::nullopt, std::nullopt};
  m.options = {on};
  m.value = on;
  return m;
}

// A label prints what the device view shows a German user who prefers °F: the converted value
// rounded with the locale's comma and the unit's symbol, an option's German text (not its
// catalogue key), and the date in the German short form.
TEST(PrintLabelValues, ALabelPrintsTheValuesAsTheDeviceViewShowsThem) {
  // 09:00 UTC falls on 7 March in zones from UTC-9 to UTC+14, so the expected date holds there
  // even if it is formatted in local time. The clock is declared before the override and so
  // outlives it.
  ManualClock clock(std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + std::chrono::hours{9});
  ScopedClockOverride useClock(clock);
  PrintLabelState state = stateWith({temperature(21.345), pumpMode()});
  state.fileSetup.printingSettings = manufacturing::PrintingSettings{"PDF", {{"PDF"}}, 1, 1, 1, "", ""};
  DataForProfileUiModel model{nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), false, false,
                              {{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}}, std::nullopt};
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("de"));
  // The locale for numbers is given apart from the language of the texts: the catalogue above is
  // looked up with "de", while the rounder asks this function for "de_DE".
  auto rounder = std::make_shared<const units::LocalizedNumberRounder>([] { return std::string("de_DE"); });
  manufacturing::DataPointValueProviderImpl provider(
      labelValueInputs(state, model, texts, rounder, [] { return std::string("de_DE"); }));

  // The Name of a Display value has to equal a displayParameter.name from the state. The value
  // takes the place of {0}, so "T={0}" becomes "T=70,42 °F".
  auto info = LabelInfo::createFromXmlString(
      R"(<Labels><Layout><Page><Format Name="A4"/><Borders Top="10" Bottom="10" Left="5" Right="5"/></Page>)"
      R"(<Label><Size Height="30" Width="100"/><Borders Top="4" Bottom="2" Left="3" Right="3"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1" FontName="DejaVu Sans Mono" FontSize="10">)"
      R"(<Line Text="T={0}"><Value Type="Display" Name="SupplyTemperature"/></Line>)"
      R"(<Line Text="Mode={0}"><Value Type="Display" Name="PumpMode"/></Line>)"
      R"(<Line Text="Date={0}"><Value Type="Date" Name="Today"/></Line></Content></Labels>)");
  ASSERT_TRUE(info.isSuccess());
  // The directory is deleted with this object, so the PDF has to be read before the test returns.
  QTemporaryDir folder;
  auto driver = std::make_shared<manufacturing::QtPrinterDriver>(
      manufacturing::QtPrinterDriver::Options{folder.path().toStdString(), 0});
  manufacturing::LabelPrinter printer(driver);
  test::runTask(printer.print("PDF", {1, 1, 1}, *info.successResponse(), provider, "P"));

  const std::vector<std::string> expected{"T=70,42 °F", "Mode=Ein", "Date=7.3.2026"};
  EXPECT_EQ(test::pdfLinesOf(test::pdfWordsOf(driver->lastPdfPath())), expected);
}

// Without a catalogue or a preferred unit the text is the profile's own: the English option text
// and the parameter's unit; a parameter without a value prints "-".
TEST(PrintLabelValues, WithoutPreferencesTheProfilesOwnTextsArePrinted) {
  // Keeps the unit and the digits of a temperature and loses only the value, which shows that "-"
  // is printed without a unit after it.
  auto empty = temperature(0);
  empty.displayParameter.name = "ReturnTemperature";
  empty.value = std::monostate{};
  const PrintLabelState state = stateWith({temperature(21.345), pumpMode(), empty});
  DataForProfileUiModel model{nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), false, false, {},
                              std::nullopt};
  // The number format still needs a locale, though there is no catalogue: en_US gives the point in
  // 21.35.
  auto rounder = std::make_shared<const units::LocalizedNumberRounder>([] { return std::string("en_US"); });
  manufacturing::DataPointValueProviderImpl provider(labelValueInputs(state, model, nullptr, rounder));
  EXPECT_EQ(provider.getDisplayValue("SupplyTemperature"), "21.35 °C");
  EXPECT_EQ(provider.getDisplayValue("PumpMode"), "On");
  EXPECT_EQ(provider.getDisplayValue("ReturnTemperature"), "-");
  // An unknown name gives no text at all, unlike a known parameter without a value, which gives
  // "-".
  EXPECT_EQ(provider.getDisplayValue("Missing"), std::nullopt);
}

// The print-label step of an automatic run over a CUPS queue; the test lets each pause between
// two looks at the job end when it says so.
struct CupsStepRig {
  std::shared_ptr<test::FakeCups> cups = std::make_shared<test::FakeCups>();
  // Filled only while pauseAtOnce is false; each entry is a wait the driver is held in until
  // endPause() completes it.
  std::vector<Completer<void>> pauses;
  // Read anew at each pause. When true, no pause holds the driver up, and a test can check the
  // outcome right after start() without running the event loop.
  bool pauseAtOnce = true;
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::shared_ptr<PrintLabelCubit> cubit;

  // The future is taken by value, so the coroutine keeps its own copy while it is suspended. A
  // reference would dangle, as the caller passes a temporary.
  static QCoro::Task<void> until(Future<void> end) { co_await end; }
  // With a dialog, which starts the step; else the step alone.
  void start(bool inDialog = false) {
    // The pause function ignores the duration it is given, so no real time passes between two
    // looks. It captures this rig, which therefore has to stay in place while the driver can still
    // call it.
    auto driver = std::make_shared<manufacturing::QtPrinterDriver>(manufacturing::QtPrinterDriver::Options{
        std::nullopt, 0, cups,
        [this](std::chrono::milliseconds) {
          Completer<void> pause;
          if (pauseAtOnce) pause.complete();
          else pauses.push_back(pause);
          // The local completer goes out of scope here; the copy in pauses is what can still end
          // this future.
          return until(pause.future());
        },
        std::chrono::milliseconds(250), std::chrono::milliseconds(1000)});
    auto printing = std::make_shared<manufacturing::PrintingServicesImpl>(
        std::make_shared<manufacturing::LabelPrinter>(driver), nullptr, nullptr);
    auto file = manufacturing_stand_ins::parsed<ProductionFile>(
        "WORKFLOWS:printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\ta\tVAV-24\n", false);
    // The second argument makes this an automatic run; the states built by stateWith() pass false.
    FileSetup setup = FileSetup::of(file, true);
    auto info = LabelInfo::createFromXmlString(
        R"(<L><Layout><Page><Format Name="A4"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
        R"(<Label><Size Height="30" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
        R"(<Content DeviceProfile="" Version="1"><Line Text="No{0}"><Value Type="DeviceListPosition" Name="CurrentDevice"/></Line></Content></L>)");
    ASSERT_TRUE(info.isSuccess());
    setup.printLabelConfigurationFile = manufacturing::PrintLabelConfigurationFile{"/run/labels.xml", *info.successResponse()};
    setup.printingSettings = manufacturing::PrintingSettings{"Line 3", {}, 1, 1, 1, "", ""};
    cubit = std::make_shared<PrintLabelCubit>(
        PrintLabelCubit::Services{std::make_shared<test::ManualCommunicationState>(), nullptr, printing, texts, nullptr},
        DataForProfileUiModel{nullptr, DeviceConfiguration(nullptr, nullptr, PhysicalChannel::nfc, {}), false, false, {},
                              std::nullopt},
        setup, WorkflowsWithStatus{{manufacturing::ManufacturingToolWorkflow::printLabel,
                                    ManufacturingToolWorkflowStatus::waiting, true}});
    // The cubit is started here only when there is no dialog, since the dialog starts it itself
    // and a second start would come on top.
    if (!inDialog) {
      cubit->start();
      return;
    }
    ManufacturingRunnerLook look;
    look.theme = ui_library::Theme::light();
    look.texts = texts;
    look.appName = "Ovrella";
    // Only the last callback is set; it records the context the dialog closes with, so a test can
    // compare it.
    dialog = std::make_unique<PrintLabelModal>(look, cubit, nullptr,
                                               PrintLabelModal::Callbacks{{}, {}, {}, [this](std::string context) {
                                                                            closedWith.push_back(context);
                                                                          }});
  }
  QString cardText() const {
    // Widgets given to deleteLater() remain children until their deferred delete is handled, so
    // without this findChild() could return the card of an earlier state. Needs the dialog, hence
    // start(true); without a card the result is a null QString.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the frames replaced
    auto* text = dialog->findChild<ui_library::StyledText*>("deviceCardText");
    return text ? text->text() : QString();
  }
  std::unique_ptr<PrintLabelModal> dialog;
  std::vector<std::string> closedWith;
  // Ends the pause the driver waits in, and lets it look again.
  void endPause() {
    ASSERT_FALSE(pauses.empty());
    // Copied out and cleared before completing: completing may resume the driver at once, and a
    // new pause it adds would be lost if the list were cleared afterwards.
    Completer<void> pause = pauses.back();
    pauses.clear();
    pause.complete();
    test::processEventsUntil(
        [this] {
          // One look can end in four ways: the driver pauses again, the job is cancelled, the
          // device is done, or the step fails. If none comes within five seconds the wait just
          // ends, and the caller's own checks report it.
          return !pauses.empty() || !cups->cancelled.empty() || cubit->state().isDone() ||
                 cubit->state().kind == PrintLabelState::Kind::error;
        },
        std::chrono::seconds(5));
  }
};

// A job that CUPS does not complete is a failed print: the step shows the printer's text and the
// device is not marked done; a completed job marks it done.
TEST(PrintLabelStep, ADeviceIsDoneOnlyWhenCupsCompletesItsLabelJob) {
  using S = manufacturing::CupsJobState;
  struct Case {
    const char* name;
    std::vector<std::optional<S>> states;
    bool done;
  };
  for (const auto& c : {Case{"completed", {S::processing, S::completed}, true},
                        Case{"aborted", {S::processing, S::aborted}, false},
                        Case{"held for ever", {S::held}, false}}) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, so sentFiles counts from zero. Exactly one file is expected
    // whatever the job's end, so a failed job is not sent again by itself.
    CupsStepRig rig;
    rig.cups->jobStates = c.states;
    rig.start();
    ASSERT_EQ(rig.cups->sentFiles.size(), 1u);
    EXPECT_EQ(rig.cubit->state().isDone(), c.done);
    if (!c.done) {
      // Has to stop the test on another kind, as the next check reads through error. Aborted and
      // held jobs are expected to give the same message.
      ASSERT_EQ(rig.cubit->state().kind, PrintLabelState::Kind::error);
      EXPECT_EQ(rig.cubit->state().error->exception().translatedMessage(*rig.texts),
                "Printer \"Line 3\" is not available for printing. Please check the printer and queue.");
    }
  }
}

// While the job waits at the printer the step goes on: it says that the job waits, and when it
// is closed meanwhile the job is cancelled instead of printing for a device nobody marks done.
TEST(PrintLabelStep, AJobWaitingAtThePrinterIsShownAndCancelledWhenTheStepCloses) {
  using S = manufacturing::CupsJobState;
  for (bool closeMeanwhile : {false, true}) {
    SCOPED_TRACE(closeMeanwhile ? "closed while waiting" : "waited for");
    CupsStepRig rig;
    rig.pauseAtOnce = false;
    // One state for each look: pending during start(), processing after the first endPause(),
    // completed after the second. That is why jobWaiting is still true after the first one.
    rig.cups->jobStates = {S::pending, S::processing, S::completed};
    rig.start(true);
    ASSERT_EQ(rig.cups->sentFiles.size(), 1u);
    EXPECT_TRUE(rig.cubit->state().isPrinting());
    EXPECT_TRUE(rig.cubit->state().jobWaiting);
    EXPECT_EQ(rig.cardText(), "Waiting for printer \"Line 3\" to print the labels");
    EXPECT_TRUE(rig.dialog->isCloseEnabled()) << "the operator is not held while the printer takes its time";
    rig.endPause();
    EXPECT_TRUE(rig.cubit->state().jobWaiting) << "still printing";
    if (closeMeanwhile) {
      rig.dialog->pressClose();
      EXPECT_EQ(rig.closedWith, std::vector<std::string>{"DETAIL_SCREEN"});
      // The dialog goes while the driver is still held in its pause. The rig keeps the cubit, so
      // its state can be read afterwards, and the endPause() that follows lets the driver go on,
      // returning once the cancelled list has an entry.
      rig.dialog.reset();
      rig.endPause();
      EXPECT_EQ(rig.cups->cancelled, std::vector<int>{42});
      EXPECT_FALSE(rig.cubit->state().isDone());
    } else {
      rig.endPause();
      EXPECT_TRUE(rig.cubit->state().isDone());
      EXPECT_FALSE(rig.cubit->state().jobWaiting);
      EXPECT_TRUE(rig.cups->cancelled.empty());
    }
  }
}

}  // namespace
}  // namespace halvex::ui
