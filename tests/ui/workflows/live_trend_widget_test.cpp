/*
 * Drives the live trend's widget on the simulated bus actuator and checks what a user would see:
 * chart, cards, dialog and saved files. Each test opens a view with a folder picker that gives a
 * fixed answer, calls sample() to wait for the first read and plot three hand-fired ticks, acts on
 * the view and passes it to finish(). Closing goes on after the widget is gone, so finish() waits
 * for the cubit while the bus still exists. The factory for section cards is shared state, set in
 * SetUp() and cleared in TearDown().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/parameter_list.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/live_trend/live_trend_widget.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;

// Answers the folder it was given, or a cancelled choice.
class FixedFolderPicker final : public FolderPickerServices {
public:
  explicit FixedFolderPicker(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}
  // Wrapping a value that is already an optional copies it and does not nest, so an empty folder_
  // stays an empty answer, and the member is kept for another call.
  QCoro::Task<std::optional<std::filesystem::path>> getDirectory() override { co_return std::optional(folder_); }

private:
  std::optional<std::filesystem::path> folder_;
};

class LiveTrendView : public ::testing::Test {
protected:
  void SetUp() override {
    // The program shows workflow sections in the device view's cards.
    setSectionListFactory(sectionCardListFactory(
        std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })));
    access = bus.openDeviceView();
    ASSERT_TRUE(access);
  }
  // The factory lives outside the fixture, so clearing it keeps later tests in the same process
  // from using this one.
  void TearDown() override { setSectionListFactory(nullptr); }
  // The tests never ask for a connection: the opened view starts sampling by itself, and sample()
  // merely waits for it. The view must go before the fixture, whose counter its callback raises.
  std::unique_ptr<LiveTrendWidget> open(std::optional<std::filesystem::path> folder) {
    LiveTrendDependencies d;
    d.deviceView = access;
    d.ticker = std::make_shared<LiveTrendTicker>(std::chrono::seconds(2), timer);
    d.connectionTypeService = makeConnectionTypeService();
    d.connectionStateListener = makeConnectionStateListener();
    d.operationStatus = std::make_shared<OperationStatusTracker>();
    d.logSearch = bus.logSearch;
    auto view = std::make_unique<LiveTrendWidget>(theme, *texts, d, QString("Live trend"), [this] { ++closed; },
                                                  std::make_shared<FixedFolderPicker>(std::move(folder)));
    view->resize(1400, 1000);
    view->show();
    return view;
  }
  // Sampling with a few points on the chart.
  void sample(LiveTrendWidget& view) {
    ASSERT_TRUE(test::processEventsUntil([&] { return view.cubit().state().initialUiModel.has_value(); }, 5s));
    for (int i = 0; i < 3; ++i) timer->fire();
    ASSERT_TRUE(view.chart());
    EXPECT_EQ(view.chart()->shownGraphs().size(), 2u);
  }
  static void finish(std::unique_ptr<LiveTrendWidget> view) {
    // Shares ownership before the view is destroyed, because the cubit is still needed afterwards
    // to await closed().
    auto cubit = view->cubit().shared_from_this();
    view.reset();
    test::runTask(cubit->closed());
  }

  test::BusWorkflowFixture bus;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::shared_ptr<ManualTickTimer> timer = std::make_shared<ManualTickTimer>();
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  ui_library::Theme theme = ui_library::Theme::light();
  int closed = 0;
};

TEST_F(LiveTrendView, ShareSavesThePictureAndTheSamplesThenPauses) {
  QTemporaryDir folder;
  auto view = open(folder.path().toStdString());
  sample(*view);
  test::runTask(view->share());
  // Sorting by name gives the order, .csv before .png, that the indexes below rely on.
  const auto files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(files[0].endsWith("_Live_Trend.csv"));
  EXPECT_TRUE(files[1].endsWith("_Live_Trend.png"));
  QFile csv(QDir(folder.path()).filePath(files[0]));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const auto bytes = csv.readAll();
  // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise
  // the encoding. The separator here is a comma, unlike in the German export.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Serial Number,Device Type,Date and Time,"));
  EXPECT_EQ(bytes.count('\n'), 3);  // a header and three samples
  EXPECT_EQ(view->cubit().state().status, LiveTrendStatus::paused);
  // The paused trend says where both files are.
  ASSERT_TRUE(view->popup().isShown()) << "the saved files are not named";
  QString said;
  for (auto* text : view->popup().popup()->content()->findChildren<ui_library::StyledText*>()) {
    said += text->text();
    EXPECT_FALSE(text->isElidedAt(312)) << "a saved file's name is cut in the dialog";
  }
  said.remove(QChar(0x200B));  // the breaks that let the long names wrap
  const QDir saved(folder.path());
  // %1 takes files[1], the picture, and %2 takes files[0], the samples. The arg() with two strings
  // replaces both in one pass, so a percent sign in a path is not taken for a placeholder.
  EXPECT_TRUE(said.contains(QString("The trend is saved as %1 (chart) and %2 (samples).")
                                .arg(saved.filePath(files[1]), saved.filePath(files[0]))))
      << said.toStdString();
  // The condition never holds, so this simply processes events for 10 ms and gives queued work,
  // such as the log entry, time to run.
  test::processEventsUntil([] { return false; }, 10ms);
  EXPECT_NE(std::find(bus.logSearch->events.begin(), bus.logSearch->events.end(), "LIVE_TREND_SHARED"),
            bus.logSearch->events.end());
  finish(std::move(view));
}

// The override control is the device view's parameter row in a "Controls" card: named by the
// parameter's title, it writes a pick at once, shows the pick as changed and read-only until a read
// of the device confirms it, and is then open to the next pick.
TEST_F(LiveTrendView, TheOverrideControlIsTheParameterRowOfAControlsCard) {
  auto view = open(std::nullopt);
  sample(*view);
  const auto control = view->cubit().state().uiModel.controlConfiguration;
  ASSERT_TRUE(control && control->parameter.displayTitle);
  const QString title = qtext(translate(*control->parameter.displayTitle, *texts));
  // If title and name were the same, finding the text later would not prove that the row shows the
  // title.
  ASSERT_NE(title, "OverrideActive");
  // The control as shown: a pick builds the view again and the old one goes later.
  const auto controlsShown = [&]() -> QWidget* {
    // A replaced view can remain a child until it is deleted, so the search takes the one that is
    // not hidden.
    for (auto* controls : view->findChildren<QWidget*>("overrideDropdown"))
      if (controls->isVisibleTo(view.get())) return controls;
    return nullptr;
  };
  const auto shownTexts = [&] {
    QStringList out;
    if (auto* controls = controlsShown())
      for (auto* text : controls->findChildren<ui_library::StyledText*>())
        if (text->isVisibleTo(view.get())) out << text->text();
    return out;
  };
  // Looked up anew on each call, because a pointer kept across a pick could refer to the replaced
  // view. Null means that no options list is shown, which is how the tests recognise the read-only
  // state.
  const auto row = [&]() -> ui_library::OptionsList* {
    auto* controls = controlsShown();
    return controls ? controls->findChild<ui_library::OptionsList*>() : nullptr;
  };
  auto* card = controlsShown();
  ASSERT_NE(card, nullptr);
  EXPECT_GT(card->mapTo(view.get(), QPoint()).y(), view->chart()->mapTo(view.get(), QPoint()).y()) << "below the chart";
  EXPECT_TRUE(shownTexts().contains("Controls")) << shownTexts().join(" | ").toStdString();
  EXPECT_TRUE(shownTexts().contains(title)) << shownTexts().join(" | ").toStdString();
  ASSERT_NE(row(), nullptr) << "editable while the device holds its first value";
  ASSERT_EQ(row()->items().size(), control->parameter.options.size());
  EXPECT_TRUE(row()->items()[0].isSelected);

  const QString picked = row()->items()[1].text;
  row()->handleSelection(row()->items()[1]);
  ASSERT_NE(controlsShown(), nullptr);
  // No events are processed since the pick, so the row must turn read-only within
  // handleSelection() itself.
  EXPECT_EQ(row(), nullptr) << "read-only until a read confirms the pick";
  EXPECT_NE(controlsShown()->findChild<QWidget*>("readOnlyRow"), nullptr);
  EXPECT_TRUE(shownTexts().contains(picked)) << shownTexts().join(" | ").toStdString();
  EXPECT_TRUE(test::processEventsUntil([&] { return bus.deviceValue("OverrideActive") == DevicePropertyValue(NumberPropertyValue{1}); }, 5s));
  // Fires at most three ticks, each followed by up to 2 s of events, and stops as soon as the row
  // can be edited again. The device already holds the value, but the view may need more than one
  // tick to take up the confirming read.
  for (int i = 0; i < 3 && row() == nullptr; ++i) {
    timer->fire();
    test::processEventsUntil([&] { return row() != nullptr; }, 2s);
  }
  ASSERT_NE(row(), nullptr) << "open again once the device holds the pick";
  EXPECT_TRUE(row()->items()[1].isSelected);
  finish(std::move(view));
}

// The data sets are chosen in the library's options list, in a card titled "Data Set", with the
// current one selected; a pick switches the chart to that data set.
TEST_F(LiveTrendView, TheDataSetIsChosenInAnOptionsListCard) {
  auto view = open(std::nullopt);
  sample(*view);
  auto* chooser = view->findChild<ui_library::OptionsList*>("dataSet");
  ASSERT_NE(chooser, nullptr);
  ui_library::LabeledCard* card = nullptr;
  // Climbs to the nearest LabeledCard, however many widgets lie between, and ends at the first
  // match or at the top.
  for (QWidget* up = chooser->parentWidget(); up != nullptr && card == nullptr; up = up->parentWidget())
    card = qobject_cast<ui_library::LabeledCard*>(up);
  ASSERT_NE(card, nullptr) << "the chooser lies in a card";
  EXPECT_EQ(qobject_cast<ui_library::StyledText*>(card->labelWidget())->text(), "Data Set");
  ASSERT_EQ(chooser->items().size(), 2u);
  EXPECT_TRUE(chooser->items()[0].isSelected);
  EXPECT_EQ(chooser->valueText(), chooser->items()[0].text);
  chooser->handleSelection(chooser->items()[1]);
  EXPECT_EQ(view->cubit().state().selectedDataSetIndex, 1);
  finish(std::move(view));
}

TEST_F(LiveTrendView, ACancelledFolderChoiceSavesNothingAndSamplingGoesOn) {
  auto view = open(std::nullopt);
  sample(*view);
  test::runTask(view->share());
  EXPECT_EQ(view->cubit().state().status, LiveTrendStatus::ongoing);
  EXPECT_TRUE(view->cubit().state().isAddingToGraphs);
  timer->fire();
  // Three samples from sample() and one from this tick: rows are still recorded after the
  // cancelled choice.
  EXPECT_EQ(view->cubit().state().csvDataMap.size(), 4u);
  // Gives a share event that might still be queued time to appear, as a count of 0 taken at once
  // would prove little.
  test::processEventsUntil([] { return false; }, 10ms);
  EXPECT_EQ(std::count(bus.logSearch->events.begin(), bus.logSearch->events.end(), "LIVE_TREND_SHARED"), 0);
  finish(std::move(view));
  EXPECT_EQ(bus.logSearch->events.back(), "LIVE_TREND_COMPLETED");
}

}  // namespace
}  // namespace halvex::ui::workflows
