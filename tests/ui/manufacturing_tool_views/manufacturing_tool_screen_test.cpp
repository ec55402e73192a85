/*
 * Drives the manufacturing tool's Qt widgets against in-memory files and fakes, and checks what
 * ends up on them: texts, dialogs, toasts, icon colours and reported edits. The screen tests go
 * through one harness that wires a real cubit to a real screen; the others build the modal, the
 * correction view, the step list or the parameter cards directly. Where a test acts through a
 * cubit, the order is act, drain the event loop, then read the widgets, because the views follow
 * the cubit's state through events. Expected texts are literal or come from the same localisation
 * object that the widget was given.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <set>

#include "halvex_ui_library/file_picker/file_drop_zone.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/table/halvex_table.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "ui/manufacturing_tool/angle_correction_step.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/parameter_list.h"
#include "ui/manufacturing_tool/file_setup_modal.h"
#include "ui_gallery/manufacturing_stand_ins.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"

namespace halvex::ui {
namespace {

using namespace manufacturing_stand_ins;

// The locale is fixed, so the literal English sentences expected below do not depend on the
// machine's language.
std::shared_ptr<const l10n::AppLocalizations> english() {
  return l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
}

// Collects the texts under a root that are not hidden, in the order findChildren gives them. Tests
// call contains() on the result, which matches a whole entry, not part of one.
QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  // isVisibleTo() asks whether the text would show if its window did, so this also works for a
  // widget that was never shown, such as the parameter cards at the end. Plain isVisible() would
  // give an empty list there.
  for (auto* text : root->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(root->window())) texts << text->text();
  return texts;
}

// A window whose frame adds 16 x 39 to the client area; minimum sizes are recorded.
class FramedWindow final : public WindowManager {
public:
  // Grows by one pair per setMinimumSize() call, so back() is the limit in force; on an empty list
  // back() is undefined.
  std::vector<std::pair<double, double>> minimumSizes;
  QCoro::Task<void> setTitle(std::string) override { co_return; }
  QCoro::Task<void> setMinimumSize(WindowSize size) override {
    minimumSizes.emplace_back(size.width, size.height);
    co_return;
  }
  // This is where the sizes in the expectations come from: a client area of 1280 x 649 becomes
  // 1296 x 688 outside. Changing the frame here changes the notice text and the recorded minimum
  // too.
  WindowSize getWindowSize(WindowSize size) override { return {size.width + 16, size.height + 39}; }
  QCoro::Task<void> minimize() override { co_return; }
  QCoro::Task<void> restore() override { co_return; }
  QCoro::Task<bool> isMinimized() override { co_return false; }
  // Listeners are not kept, so this fake never sends a window event; the tests change sizes
  // through Qt alone.
  void addListener(WindowManagerEventListener*) override {}
  void removeListener(WindowManagerEventListener*) override {}
};

// Tab-separated: a workflow line, the column names, then two units. The second unit ends in a tab,
// which leaves its COMMENT1 empty, and neither has a serial number, so the file counts as
// unfinished until a test adds them.
const std::string kProduction =
    "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\tCOMMENT1\n1\tUnit A\tVAV-24\tfirst\n"
    "2\tUnit B\tVAVC24-MOD\t\n";

// Builds the whole screen with fakes behind it and leaves it shown and settled. The factories
// given to the screen capture this object's address, so a harness must stay where it was built;
// the tests keep it as a local and never copy it.
struct ScreenHarness {
  // Parent of the screen, which it deletes in its own destructor; that is why the screen is held
  // below as a plain pointer and must not be deleted by hand.
  QWidget window;
  std::shared_ptr<test::MemoryFileServices> files = std::make_shared<test::MemoryFileServices>();
  std::shared_ptr<FramedWindow> windows = std::make_shared<FramedWindow>();
  std::shared_ptr<ManufacturingToolCubit> cubit;
  ManufacturingToolScreen* screen = nullptr;
  // Counts the calls to makeRunner, which stands in an empty widget for the real runner.
  int runners = 0;

  explicit ScreenHarness(QSize size, ui_library::Theme theme = ui_library::Theme::light()) {
    // The path is the one the drop test hands to the drop zone; the two must stay equal for the
    // file to be found.
    files->files["/run/production.txt"] = kProduction;
    cubit = std::make_shared<ManufacturingToolCubit>(
        files, std::make_shared<manufacturing::ProductionFileParser>(std::make_shared<AcceptingRows>()), nullptr);
    ManufacturingToolScreenDependencies d{
        .theme = std::move(theme),
        .texts = english(),
        .cubit = cubit,
        .windowManager = windows,
        .makeFileSetupCubit =
            [this](std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup) {
              return std::make_shared<FileSetupCubit>(std::make_shared<FakeCurves>(), std::make_shared<FakePrinting>(),
                                                      files, std::move(file), std::move(setup));
            },
        .makeRunner =
            [this](FileSetup, std::function<void(FileSetup)>) {
              ++runners;
              return new QWidget;
            }};
    // The dependencies are moved in here, so anything a test needs later, such as the cubit or the
    // fake window manager, has to be reached through the harness's own shared pointers.
    screen = new ManufacturingToolScreen(std::move(d), &window);
    window.resize(size);
    // The window has no layout, so the screen does not follow its size. A test that resizes one
    // has to resize the other as well.
    screen->resize(size);
    window.show();
    test::drainEvents();
  }
  // Parses the same text directly, without the cubit, so a test can alter the entries and hand the
  // result over as if the setup were complete.
  ProductionFile production() const { return parsed<ProductionFile>(kProduction, false); }
};

TEST(ManufacturingToolScreen, BelowTheMinimumOnlyTheNoticeWithTheOuterSizeShows) {
  // One row too low: the smallest client area accepted is 1280 x 649, since 649 + 39 gives the 688
  // in the notice.
  ScreenHarness h({1280, 648});
  EXPECT_TRUE(h.screen->showsTooSmallNotice());
  EXPECT_EQ(h.screen->tooSmallText(),
            "The current screen size is too small. Please resize the screen to at least 1296 by 688.");
  EXPECT_TRUE(shownTexts(h.screen).contains(h.screen->tooSmallText()));
  EXPECT_FALSE(h.screen->productionDropZone()->isVisibleTo(&h.window));

  // Growing the same screen shows that the notice is taken back and the normal content returns,
  // not just that a large screen starts without it.
  h.window.resize(1400, 800);
  h.screen->resize(1400, 800);
  test::drainEvents();
  EXPECT_FALSE(h.screen->showsTooSmallNotice());
  EXPECT_TRUE(h.screen->productionDropZone()->isVisibleTo(&h.window));
  EXPECT_TRUE(shownTexts(h.screen).contains("No file has been uploaded yet."));
}

// The tab lies below the window's 96 high header: a 1280 x 720 window is large enough, although the
// tab itself is lower than 649; the notice asks for the window size that the check measures.
TEST(ManufacturingToolScreen, TheWindowsContentAreaDecidesNotTheTabBelowTheHeader) {
  struct Case {
    QSize window;
    bool notice;
  };
  // The cases sit on both sides of each limit. At 1280 x 649 the tab is only 553 high and still no
  // notice shows; one row less, or one column less as in 1279 x 900, brings it up.
  for (const Case c : {Case{{1280, 720}, false}, Case{{1280, 740}, false}, Case{{1280, 649}, false},
                       Case{{1280, 648}, true}, Case{{1279, 900}, true}}) {
    // Each case starts from a size that is large enough, so a notice can only come from the resize
    // that follows.
    ScreenHarness h({1400, 900});
    h.window.resize(c.window);
    // Places the tab as it lies in the real window: 96 down and 96 shorter. For 720 that leaves
    // 624, which would fail if the tab's own height were compared with 649.
    h.screen->setGeometry(0, 96, c.window.width(), c.window.height() - 96);
    test::drainEvents();
    EXPECT_EQ(h.screen->showsTooSmallNotice(), c.notice) << c.window.width() << " x " << c.window.height();
    EXPECT_EQ(h.screen->productionDropZone()->isVisibleTo(&h.window), !c.notice);
    if (c.notice) {
      EXPECT_TRUE(shownTexts(h.screen).contains(
          "The current screen size is too small. Please resize the screen to at least 1296 by 688."));
    }
  }
}

TEST(ManufacturingToolScreen, ADroppedFileOpensTheSetupAndItsCompletionFillsTheTable) {
  ScreenHarness h({1400, 900});
  h.screen->productionDropZone()->onFileDrop({"/run/production.txt"});
  // The drop gives the test no task to run to its end, so it pumps events until the dialog is
  // there.
  test::processEventsUntil([&] { return h.screen->shownDialog() != nullptr; });
  auto* setup = qobject_cast<FileSetupModal*>(h.screen->shownDialog());
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(h.cubit->state().fileSetupDialogShown);
  ASSERT_FALSE(h.windows->minimumSizes.empty());
  // While the setup is open the window may not shrink below the size the screen needs; once the
  // setup closes, the limit falls back to 360 x 200, as checked further down.
  EXPECT_EQ(h.windows->minimumSizes.back(), (std::pair<double, double>{1296, 688}));

  setup->cubit().onPrintLabelChecked(false);  // no label configuration here
  // Pre-commissioning is still selected, so one workflow remains and the setup can complete. With
  // both unchecked it would stay open with a toast, as the modal's own test shows.
  test::runTask(setup->cubit().onContinueClicked("Save production file"));
  test::drainEvents();
  EXPECT_EQ(h.screen->shownDialog(), nullptr);
  EXPECT_EQ(h.windows->minimumSizes.back(), (std::pair<double, double>{360, 200}));
  ASSERT_NE(h.screen->deviceTable(), nullptr);
  EXPECT_TRUE(shownTexts(h.screen).contains("Unit A"));
  EXPECT_TRUE(shownTexts(h.screen).contains("first"));
  EXPECT_NE(h.screen->startButton(), nullptr);

  // Starting the workflows is what asks the factory for a runner; the count shows it was asked
  // exactly once over the whole test.
  test::runTask(h.cubit->showWorkflowsDialog());
  test::drainEvents();
  EXPECT_EQ(h.runners, 1);
}

TEST(ManufacturingToolScreen, AFinishedRunHidesTheButtonsAndSaysSoOnce) {
  ScreenHarness h({1400, 900});
  auto file = h.production();
  auto entries = file.entries();
  // Both units need a serial number for the file to count as done. Entries are changed in a copy
  // and put into a new file with copyWith().
  entries[0] = entries[0].withSerialNumber("1234-5678-001-001");
  entries[1] = entries[1].withSerialNumber("1234-5678-001-002");
  h.cubit->onFileSetupChanged(FileSetup::of(file.copyWith(entries)));
  test::drainEvents();
  EXPECT_EQ(h.screen->startButton(), nullptr);
  EXPECT_EQ(h.screen->editButton(), nullptr);
  // Two levels: the outer toast() is the host widget, the inner one is the message it currently
  // shows. Each is asserted before it is used, since a null at either level would crash the test.
  ASSERT_NE(h.screen->toast(), nullptr);
  ASSERT_NE(h.screen->toast()->toast(), nullptr);
  EXPECT_EQ(h.screen->toast()->toast()->titleText()->text(), "File done");
}

TEST(ManufacturingToolScreen, RefusedFilesShowTheirProblemsInAnErrorToast) {
  ScreenHarness h({1400, 900});
  // Has ID and COMMENT but no HALVEXSTRING column, so the refusal has exactly one problem to name,
  // and no setup dialog may open for it.
  h.files->files["/run/bad.txt"] = "ID\tCOMMENT\n1\tA\n";
  test::runTask(h.cubit->onProductionFileUploaded("/run/bad.txt"));
  test::drainEvents();
  ASSERT_NE(h.screen->toast(), nullptr);
  auto* toast = h.screen->toast()->toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->titleText()->text(), "The file you uploaded is invalid.");
  EXPECT_EQ(toast->contentText()->text(), "Required column HALVEXSTRING is missing.");
  EXPECT_EQ(h.screen->shownDialog(), nullptr);
}

// Uses the modal without the screen around it, and checks two refusals in turn on the same
// instance: continuing with nothing selected, then uploading a label configuration with problems.
TEST(FileSetupModal, NoWorkflowAndARefusedLabelConfigurationAreShown) {
  QWidget window;
  window.resize(1400, 900);
  auto printing = std::make_shared<FakePrinting>();
  auto files = std::make_shared<test::MemoryFileServices>();
  auto cubit = std::make_shared<FileSetupCubit>(std::make_shared<FakeCurves>(), printing, files,
                                                parsed<ProductionFile>(kProduction, false));
  auto* modal = new FileSetupModal(ui_library::Theme::light(), english(), cubit, nullptr, nullptr, &window);
  modal->resize(window.size());
  window.show();
  test::drainEvents();

  cubit->onPreCommissioningChecked(false);
  cubit->onPrintLabelChecked(false);
  test::runTask(cubit->onContinueClicked("Save production file"));
  test::drainEvents();
  ASSERT_NE(modal->toast(), nullptr);
  EXPECT_EQ(modal->toast()->toast()->titleText()->text(), "No workflow selected.");

  // Label printing was switched off for the first half, so it is selected again before a
  // configuration for it is uploaded.
  cubit->onPrintLabelChecked(true);
  // The fake printing service answers the next upload with this result. It carries two problems,
  // which is where the two dialog rows expected below come from.
  printing->next = manufacturing::UploadedLabelConfiguration::error(manufacturing::LabelProblems{
      std::make_shared<manufacturing::MissingXmlDataException>("Layout"), std::make_shared<manufacturing::InvalidLabelWidthException>("0")});
  test::runTask(cubit->onPrintLabelConfigurationFileUploaded());
  test::drainEvents();
  auto* dialog = qobject_cast<PrintLabelConfigurationFileInvalidDialog*>(modal->shownProblemsDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->rowTexts().size(), 2);
  EXPECT_TRUE(shownTexts(modal).contains("Invalid file - select"));
}

// A refused curve file's toast gives the reason in the user's language, then what to do, in the
// file setup and in the angle-correction view (the runner's and the device view's); line numbers
// are never grouped.
TEST(CurveFileRefusedToast, SaysWhyInTheUsersLanguage) {
  using Problem = manufacturing::CurveFileProblem;
  using Kind = Problem::Kind;
  struct Case {
    const char* language;
    std::optional<Problem> problem;  // none: a refusal that gives no reason
    std::string why;
  };
  // Line numbers such as 1205 and 1012 are above 999 on purpose: with grouping, German would show
  // 1.205. The point counts 21 and 23 lie on either side of the required 22, and the pair 1905
  // after 1905 shows that equal positions are refused as well as falling ones.
  const std::vector<Case> cases{
      {"de", Problem{.kind = Kind::notANumber, .line = 1205, .point = 3, .element = "FactorF", .value = "1,5"},
       "FactorF \"1,5\" von Kurvenpunkt 3 (Zeile 1205) ist keine Zahl (Dezimaltrennzeichen ist der Punkt, nicht das Komma)."},
      {"de", Problem{.kind = Kind::pointCount, .count = 21}, "Anzahl der Kurvenpunkte in der Datei: 21; eine Kurve hat genau 22."},
      {"de", Problem{.kind = Kind::tooLarge}, "Die Datei ist größer als 256 KB."},
      {"fr", Problem{.kind = Kind::elementMissing, .line = 10, .point = 8, .element = "Knickpunkt"},
       "Le point de courbe 8 (ligne 10) n'a pas d'élément Knickpunkt."},
      {"zh", Problem{.kind = Kind::notAWholeNumber, .line = 24, .point = 22, .element = "Gain", .value = "40.96"},
       "曲线点 22（第 24 行）的 Gain \"40.96\" 不是整数。"},
      {"en", Problem{.kind = Kind::pointCount, .count = 23}, "The file holds 23 curve points; a curve has exactly 22."},
      {"it", Problem{.kind = Kind::notRising, .line = 1012, .point = 10, .element = "RelPosition", .value = "1200", .previous = "3810"},
       "RelPosition 1200 del punto della curva 10 (riga 1012) non supera il 3810 del punto precedente: le posizioni di una curva "
       "salgono."},
      {"ru", Problem{.kind = Kind::notRising, .line = 7, .point = 5, .element = "RelPosition", .value = "1905", .previous = "1905"},
       "RelPosition 1905 точки кривой 5 (строка 7) не больше значения 1905 предыдущей точки: позиции кривой должны возрастать."},
      {"de", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.why);
    const auto t = l10n::lookupAppLocalizations(l10n::Locale::parse(c.language));
    // A case without a problem uses the general invalid-file exception, which has no reason to
    // show; the toast then holds the advice alone.
    const std::shared_ptr<const files::FileException> refusal =
        c.problem ? std::make_shared<manufacturing::AngleCorrectionCurveFileInvalidException>(*c.problem)
                  : std::make_shared<files::FileInvalidException>();
    const std::string advice(t->pleaseUploadAValidAngleCorrectionCurveFile());
    // With a reason, the text is two lines: for example "Die Datei ist größer als 256 KB.", a line
    // break, then the advice in German.
    const std::string content = c.why.empty() ? advice : c.why + "\n" + advice;
    // A failed ASSERT inside a lambda leaves only the lambda, so the loop carries on with the
    // other view and the remaining languages. toStdString() gives UTF-8, which is what the
    // expected strings are compared in.
    auto expectToast = [&](ui_library::HalvexToast* shown) {
      ASSERT_NE(shown, nullptr);
      ASSERT_NE(shown->toast(), nullptr);
      EXPECT_EQ(shown->toast()->titleText()->text().toStdString(), t->invalidHalvexFileUploaded());
      EXPECT_EQ(shown->toast()->contentText()->text().toStdString(), content);
    };
    auto curves = std::make_shared<FakeCurves>();
    // Set once for both uploads: the modal and the correction view share this fake and have to
    // show the same toast for the same refusal.
    curves->next = CurveFileResult::error(refusal);
    auto files = std::make_shared<test::MemoryFileServices>();

    QWidget window;
    window.resize(1400, 900);
    auto setup = std::make_shared<FileSetupCubit>(curves, std::make_shared<FakePrinting>(), files,
                                                  parsed<ProductionFile>(kProduction, false));
    auto* modal = new FileSetupModal(ui_library::Theme::light(), t, setup, nullptr, nullptr, &window);
    modal->resize(window.size());
    window.show();
    test::drainEvents();
    test::runTask(setup->onAngleCorrectionCurveFileUploaded());
    test::drainEvents();
    expectToast(modal->toast());

    ManufacturingRunnerLook look;
    look.texts = t;
    // Built without a parent, as its own top-level widget, and given its texts through the look
    // instead of a constructor argument.
    AngleCorrectionDetailView view(look, std::make_shared<AngleCorrectionDetailViewCubit>(curves, files, std::nullopt),
                                   [](AngleCorrectionCurveFile) {});
    view.resize(800, 700);
    view.show();
    test::drainEvents();
    test::runTask(view.cubit().onFileUpload());
    test::drainEvents();
    expectToast(view.toast());
  }
}

// In English the screen gives each reason in the log's words, which the refused files' table checks.
TEST(CurveFileRefusedToast, InEnglishEveryReasonReadsAsInTheLog) {
  using Problem = manufacturing::CurveFileProblem;
  using Kind = Problem::Kind;
  // Each entry fills in just the fields that its sentence mentions. The list is written by hand,
  // so a new kind is compared only after an entry for it is added here.
  const std::vector<Problem> problems{
      {.kind = Kind::unreadable},
      {.kind = Kind::tooLarge},
      {.kind = Kind::notXml, .line = 7},
      {.kind = Kind::documentType},
      {.kind = Kind::elementMissing, .line = 10, .point = 8, .element = "Knickpunkt"},
      {.kind = Kind::notAWholeNumber, .line = 24, .point = 22, .element = "Gain", .value = "40.96"},
      {.kind = Kind::notANumber, .line = 5, .point = 3, .element = "FactorF", .value = "1,5"},
      {.kind = Kind::pointCount, .count = 21},
      {.kind = Kind::notRising, .line = 12, .point = 10, .element = "RelPosition", .value = "1200", .previous = "3810"},
  };
  const auto t = english();
  for (const Problem& problem : problems) EXPECT_EQ(curveFileProblemText(*t, problem), problem.text());
}

// The workflow lists paint with the theme they are given: its icon colour for a workflow that
// takes part, its disabled colour for one that does not, its success colour for a check mark.
const QColor kIconColour("#123456"), kDisabledColour("#A1B2C3"), kSuccessColour("#00AA11");

// Starts from the light theme and replaces three colours with ones that differ from each other, so
// a painted icon shows which theme entry it used.
ui_library::Theme markedTheme() {
  auto theme = ui_library::Theme::light();
  theme.iconColor = kIconColour;
  theme.disabledColor = kDisabledColour;
  auto semantic = theme.extension<ui_library::SemanticColorsExtension>();
  semantic.success.value = kSuccessColour;
  // extension() was copied into a local, so the changed success colour reaches the theme only
  // through this install().
  theme.install(semantic);
  return theme;
}

// Gathers the distinct colours set on the icons below a root. Icons without a colour of their own
// are skipped and repeats collapse into one. The colours are stored as QRgb numbers because QColor
// has no ordering for std::set.
std::set<QRgb> iconColours(const QWidget* root) {
  std::set<QRgb> colours;
  for (auto* icon : root->findChildren<ui_library::HalvexIcon*>())
    if (icon->color()) colours.insert(icon->color()->rgba());
  return colours;
}

TEST(ManufacturingWorkflowLists, TheRunnersStepListTakesItsColoursFromTheTheme) {
  using St = ManufacturingToolWorkflowStatus;
  ManufacturingRunnerLook look;
  look.theme = markedTheme();
  look.texts = english();
  const WorkflowsWithStatus list{{ManufacturingToolWorkflow::preCommissioning, St::done, false},
                                 {ManufacturingToolWorkflow::vavCalibration, St::waiting, true},
                                 {ManufacturingToolWorkflow::printLabel, St::todo, false}};
  ManufacturingWorkflowsMasterView view(look, {}, list, false);
  ASSERT_EQ(view.rows().size(), 3u);
  // Comparing whole sets is stricter than looking for one colour: a second colour anywhere in the
  // row fails too.
  EXPECT_EQ(iconColours(view.rows()[0]), std::set<QRgb>{kSuccessColour.rgba()}) << "done";
  EXPECT_EQ(iconColours(view.rows()[1]), std::set<QRgb>{kIconColour.rgba()}) << "waiting";
  EXPECT_EQ(iconColours(view.rows()[2]), std::set<QRgb>{kDisabledColour.rgba()}) << "to do";
}

TEST(ManufacturingWorkflowLists, TheDeviceTableTakesItsColoursFromTheTheme) {
  ScreenHarness h({1400, 900}, markedTheme());
  auto file = h.production();
  auto entries = file.entries();
  // Only the first unit gets a serial number, so finished and unfinished work appear in one table.
  // The exact set below then needs all three theme colours and fails on any icon painted in
  // another.
  entries[0] = entries[0].withSerialNumber("1234-5678-001-001");
  h.cubit->onFileSetupChanged(FileSetup::of(file.copyWith(entries)));
  test::drainEvents();
  ASSERT_NE(h.screen->deviceTable(), nullptr);
  EXPECT_EQ(iconColours(h.screen->deviceTable()),
            (std::set<QRgb>{kIconColour.rgba(), kDisabledColour.rgba(), kSuccessColour.rgba()}));
}

// The name serves as title and as parameter name, so a row can be found by the same word that a
// change is reported under. Every model is editable, which leaves the missing callback as the
// cause when no input field appears.
DisplayParameterUiModel flow(const std::string& name, double value, bool visible = true) {
  DisplayParameterUiModel p;
  p.displayParameter.name = name;
  p.displayTitle = TranslatedString::simple(name);
  p.value = value;
  p.editable = true;
  p.isVisible = visible;
  p.displayUnit = TranslatedString::simple("m3/h");
  // Copies the unit set just above, so it has to come after that line.
  p.displayParameter.displayUnit = p.displayUnit;
  return p;
}

// The value text of a row whose title is `title`, and the row's value style.
ui_library::StyledText* valueOf(QWidget* root, const QString& title) {
  // The title may be null, hence the check before reading it. The first match wins, so titles must
  // be unique within a root; without a match the caller gets null and has to assert on it.
  for (auto* row : root->findChildren<ui_library::ListItem*>())
    if (row->titleText() && row->titleText()->text() == title) return row->trailingText();
  return nullptr;
}

// A step's sections as the device view's parameter cards: hidden parameters and empty sections
// leave nothing, values that differ from the read ones are in the primary colour, and without a
// change callback nothing can be edited.
TEST(StepSectionCards, ShowVisibleParametersMarkChangesAndAreReadOnlyWithoutACallback) {
  const std::vector<SectionUiModel> sections{
      {TranslatedString::simple("Flows"), {flow("Nominal", 200), flow("Reference", 100), flow("Hidden", 1, false)}},
      {TranslatedString::simple("Empty"), {flow("AlsoHidden", 1, false)}}};
  // The values as read from the device: Nominal is 200 in both lists and keeps its normal colour,
  // while Reference was read as 50 and now holds 100, so it is marked.
  const std::vector<DisplayParameterUiModel> read{flow("Nominal", 200), flow("Reference", 50)};
  // No parent is given, so the test owns the cards and deletes them through the unique_ptr.
  std::unique_ptr<QWidget> readOnly(stepSectionCards(ui_library::Theme::light(), sections, read, {}, nullptr));
  const QStringList texts = shownTexts(readOnly.get());
  EXPECT_TRUE(texts.contains("Flows"));
  EXPECT_FALSE(texts.contains("Empty"));
  EXPECT_FALSE(texts.contains("Hidden"));
  EXPECT_TRUE(texts.contains("200 m3/h")) << texts.join('|').toStdString();
  ASSERT_TRUE(valueOf(readOnly.get(), "Reference"));
  EXPECT_EQ(valueOf(readOnly.get(), "Reference")->text(), "100 m3/h");
  EXPECT_EQ(valueOf(readOnly.get(), "Reference")->style().color, ui_library::Theme::light().colorScheme.primary);
  EXPECT_NE(valueOf(readOnly.get(), "Nominal")->style().color, ui_library::Theme::light().colorScheme.primary);
  EXPECT_TRUE(readOnly->findChildren<ui_library::TextInputField*>().isEmpty());

  std::vector<std::pair<std::string, double>> changes;
  std::unique_ptr<QWidget> editable(
      stepSectionCards(ui_library::Theme::light(), sections, read, {}, [&](const DisplayParameter& p, const ParameterValue& v) {
        // Records a change only if it arrives as a double; another alternative of the variant
        // would be left out of the list.
        if (const auto* number = std::get_if<double>(&v)) changes.emplace_back(p.name, *number);
      }));
  const auto fields = editable->findChildren<ExpandableInputField*>();
  // One field each for Nominal and Reference; the two hidden parameters get none. Nominal comes
  // first in its section, so fields[0] below is its field.
  ASSERT_EQ(fields.size(), 2);
  // Both texts go through the same field. The first is reported as 250, the second cannot be read
  // as a number and must report nothing, so the list ends with a single entry.
  for (const char* typed : {"250", "no number"}) {
    fields[0]->expand();
    fields[0]->field()->lineEdit()->setText(typed);
    fields[0]->confirm();
  }
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, double>>{{"Nominal", 250}}));
}

}  // namespace
}  // namespace halvex::ui
