/*
 * Drives the device view's widgets with clicks, keys and wheel events and compares what they show
 * with the cubit's state. One fixture puts the view over a gateway on the simulator for live
 * behaviour; the others use demo devices held in memory, mostly from small YAML profiles. A
 * profile and a configuration make a cubit, and its state fills the view. Tests push settings
 * through the sources and run the event loop before looking again; because a change rebuilds cards
 * and rows, widgets are then looked up anew. The last tests check the debug box and some layout
 * and colour functions without a cubit.
 */
#include <gtest/gtest.h>

#include "halvex_ui_library/icons/halvex_icon.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>

#include "../device_view/device_on_simulator.h"
#include "english_look.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "shared/assets/assets_directory.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/search_bar/halvex_search_bar.h"
#include "l10n/app_localizations_delegate.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "qvbus_simulator/profile_device.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/debug_data/debug_data_widget.h"
#include "ui/device_view/device_view_screen.h"
#include "ui/device_view/show_screen.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using ui_library::ScreenType;

using test::englishLook;

// Returns the first descendant with this object name that would be visible if root were shown, or
// null. Hidden widgets of the same name are passed over, and root itself is not considered. Root
// must not be null.
template <typename T>
T* find(QWidget* root, const char* name) {
  for (auto* w : root->findChildren<T*>(name))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

// An empty text stands for a missing or hidden indicator, so a comparison with a label fails
// instead of crashing.
QString indicatorText(QWidget* root) {
  auto* indicator = find<LiveValueIndicator>(root, "liveValueIndicator");
  return indicator ? indicator->labelText() : QString();
}

// Asks the view for its data widget on each call, because a refresh may have replaced the card.
// The result is value, space and unit, as in "45.5 %"; it is empty when there is no card or no
// figure with that title.
QString kpi(DeviceView& view, const QString& title) {
  if (!view.dataWidget()) return {};
  for (const auto& [t, value, unit] : view.dataWidget()->shownKpis())
    if (t == title) return value + " " + unit;
  return {};
}

// The device view of a bus actuator read over a USB gateway on the simulator.
class DeviceViewOnSimulator : public test::DeviceOnSimulator {
protected:
  void SetUp() override {
    // Set before the base set-up creates the cubit, so the first display is already in Fahrenheit.
    sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}});
    test::DeviceOnSimulator::SetUp();
    // A failed ASSERT in the base set-up returns from that function only and not from this one, so
    // the missing cubit has to be checked here.
    if (!cubit) return;
    view = std::make_unique<DeviceView>(DeviceViewDependencies{englishLook(), cubit, nullptr, nullptr, [] {}, nullptr, nullptr, nullptr});
    view->resize(1300, 900);
    view->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The view goes before the cubit it shows, and destroying it closes that cubit. The base then
    // finds no cubit to close and just runs the loop and closes the handler.
    view.reset();
    cubit.reset();
    test::DeviceOnSimulator::TearDown();
  }
  std::unique_ptr<DeviceView> view;
};

TEST_F(DeviceViewOnSimulator, ShowsItsCardsInPreferredUnitsAndFollowsTheDeviceLive) {
  ASSERT_TRUE(view);
  EXPECT_EQ(view->shownTiles(), (std::vector<DeviceTile>{DeviceTile::data, DeviceTile::health}));
  // The device gives 21 °C, and 21 × 1.8 + 32 = 69.8.
  EXPECT_EQ(kpi(*view, "Internal temperature"), "69.8 °F");  // 21 °C
  // Raw -200 in hundredths of a percent, the simulated device's start value.
  EXPECT_EQ(kpi(*view, "Actual position"), "-2.0 %");
  ASSERT_TRUE(view->healthWidget());
  EXPECT_EQ(view->healthWidget()->trailingTexts(), (std::vector<QString>{"ERROR", "OK"}));  // a negative position
  EXPECT_EQ(indicatorText(view.get()), "Live");

  setPool(50011, 4550);
  EXPECT_TRUE(waitFor([&] { return kpi(*view, "Actual position") == "45.5 %"; }));
  // The health card is fetched again on each poll and checked for null, because a refresh may have
  // replaced it. The position is now positive, so its state turns from ERROR to OK.
  EXPECT_TRUE(waitFor([&] { return view->healthWidget() && view->healthWidget()->trailingTexts()[0] == "OK"; }));

  bus->unplug();
  EXPECT_TRUE(waitFor([&] { return indicatorText(view.get()) == "Not Live"; }));
  plugIn(std::make_unique<qvbus::Simulator>());
  setPool(50011, 1230);
  // The label alone would not show that values are read again, so the new device's own position,
  // raw 1230, is awaited with it. The longer limit leaves time for reopening the gateway.
  EXPECT_TRUE(waitFor([&] { return indicatorText(view.get()) == "Live" && kpi(*view, "Actual position") == "12.3 %"; }, 15s));
}

// A short window: the cards scroll. The user scrolls down, the device changes, the live refresh
// rebuilds the cards: the page stays where it was, all along.
TEST_F(DeviceViewOnSimulator, ALiveRefreshKeepsThePageWhereTheUserScrolledIt) {
  ASSERT_TRUE(view);
  view->resize(400, 360);
  // Lets the layout settle, since the scroll range read below depends on the new size.
  test::drainEvents();
  auto* scroll = find<QScrollArea>(view.get(), "deviceViewScroll");
  ASSERT_TRUE(scroll);
  auto* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 120) << "the cards must not fit the short window";
  // An angle of -240 is two notches of 120 and scrolls down. The event goes to the viewport, where
  // a scroll area receives its wheel input.
  QWheelEvent wheel(QPointF(100, 100), scroll->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(scroll->viewport(), &wheel);
  const int scrolled = bar->value();
  ASSERT_GT(scrolled, 0);
  // Not even for a moment: a page that jumps to the top and back flickers on every refresh.
  std::vector<int> positions;
  QObject::connect(bar, &QScrollBar::valueChanged, [&](int v) { positions.push_back(v); });
  setPool(50011, 4550);
  // Seeing the new figure proves that the rebuild has taken place; without this wait the checks
  // below could pass before anything had changed.
  ASSERT_TRUE(waitFor([&] { return kpi(*view, "Actual position") == "45.5 %"; }));
  QApplication::processEvents();
  test::drainEvents();
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(positions, std::vector<int>());
}

// The same screens for a demo device of a small profile.
class DeviceViewScreens : public ::testing::Test {
protected:
  // Uses the members device and connectionType, so both must be set first. Without a connector, a
  // services factory or a reopening callback there is nothing to read live from.
  std::shared_ptr<DeviceCubit> makeCubit(DeviceConfiguration configuration) {
    return DeviceCubit::create({.device = device,
                                .configuration = std::move(configuration),
                                .connector = nullptr,
                                .connectionTypeService = connectionType,
                                .javaScriptExecutor = std::make_shared<JavaScriptExecutor>(),
                                .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
                                .sources = sources.sources(),
                                .debugData = nullptr,
                                .operationStatus = nullptr,
                                .makeDeviceServices = nullptr,
                                .reopenUsbGateway = nullptr,
                                .rounder = nullptr,
                                .timings = {}});
  }
  // Sets the device and the connection type before it makes the cubit, which needs both. The
  // fixture keeps the cubit as well, so a test can still ask for its state after the view is gone.
  std::unique_ptr<DeviceView> open(bool generatedProfile = false, QSize size = {1300, 900}) {
    device = test::smallSimulatedDevice(generatedProfile);
    connectionType->setConnectionType(ConnectionType::simulation);
    cubit = makeCubit(test::smallConfiguration(*device));
    auto view = std::make_unique<DeviceView>(DeviceViewDependencies{englishLook(), cubit, nullptr, nullptr, [this] { ++backs; }, nullptr, nullptr, nullptr});
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
  }
  // Goes through the button as a user would and returns null when that button is not visible. The
  // returned widget belongs to the view and is gone once the parameter window has closed, so call
  // this again after reopening.
  DesktopDeviceParametersView* openParameters(DeviceView& view) {
    auto* button = find<ui_library::HalvexButton>(&view, "deviceParametersButton");
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    return view.parametersView();
  }
  // Finds a field by the first styled text inside it, which is its title; the findChild test keeps
  // front() from running on an empty list. Look the field up again after an edit or a setting,
  // because the rows are rebuilt.
  ExpandableInputField* input(QWidget* root, const QString& title) {
    for (auto* field : root->findChildren<ExpandableInputField*>("expandableInputField"))
      if (field->isVisibleTo(root) && field->findChild<ui_library::StyledText*>() &&
          field->findChildren<ui_library::StyledText*>().front()->text() == title)
        return field;
    return nullptr;
  }
  // Returns a reference into the given state's profile UI model, so use it before that model is
  // replaced. An unknown name throws.
  static const DisplayParameter& parameter(const DeviceState& s, const std::string& name) {
    for (const auto& p : s.profileUiModel->displayParameters)
      if (p.displayParameter.name == name) return p.displayParameter;
    throw std::out_of_range(name);
  }
  // The field is opened and emptied first, so the text replaces the old value. Keys are sent one
  // by one so that the field's input filter sees them as typed. Nothing is confirmed here; the
  // caller does that with confirm.
  void type(ExpandableInputField* field, const QString& text) {
    field->expand();
    QApplication::processEvents();
    field->field()->setText("");
    QTest::keyClicks(field->field()->lineEdit(), text);
  }

  std::shared_ptr<SimulatedDevice> device;
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  test::DeviceViewSourcesForTest sources;
  std::shared_ptr<DeviceCubit> cubit;
  // Counts the calls of the view's back callback.
  int backs = 0;
};

TEST_F(DeviceViewScreens, ADemoDeviceShowsInTheSameViewNeverLive) {
  auto view = open();
  EXPECT_EQ(view->title(), QString::fromStdString(device->metadata()->deviceType()));
  EXPECT_EQ(view->shownTiles(), (std::vector<DeviceTile>{DeviceTile::data, DeviceTile::health}));
  // Raw 215 times the scaling of 0.1, in the profile's unit because no other was chosen.
  EXPECT_EQ(kpi(*view, "Température"), "21.5 °C");
  EXPECT_EQ(indicatorText(view.get()), "Not Live");
  auto* back = find<ui_library::HalvexButton>(view.get(), "backButton");
  ASSERT_TRUE(back);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(backs, 1);
  view.reset();
  // Destroying the view closes the cubit even though the fixture still holds it.
  EXPECT_TRUE(cubit->isClosed());
}

TEST_F(DeviceViewScreens, ANumberTypedWithACommaIsTheEditAndRevertAsksFirst) {
  auto view = open();
  auto* parameters = openParameters(*view);
  ASSERT_TRUE(parameters);
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters);
  EXPECT_FALSE(parameters->revertButton()->isVisibleTo(parameters));
  auto* box = view->window()->findChild<ui_library::ModalLayout*>();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->height(), 900 - 2 * 32) << "the parameter window takes the window's height, less its margin";
  // The title stands once, in the window's header, and the list reaches down to the window's foot.
  int titles = 0;
  for (auto* text : box->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(box) && text->text() == "Device parameters") ++titles;
  EXPECT_EQ(titles, 1);
  // Maps the list's lower edge into the window's box; it may end at most 24 pixels above the foot.
  EXPECT_GE(parameters->mapTo(box, QPoint(0, parameters->height())).y(), box->height() - 24);
  // The window is as wide as its list, not a wide box with the list in a corner.
  auto* list = find<QWidget>(parameters, "parameterList");
  ASSERT_TRUE(list);
  // The allowance adds up to 48 + 32 + 20 = 100 pixels between the list's right edge and that of
  // the box.
  EXPECT_GE(list->mapTo(box, QPoint(list->width(), 0)).x(), box->width() - 2 * 24 - 2 * 16 - 20);

  auto* temp = input(parameters, "Température");
  ASSERT_TRUE(temp);
  type(temp, "30,5");
  // The comma stays as typed until the field is confirmed; after that the value is shown with a
  // point.
  EXPECT_EQ(temp->field()->text(), "30,5");
  temp->confirm();
  QApplication::processEvents();
  ASSERT_EQ(cubit->state().deviceConfigurationChanges.size(), 1u);
  // The edit is held raw: 30.5 divided by the scaling of 0.1 is 305.
  EXPECT_EQ(std::get<NumberPropertyValue>(cubit->state().deviceConfigurationChanges.begin()->second).value, 305);
  EXPECT_TRUE(parameters->revertButton()->isVisibleTo(parameters));
  // The row is looked up again, because the edit may have rebuilt it and left temp pointing at the
  // old one.
  EXPECT_EQ(input(parameters, "Température")->valueText(), "30.5 °C");
  EXPECT_EQ(kpi(*view, "Température"), "21.5 °C") << "a key figure shows what the device holds, not the edit";

  QTest::mouseClick(parameters->revertButton(), Qt::LeftButton);
  auto* no = find<ui_library::HalvexButton>(parameters->window(), "revertNo");
  ASSERT_TRUE(no);
  // Answering no must close the question and keep the edit; the second round below answers yes and
  // drops it.
  QTest::mouseClick(no, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(cubit->state().hasChanges());
  EXPECT_FALSE(find<QWidget>(parameters->window(), "revertChangesDialog"));

  QTest::mouseClick(parameters->revertButton(), Qt::LeftButton);
  auto* yes = find<ui_library::HalvexButton>(parameters->window(), "revertYes");
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(cubit->state().hasChanges());
  EXPECT_FALSE(parameters->revertButton()->isVisibleTo(parameters));
  EXPECT_EQ(input(parameters, "Température")->valueText(), "21.5 °C");

  // Closing the window has to take the cubit back to the cards too, or its state would still say
  // that the parameters are shown.
  parameters->close();
  QApplication::processEvents();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData);
}

TEST_F(DeviceViewScreens, EscapeClosesTheParameterWindowWhereverTheFocusWent) {
  auto view = open();
  // Without an active window Qt reports no focus widget, and the first case would have no receiver
  // for the key.
  QApplication::setActiveWindow(view.get());
  // Where the focus is when Escape arrives: where opening the window left it, nowhere, or on a
  // control of the screen behind the window.
  enum class Focus { asOpened, none, underTheBarrier };
  for (Focus focus : {Focus::asOpened, Focus::none, Focus::underTheBarrier}) {
    auto* parameters = openParameters(*view);
    ASSERT_TRUE(parameters);
    // Read after the window has opened, so it is the control that opening gave the focus to.
    QWidget* receiver = QApplication::focusWidget();
    // As after a write: the focused control went away, or focus fell to the screen below.
    if (focus == Focus::none && receiver) receiver->clearFocus();
    // In the two other cases the key goes to the screen below and not to the parameter window,
    // which must close all the same.
    if (focus != Focus::asOpened) receiver = view.get();
    if (focus == Focus::underTheBarrier) {
      receiver = find<ui_library::HalvexButton>(view.get(), "deviceParametersButton");
      ASSERT_TRUE(receiver);
      receiver->setFocus();
    }
    ASSERT_TRUE(receiver);
    QTest::keyClick(receiver, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData) << static_cast<int>(focus);
    // The window has to be gone and not merely hidden from the state, because the next pass opens
    // a new one.
    EXPECT_FALSE(view->parametersView()) << static_cast<int>(focus);
  }
}

// The parameter list in a short window, scrolled down: an edit, a setting and a write's result
// each rebuild the rows, and the list stays where the user left it.
TEST_F(DeviceViewScreens, TheParameterListKeepsItsPlaceThroughEditsSettingsAndAWrite) {
  auto view = open(false, {1300, 420});
  auto* parameters = openParameters(*view);
  ASSERT_TRUE(parameters);
  test::drainEvents();
  auto* list = find<QWidget>(parameters, "parameterList");
  ASSERT_TRUE(list);
  // A scroll area puts its content into a viewport, so the area itself is two parents up from the
  // list.
  auto* scroll = qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget());
  ASSERT_TRUE(scroll);
  auto* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 40) << "the rows must not fit the short window";
  // Ten short of the end, so a jump to the top and a jump to the very end would both change the
  // value.
  const int scrolled = bar->maximum() - 10;
  bar->setValue(scrolled);
  QApplication::processEvents();
  // The order counts: the write takes the edited configuration, which exists only because the edit
  // came first.
  const std::pair<const char*, std::function<void()>> refreshes[] = {
      {"edit", [&] { cubit->onPropertyChanged(parameter(cubit->state(), "Temp"), "30,5"); }},
      {"unit setting", [&] { sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}}); }},
      {"write", [&] { cubit->onWriteSuccess(*cubit->state().newDeviceConfiguration); }},
  };
  std::vector<int> positions;  // not even for a moment somewhere else
  QObject::connect(bar, &QScrollBar::valueChanged, [&](int v) { positions.push_back(v); });
  for (const auto& [what, refresh] : refreshes) {
    SCOPED_TRACE(what);
    refresh();
    // Runs the rebuild before the bar is checked.
    test::drainEvents();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(positions, std::vector<int>());
    // Emptied so that a jump in one refresh is not reported again for the next.
    positions.clear();
  }
}

TEST_F(DeviceViewScreens, NumberFieldsLetThroughOnlyWhatTheParameterTakes) {
  auto view = open();
  auto* parameters = openParameters(*view);
  ASSERT_TRUE(parameters);
  // Text typed and text kept. A second decimal mark is dropped while the digit after it stays, so
  // "1,2.3" gives "1,23". Letters go, and so do minus signs, because Temp does not enable negative
  // input.
  const std::pair<const char*, const char*> cases[] = {{"1,2.3", "1,23"}, {"12a", "12"}, {"1-2", "12"}, {"-5", "5"}};
  for (const auto& [typed, kept] : cases) {
    auto* temp = input(parameters, "Température");
    ASSERT_TRUE(temp);
    type(temp, typed);
    EXPECT_EQ(temp->field()->text(), kept) << typed;
  }
  // The pattern describes a single permitted character. Zero decimals rule out both decimal marks,
  // and enabling negative input adds the minus sign.
  DisplayParameter noDecimals;
  noDecimals.decimalDigits = 0;
  EXPECT_EQ(allowedNumberPattern(noDecimals, {}), "[0-9]");
  noDecimals.enableNegativeInput = true;
  EXPECT_EQ(allowedNumberPattern(noDecimals, {}), "[0-9-]");
  // A whole number in one unit may need decimals in the user's: 21 °C is 69.8 °F. The decimal
  // marks are therefore permitted once Fahrenheit is preferred, though the parameter itself takes
  // whole numbers.
  DisplayParameter celsius;
  celsius.displayUnit = TranslatedString::simple("°C");
  EXPECT_EQ(allowedNumberPattern(celsius, {}), "[0-9]");
  EXPECT_EQ(allowedNumberPattern(celsius, {{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}}), "[0-9.,]");
}

TEST_F(DeviceViewScreens, SearchAndRawDataFollowTheState) {
  auto view = open();
  // Switched on before the parameter page opens; the page offers the raw-data button because of
  // it.
  sources.showRawData.add(true);
  auto* parameters = openParameters(*view);
  ASSERT_TRUE(parameters);
  QTest::keyClicks(parameters->searchBar()->field()->lineEdit(), "name");
  QApplication::processEvents();
  EXPECT_FALSE(input(parameters, "Température"));
  EXPECT_TRUE(input(parameters, "Device name"));
  EXPECT_FALSE(find<QWidget>(parameters, "noParametersFound"));
  ASSERT_TRUE(parameters->rawDataButton());
  // A search that matches nothing says so.
  QTest::keyClicks(parameters->searchBar()->field()->lineEdit(), "MID");
  QApplication::processEvents();
  // The second typing was added to the first, so the search text is now "nameMID", which no
  // parameter matches.
  EXPECT_TRUE(cubit->state().filteredParameters.empty());
  auto* none = find<ui_library::StyledText>(parameters, "noParametersFound");
  ASSERT_TRUE(none) << "an empty list without a word";
  EXPECT_EQ(none->text(), "No parameters found");
  parameters->searchBar()->field()->lineEdit()->clear();
  QApplication::processEvents();

  // Built straight from the state's model without pressing the button, so its rows can be checked
  // on their own.
  RawDataView raw(englishLook(), *cubit->state().rawDataUiModel, {});
  // The two Nfc properties of the small device are left out of the list, and the search for "NFC"
  // below cannot bring them back.
  EXPECT_EQ(raw.shownNames(), (std::vector<QString>{"Temp", "Name", "Mode", "Ratio"}));
  raw.showRows("NFC");
  EXPECT_TRUE(raw.shownNames().empty());
  // The search ignores case: "ra" finds Ratio, and no other name contains it.
  raw.showRows("ra");
  EXPECT_EQ(raw.shownNames(), (std::vector<QString>{"Ratio"}));
}

// The parameter window takes 480 x 600 while it shows the write flow and its list's box again
// after; the raw-data button takes 38 % of the list on desktop widths and all of it below them.
TEST_F(DeviceViewScreens, TheParameterWindowsSizeFollowsTheWriteAndTheRawDataButtonItsWidthClass) {
  sources.showRawData.add(true);
  auto view = open(false, {1300, 900});
  auto* parameters = openParameters(*view);
  ASSERT_TRUE(parameters);
  test::drainEvents();
  auto* modal = view->findChild<Modal*>();
  ASSERT_TRUE(modal);
  // A function, so the size is measured again at each call instead of being kept from the first.
  const auto box = [&] { return modal->layout()->geometry().size(); };
  // The size before the write, to which the window has to return afterwards.
  const QSize listBox = box();
  EXPECT_GT(listBox.height(), 600) << "the list takes the window's height";

  connectionType->setConnectionType(ConnectionType::usb);
  cubit->onWriteFlowStarted();
  test::drainEvents();
  // This check ties the window to the view's constant, and the next one pins the constant itself
  // to 480 x 600.
  EXPECT_EQ(box(), DeviceView::kWritingSize);
  EXPECT_EQ(box(), QSize(480, 600));
  // Reports success with the configuration the cubit already has, which ends the write flow
  // without changing a value.
  cubit->onWriteSuccess(cubit->state().currentDeviceConfiguration);
  test::drainEvents();
  EXPECT_EQ(box(), listBox);

  const struct {
    int windowWidth;
    double share;
  } widths[] = {{1300, 0.38}, {700, 1.0}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.windowWidth);
    view->resize(w.windowWidth, 900);
    test::drainEvents();
    // Button and list are looked up again for each width, because resizing may have rebuilt them.
    auto* button = parameters->rawDataButton();
    ASSERT_TRUE(button);
    auto* list = find<QWidget>(parameters, "parameterList");
    ASSERT_TRUE(list);
    // The share is taken of the width inside the list's layout margins. The tolerance of two
    // pixels covers rounding, as 38 % is rarely a whole number of pixels.
    const int full = list->layout()->contentsRect().width();
    EXPECT_NEAR(button->width(), w.share * full, 2.0) << "of " << full;
  }
}

TEST_F(DeviceViewScreens, AGeneratedProfileShowsTheParameterPageWithoutRawData) {
  // The switch is on, so it is the generated profile that keeps the raw-data button away.
  sources.showRawData.add(true);
  auto view = open(/*generatedProfile=*/true);
  // The parameter page is there without a click, since such a profile has no cards to start from.
  ASSERT_TRUE(view->parametersView());
  EXPECT_FALSE(view->dataWidget());
  EXPECT_FALSE(view->parametersView()->rawDataButton());
}

TEST_F(DeviceViewScreens, AShowScreenStartsWithoutEditsAndAsksBeforeDroppingNewOnes) {
  // A delivered profile is loaded from the source tree, so this test depends on its SetPoint
  // parameter, its first show screen and the title "Module IP address".
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000001");
  ASSERT_TRUE(profile);
  auto shared = std::make_shared<const DeviceProfile>(*profile);
  auto ui = test::runTask(UiProfileRepositoryImpl::deliveredOnly()->load(shared, "PROFILE_DDV_01_000001"));
  device = std::make_shared<SimulatedDevice>(shared, true, PhysicalChannel::servicePlug, ui);
  connectionType->setConnectionType(ConnectionType::simulation);
  // Every data point of the profile, as a full read gives them.
  PropertyToValueMap values;
  for (const auto& p : shared->properties()) {
    // The blank value must be of the property's own kind, because a value is read as the kind its
    // property calls for.
    const DevicePropertyValue blank = p.type == PropertyType::string   ? DevicePropertyValue(StringPropertyValue{""})
                                      : p.type == PropertyType::serial ? DevicePropertyValue(SerialNumberPropertyValue{SerialNumber::unknown()})
                                                                       : DevicePropertyValue(NumberPropertyValue{0});
    // The profile's default wins, and the blank stands in where there is none.
    values.set(p, p.defaultValue.value_or(blank));
  }
  cubit = makeCubit(device->configuration().copyWithNewPropertyToValue(values));
  const auto& screens = cubit->state().profileUiModel->showScreenConfigurationUiModels;
  ASSERT_TRUE(screens && !screens->empty());
  // A copy, because the edit below can replace the state that screens refers into.
  const auto button = screens->front().identifier;
  // An edit made before in the parameter list is dropped when the screen opens.
  cubit->onPropertyChanged(parameter(cubit->state(), "SetPoint"), std::string("50"));
  ASSERT_TRUE(cubit->state().hasChanges());
  // Declared before the window, which owns the screen, so the counter outlives the callback that
  // uses it.
  int closed = 0;
  QWidget window;
  window.resize(800, 900);
  auto* screen = new ShowScreenWidget(englishLook(), {cubit, button, nullptr, QString("Network"), nullptr, [&] { ++closed; }},
                                      &window);
  screen->resize(window.size());  // a dialog's popup spreads it over the window
  window.show();
  QApplication::processEvents();
  // Opening the screen has dropped the edit made in the parameter list, so from here on a change
  // can come only from this screen.
  EXPECT_FALSE(cubit->state().hasChanges());
  EXPECT_EQ(screen->sectionCount(), 1);
  EXPECT_FALSE(screen->revertButton()->isVisibleTo(screen));

  auto* address = input(screen, "Module IP address");
  ASSERT_TRUE(address);
  type(address, "10.1.2");  // no address: refused with a hint, the field stays open
  address->confirm();
  // A refused entry keeps the field open and leaves the cubit untouched, so the user can correct
  // the text in place.
  EXPECT_TRUE(address->isExpanded());
  EXPECT_TRUE(address->field()->shownErrorText().startsWith("Enter a valid IPv4 address"));
  EXPECT_FALSE(cubit->state().hasChanges());
  type(address, "10.1.2.3");
  address->confirm();
  QApplication::processEvents();
  EXPECT_TRUE(cubit->state().hasChanges());
  EXPECT_TRUE(screen->revertButton()->isVisibleTo(screen));
  QTest::mouseClick(screen->writeButton(), Qt::LeftButton);  // a demo device is not written
  EXPECT_FALSE(screen->isWriting());

  // With an edit pending, going back asks first. Answering no keeps the screen and the edit;
  // answering yes, further down, drops the edit and calls the close callback once.
  screen->goBack();
  auto* no = find<ui_library::HalvexButton>(&window, "revertNo");
  ASSERT_TRUE(no);
  QTest::mouseClick(no, Qt::LeftButton);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(cubit->state().hasChanges());
  screen->goBack();
  auto* yes = find<ui_library::HalvexButton>(&window, "revertYes");
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(cubit->state().hasChanges());
}

// A screen with a comment and a button among its rows: the comment shows the device's text and
// its edits are the device view's, the button runs the feature's press.
const char* kServiceScreenProfile = R"(
deviceDescription: Service device
demoModeFamily: Air
demoModeDefault: false
strings:
  - {name: label_Note, en: Service note}
  - {name: label_Trend, en: Live trend}
  - {name: label_Service, en: Service}
parameters:
  - {name: ServiceNote, displayType: Text, displayTitle: label_Note, editable: true}
  - {name: LiveTrend, displayType: Button, displayTitle: label_Trend, buttonAction: LIVE_TREND}
  - {name: Service, displayType: Button, displayTitle: label_Service, buttonAction: SHOW_SCREEN}
deviceDataWidgetConfiguration:
  kpiDatapoints: []
  getDeviceImage: return 'X';
  deviceDataSections: []
showScreenConfigurations:
  - identifier: Service
    subtitle: label_Service
    sections:
      - {title: label_Service, parameters: [ServiceNote, LiveTrend]}
)";

TEST_F(DeviceViewScreens, AShowScreensCommentRowEditsTheDeviceAndItsButtonRowRunsTheFeature) {
  connectionType->setConnectionType(ConnectionType::simulation);
  const auto note = test::busProperty("ServiceNote", PropertyType::string);
  // The profile has a data point for the note alone. The two buttons need none, because they carry
  // an action and no value.
  const auto profile = test::deviceProfileOf({note});
  const auto ui = test::uiProfileOf(kServiceScreenProfile, *profile);
  device = std::make_shared<SimulatedDevice>(profile, true, PhysicalChannel::servicePlug, ui);
  cubit = makeCubit(DeviceConfiguration(device->metadata(), profile, PhysicalChannel::servicePlug,
                                        {{note, StringPropertyValue{"Filter changed"}}}));
  const auto& screens = cubit->state().profileUiModel->showScreenConfigurationUiModels;
  ASSERT_TRUE(screens && !screens->empty());
  // The names of the pressed buttons, filled by the callback that the screen gets as its third
  // dependency.
  std::vector<std::string> pressed;
  QWidget window;
  window.resize(800, 900);
  auto* screen = new ShowScreenWidget(
      englishLook(),
      {cubit, screens->front().identifier, [&](const DisplayParameterUiModel& b) { pressed.push_back(b.displayParameter.name); },
       QString("Service"), nullptr, [] {}},
      &window);
  screen->resize(window.size());
  window.show();
  QApplication::processEvents();

  auto* comment = screen->findChild<ui_library::CommentInputField*>("commentRow");
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->text(), "Filter changed");
  // The comment has no confirm step: changing its text is already an edit of the cubit's
  // configuration.
  comment->textEdit()->setPlainText("Filter and belt changed");
  QApplication::processEvents();
  EXPECT_TRUE(cubit->state().hasChanges());

  ui_library::ListItem* trend = nullptr;
  // A button parameter is drawn as an ordinary list row that shares its object name with others,
  // so it is picked by its title.
  for (auto* row : screen->findChildren<ui_library::ListItem*>("readOnlyRow"))
    if (row->titleText()->text() == "Live trend") trend = row;
  ASSERT_TRUE(trend);
  QTest::mouseClick(trend, Qt::LeftButton);
  EXPECT_EQ(pressed, std::vector<std::string>{"LiveTrend"});
  // No DeviceView exists here that would close the cubit on its way out.
  cubit->close();
}

// A heat meter whose UI profile has an energy card over its energy and power.
const char* kHeatMeterProfile = R"(
deviceDescription: Heat meter
demoModeFamily: Water
demoModeDefault: false
strings:
  - {name: label_Energy, en: Heat energy}
  - {name: label_Power, en: Heat power}
  - {name: label_Meter, en: Meter}
  - {name: JOULE, en: "J"}
  - {name: WATT, en: "W"}
parameters:
  - {name: HeatEnergy, displayTitle: label_Energy, displayUnit: JOULE, decimalDigits: 0}
  - {name: HeatPower, displayTitle: label_Power, displayUnit: WATT, decimalDigits: 1}
deviceDataWidgetConfiguration:
  kpiDatapoints: [HeatEnergy]
  getDeviceImage: return 'X';
  deviceDataSections:
    - {title: label_Meter, parameters: [HeatEnergy, HeatPower]}
deviceEnergyWidgetConfiguration:
  datapointGroups:
    - {groupId: hidden, isVisible: return false;, datapointIds: [HeatPower]}
    - {groupId: meter, datapointIds: [HeatEnergy, HeatPower]}
)";

// The energy card of a powered heat meter: its first visible group, the energy in the user's unit
// (4711 kWh in joules are 16.9596 GJ, shown to the joule), the power in the profile's own unit where
// the user chose none. A meter
// read without power shows no energy card.
TEST_F(DeviceViewScreens, TheEnergyCardShowsAPoweredMetersFiguresInThePreferredUnits) {
  // A preference for energy alone, so the power has to stay in the profile's unit.
  sources.unitSettings.add({{units::UnitCategory::energy, units::Unit::gigajoule}});
  connectionType->setConnectionType(ConnectionType::simulation);
  auto energy = test::busProperty("HeatEnergy");
  auto power = test::busProperty("HeatPower");
  // Raw 125 therefore stands for 12.5 W; the energy keeps its default scaling and is given in
  // joules.
  power.scaling = 0.1;
  const auto profile = test::deviceProfileOf({energy, power});
  const auto ui = test::uiProfileOf(kHeatMeterProfile, *profile);
  // The two passes differ only in whether the device counts as powered, so a missing card in the
  // second is due to that.
  for (bool powered : {true, false}) {
    SCOPED_TRACE(powered ? "powered" : "without power");
    device = std::make_shared<SimulatedDevice>(profile, powered, PhysicalChannel::nfc, ui);
    cubit = makeCubit(DeviceConfiguration(device->metadata(), profile, PhysicalChannel::nfc,
                                          {{energy, NumberPropertyValue{4711 * 3.6e6}}, {power, NumberPropertyValue{125}}}));
    DeviceView view(DeviceViewDependencies{englishLook(), cubit, nullptr, nullptr, [] {}, nullptr, nullptr, nullptr});
    view.resize(1300, 900);
    view.show();
    QApplication::processEvents();
    const auto tiles = view.shownTiles();
    const bool energyShown = std::find(tiles.begin(), tiles.end(), DeviceTile::energy) != tiles.end();
    EXPECT_EQ(energyShown, powered);
    EXPECT_EQ(view.energyWidget() != nullptr, powered);
    if (powered && view.energyWidget()) {
      // The profile asks for no decimals in joules, and a joule is a billionth of a gigajoule,
      // hence nine decimals. Two rows also show that the first group was skipped, as it lists the
      // power alone and is never visible.
      EXPECT_EQ(view.energyWidget()->rows(), (std::vector<std::array<QString, 3>>{{"Heat energy", "16.959600000", "GJ"},
                                                                                 {"Heat power", "12.5", "W"}}));
      EXPECT_EQ(indicatorText(view.energyWidget()), "Not Live") << "a demo device is never live";
      // A live refresh that changed the energy cross-fades that value from the one shown before.
      auto before = view.energyWidget()->rows();
      before[0][1] = "16.5";
      view.energyWidget()->fadeFrom(before);
      const auto fades = view.energyWidget()->findChildren<QPropertyAnimation*>("valueFade");
      ASSERT_EQ(fades.size(), 1u) << "only the changed value";
      EXPECT_EQ(fades[0]->duration(), 750);
      auto* old = view.energyWidget()->findChild<ui_library::StyledText*>("fadingOldValue");
      ASSERT_TRUE(old);
      EXPECT_EQ(old->text(), "16.5 GJ");
    }
    cubit->close();
  }
}

// Eight key figures, and a health value in warning whose explanation is marked up.
std::string manyFiguresProfile(const std::string& picture = "no_such_picture", const std::string& health = "WARN") {
  // The spaces at the line starts are YAML structure and must survive changes. The health and
  // picture arguments are put between quotes in a small script, so "WARN" becomes return 'WARN';.
  std::string yaml = "deviceDescription: Many figures\ndemoModeFamily: Air\ndemoModeDefault: false\nstrings:\n";
  for (int i = 1; i <= 8; ++i) yaml += "  - {name: label_P" + std::to_string(i) + ", en: Figure " + std::to_string(i) + "}\n";
  yaml += "  - {name: label_Title, en: Filter clogged}\n"
          "  - {name: label_Text, en: \"Replace the <i>filter</i> now.\"}\n"
          "parameters:\n";
  for (int i = 1; i <= 8; ++i) {
    yaml += "  - name: P" + std::to_string(i) + "\n    displayTitle: label_P" + std::to_string(i) + "\n";
    // The first figure alone gets a health state and an explanation, which is why the health card
    // has a single row.
    if (i == 1) yaml += "    getHealthStatus: return '" + health + "';\n    parameterDescription: {title: label_Title, text: label_Text}\n";
  }
  yaml += "deviceDataWidgetConfiguration:\n  kpiDatapoints: [P1, P2, P3, P4, P5, P6, P7, P8]\n"
          "  getDeviceImage: return '" + picture + "';\n"
          "  deviceDataSections:\n    - {title: label_P1, parameters: [P1]}\n"
          "deviceHealthWidgetConfiguration:\n  section: {parameters: [P1]}\n";
  return yaml;
}

// Adds a demo device with eight figures, more than the six shown at first, whose picture, profile
// origin and health state a test can choose.
class ManyFiguresScreens : public DeviceViewScreens {
protected:
  std::unique_ptr<DeviceView> openMany(QSize size, const std::string& picture = "no_such_picture",
                                       DeviceProfileOrigin origin = DeviceProfileOrigin::assets,
                                       const std::string& health = "WARN") {
    std::vector<DeviceProperty> properties;
    PropertyToValueMap values;
    for (int i = 1; i <= 8; ++i) {
      properties.push_back(test::busProperty("P" + std::to_string(i)));
      // P1 to P8 hold 10 to 80, so no two figures show the same value.
      values.set(properties.back(), NumberPropertyValue{double(i * 10)});
    }
    // Built directly and not through the shared helper, because the tests need to choose the
    // origin and rely on the name.
    const auto profile = std::make_shared<const DeviceProfile>("PROFILE_TEST", properties, false, std::vector<BrokeredSlave>{},
                                                               origin, DataProfile{});
    device = std::make_shared<SimulatedDevice>(profile, true, PhysicalChannel::nfc, test::uiProfileOf(manyFiguresProfile(picture, health), *profile));
    connectionType->setConnectionType(ConnectionType::simulation);
    cubit = makeCubit(DeviceConfiguration(device->metadata(), profile, PhysicalChannel::nfc, values));
    auto view = std::make_unique<DeviceView>(DeviceViewDependencies{englishLook(), cubit, nullptr, nullptr, [] {}, nullptr, nullptr, nullptr});
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
  }
  // Presses the health row's "View"; false when the card has none.
  static bool pressView(DeviceView& view) {
    // The search starts at the health card, so one must exist; the tests assert that before they
    // press.
    auto* button = find<ui_library::HalvexButton>(view.healthWidget(), "healthViewButton");
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    return true;
  }
  // Like find, but returns the visible matches together, in child order. The tests rely on that
  // order when they take a tile by its index.
  static std::vector<QWidget*> shown(QWidget* root, const char* name) {
    std::vector<QWidget*> found;
    for (auto* w : root->findChildren<QWidget*>(name))
      if (w->isVisibleTo(root)) found.push_back(w);
    return found;
  }
};

// The health status under the picture claims health only from a known value: an unknown one, or
// none at all, shows the neutral glyph rather than the success one.
TEST_F(ManyFiguresScreens, TheHealthStatusClaimsHealthOnlyFromAKnownValue) {
  // Exact colours, so a change of the theme's success, warning or neutral colour has to be
  // repeated here.
  const QColor success(0x6A, 0xC2, 0x59), warning(0xE0, 0xA7, 0x15), grey(0x78, 0x78, 0x78);
  const struct {
    const char* health;
    ui_library::Glyph glyph;
    QColor color;
  } cases[] = {{"OK", 0xE9A9, success}, {"WARN", 0xE9C9, warning}, {"UNKNOWN", 0xE979, grey}, {"NO_VALUE", 0xE979, grey}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.health);
    auto view = openMany({1300, 1400}, "no_such_picture", DeviceProfileOrigin::assets, c.health);
    ASSERT_TRUE(view->dataWidget());
    auto* status = find<QWidget>(view->dataWidget(), "deviceHealthStatus");
    ASSERT_TRUE(status);
    // Searched inside the status widget, so an icon elsewhere on the card cannot be taken for it.
    auto* glyph = status->findChild<ui_library::HalvexIcon*>();
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->icon(), c.glyph);
    EXPECT_EQ(glyph->color(), std::optional<QColor>(c.color));
    cubit->close();
  }
}

// Six figures and the show-more button; all of them set the first six apart by a line, under the
// fifth and sixth tiles on desktop widths and after the sixth row on narrow ones; beside all of
// them the picture stands in the middle, as wide as its half less 32.
TEST_F(ManyFiguresScreens, AllFiguresAreSetApartAfterTheSixthAndThePictureFitsItsHalf) {
  const struct {
    const char* width;
    QSize size;
    size_t separatorsWithAll;
  } cases[] = {{"desktop", {1300, 1400}, 2}, {"mobile", {400, 1400}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // The pass before left the switch on, so it is put back before the view opens with six
    // figures.
    sources.showAllKpis.add(false);
    auto view = openMany(c.size);
    ASSERT_TRUE(view->dataWidget());
    EXPECT_EQ(view->dataWidget()->shownKpis().size(), 6u);
    EXPECT_TRUE(find<QWidget>(view.get(), "showMoreButton"));
    // With six figures nothing follows the sixth, so no line is drawn.
    EXPECT_TRUE(shown(view->dataWidget(), "kpiSeparator").empty());
    auto* picture = find<QLabel>(view->dataWidget(), "deviceImage");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->property("pictureFound").toBool()) << "the generic device picture stands in";
    // Kept as a number, because the label it was measured on is replaced when the card is rebuilt.
    const int topWithSix = picture->mapTo(view->dataWidget(), QPoint()).y();

    sources.showAllKpis.add(true);
    QApplication::processEvents();
    ASSERT_TRUE(view->dataWidget());
    EXPECT_EQ(view->dataWidget()->shownKpis().size(), 8u);
    const auto separators = shown(view->dataWidget(), "kpiSeparator");
    // Two lines in the two-tile rows of the desktop, one under each of the fifth and sixth tiles;
    // one in the single column of the narrow window.
    ASSERT_EQ(separators.size(), c.separatorsWithAll);
    std::vector<QWidget*> tiles = shown(view->dataWidget(), "kpiTile");
    ASSERT_EQ(tiles.size(), 8u);
    const auto top = [&](QWidget* w) { return w->mapTo(view->dataWidget(), QPoint()).y(); };
    for (auto* line : separators) {
      // Index 3 is the fourth tile and index 6 the seventh, so the two checks place the line
      // between them in either layout.
      EXPECT_GT(top(line), top(tiles[3])) << "below the first four";
      EXPECT_LT(top(line), top(tiles[6])) << "above the seventh";
    }
    // The picture is looked up again, because showing more figures has rebuilt the card.
    picture = find<QLabel>(view->dataWidget(), "deviceImage");
    ASSERT_TRUE(picture && !picture->pixmap().isNull());
    if (std::string(c.width) == "desktop") {
      EXPECT_EQ(picture->pixmap().width(), picture->width() - 32);
      // Eight figures make the column beside the picture taller, so a picture centred on it sits
      // lower than it did with six.
      EXPECT_GT(picture->mapTo(view->dataWidget(), QPoint()).y(), topWithSix) << "centred beside the eight";
    }
    cubit->close();
  }
}

// A delivered picture larger than a narrow window's column shrinks to the column less its margin
// instead of being cut off; a small one keeps its natural size.
TEST_F(ManyFiguresScreens, TheNarrowLayoutNeverCutsThePictureOff) {
  const struct {
    const char* picture;
    bool natural;
  } cases[] = {{"kpl_actuator", false}, {"no_such_picture", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    auto view = openMany({400, 1400}, c.picture);
    ASSERT_TRUE(view->dataWidget());
    auto* picture = find<QLabel>(view->dataWidget(), "deviceImage");
    ASSERT_TRUE(picture && !picture->pixmap().isNull());
    EXPECT_LE(picture->pixmap().width(), picture->width() - 32);
    // The natural width is read from the image file itself, so the test still holds when a picture
    // is exchanged, as long as one is too wide for the column and the other is not. An unknown
    // name falls back to the default picture, hence the choice of file.
    const int natural = QImage(QString::fromStdString(
        (assetsDirectory() / "profiles/ui_profiles/device_images" / (c.natural ? "default_device.png" : "kpl_actuator.png")).string())).width();
    // Being equal to the natural width means not scaled, which must be so for the small picture
    // and not for the large one.
    EXPECT_EQ(picture->pixmap().width() == natural, c.natural);
    cubit->close();
  }
}

// A live refresh cross-fades the changed values over 750 ms, and only those; the first display
// fades nothing.
TEST_F(ManyFiguresScreens, ALiveRefreshCrossFadesOnlyTheChangedValues) {
  auto view = openMany({1300, 900});
  ASSERT_TRUE(view->dataWidget());
  // There was no earlier display to fade from.
  EXPECT_TRUE(view->dataWidget()->findChildren<QPropertyAnimation*>("valueFade").empty());
  // Takes what is shown, changes one entry and hands it back as the earlier display. An entry
  // holds title, value and unit, so [1][1] is the value of the second figure.
  auto previous = view->dataWidget()->shownKpis();
  previous[1][1] = "7";
  view->dataWidget()->fadeFrom(previous);
  const auto fades = view->dataWidget()->findChildren<QPropertyAnimation*>("valueFade");
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0]->duration(), 750);
  EXPECT_EQ(fades[0]->state(), QAbstractAnimation::Running);
  auto* changed = view->dataWidget()->findChildren<QWidget*>("kpiValue")[1];
  EXPECT_EQ(fades[0]->parent(), changed) << "the second figure's value";
  auto* old = view->dataWidget()->findChild<ui_library::StyledText*>("fadingOldValue");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->text(), "7");

  // A health row whose state changed: the old row, as drawn, fades out while the new one fades in.
  ASSERT_TRUE(view->healthWidget());
  auto states = view->healthWidget()->rowStates();
  // Pictures of the rows as they look now; after a rebuild the old row exists only as such a
  // picture.
  const auto pictures = view->healthWidget()->rowPictures();
  ASSERT_EQ(pictures.size(), 1u);
  // The same states as shown must start no animation.
  view->healthWidget()->fadeFrom(states, pictures);
  EXPECT_TRUE(view->healthWidget()->findChildren<QPropertyAnimation*>("valueFade").empty()) << "no change, no fade";
  // Pretends that the row was healthy before, while the card shows a warning, so this one row
  // counts as changed.
  states[0].second = static_cast<int>(ParameterHealthState::ok);
  view->healthWidget()->fadeFrom(states, pictures);
  EXPECT_EQ(view->healthWidget()->findChildren<QPropertyAnimation*>("valueFade").size(), 1u);
  auto* oldRow = view->healthWidget()->findChild<QLabel*>("fadingOldValue");
  ASSERT_TRUE(oldRow) << "the old row fades out too";
  EXPECT_FALSE(oldRow->pixmap().isNull());
  cubit->close();
}

// A device read through an external profile is marked so under its picture, with the profile's
// name; one read through a delivered profile is not.
TEST_F(ManyFiguresScreens, ADeviceReadThroughAnExternalProfileIsMarked) {
  for (const auto origin : {DeviceProfileOrigin::externalStorage, DeviceProfileOrigin::assets}) {
    const bool external = origin == DeviceProfileOrigin::externalStorage;
    SCOPED_TRACE(external ? "external" : "delivered");
    auto view = openMany({1300, 900}, "no_such_picture", origin);
    ASSERT_TRUE(view->dataWidget());
    // Searched without a check for visibility, so for a delivered profile the mark must not exist
    // at all, not even hidden.
    auto* mark = view->dataWidget()->findChild<ui_library::ListItem*>("externalProfileMark");
    EXPECT_EQ(mark != nullptr, external);
    if (mark) {
      EXPECT_TRUE(mark->isVisibleTo(view.get()));
      // The name the helper gave the profile, which shows that the mark takes it from the device's
      // profile.
      EXPECT_EQ(mark->titleText()->text(), "PROFILE_TEST");
      EXPECT_EQ(mark->trailingText()->text(), "External");
    }
    cubit->close();
  }
}

// The explanation of a health value is the profile's HTML, shown formatted.
TEST_F(ManyFiguresScreens, TheHealthExplanationShowsTheDescriptionsMarkup) {
  auto view = openMany({1300, 900});
  ASSERT_TRUE(view->healthWidget());
  ASSERT_TRUE(pressView(*view));
  QLabel* body = nullptr;
  // The explanation opens over the window and not inside the health card, so it is searched from
  // the window. The loop keeps the last match.
  for (auto* label : view->window()->findChildren<QLabel*>("healthExplanation")) body = label;
  ASSERT_TRUE(body);
  EXPECT_EQ(body->textFormat(), Qt::RichText);
  EXPECT_TRUE(body->text().contains("<i>filter</i>")) << body->text().toStdString();
  // Rendering the text shows that the markup is well formed: a tag that was not understood would
  // be left in the plain text. The title and its colon are set before the explanation on a line of
  // their own.
  QTextDocument rendered;
  rendered.setHtml(body->text());
  EXPECT_EQ(rendered.toPlainText().toStdString(), "Filter clogged:\nReplace the filter now.");
  cubit->close();
}

// Escape closes the explanation, as its close control does, wherever the focus is.
TEST_F(ManyFiguresScreens, EscapeClosesTheHealthExplanation) {
  auto view = openMany({1300, 900});
  ASSERT_TRUE(view->healthWidget());
  ASSERT_TRUE(pressView(*view));
  // Asks whether the label is really on the screen, so one that is closed but not yet deleted does
  // not count.
  const auto explanation = [&]() -> QLabel* {
    for (auto* label : view->window()->findChildren<QLabel*>("healthExplanation"))
      if (label->isVisible()) return label;
    return nullptr;
  };
  ASSERT_TRUE(explanation()) << "View opens nothing";
  test::drainEvents();
  QWidget* focused = QApplication::focusWidget();
  // Escape goes to whatever holds the focus, as from a keyboard; when nothing does, the
  // explanation itself gets it.
  QTest::keyClick(focused ? focused : explanation(), Qt::Key_Escape);
  test::drainEvents();
  EXPECT_FALSE(explanation()) << "Escape leaves the explanation open";
  cubit->close();
}

// An open explanation outlives the card's rebuilds (every live read rebuilds the grid) while its
// row stays; it goes with the device view.
TEST_F(ManyFiguresScreens, TheHealthExplanationStaysOpenAcrossRebuildsOfTheCards) {
  auto view = openMany({1300, 900});
  ASSERT_TRUE(view->healthWidget());
  ASSERT_TRUE(pressView(*view));
  const auto explanationShown = [&] {
    for (auto* label : view->window()->findChildren<QLabel*>("healthExplanation"))
      if (label->isVisible()) return true;
    return false;
  };
  ASSERT_TRUE(explanationShown()) << "View opens nothing";
  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    auto* before = view->healthWidget();
    // Gives true, false, true. The subject starts at false, so each pass is a real change and
    // forces a rebuild.
    sources.showAllKpis.add(rebuild % 2 == 0);
    test::drainEvents();
    // Makes sure that the pass tested something: if the card were still the old one, an open
    // explanation would prove nothing.
    ASSERT_NE(view->healthWidget(), before) << "the cards were not rebuilt";
    EXPECT_TRUE(explanationShown()) << "gone at rebuild " << rebuild + 1;
  }
  cubit->close();
  // Destroys the view while the explanation is still open, then lets deletions that were put off
  // take place.
  view.reset();
  test::drainEvents();
  bool left = false;
  // The view is gone and cannot be searched, so the application's widgets are gone through one by
  // one.
  for (auto* w : QApplication::allWidgets())
    if (w->objectName() == "healthExplanation" && w->isVisible()) left = true;
  EXPECT_FALSE(left) << "the explanation outlives the device view";
}

TEST(DebugToast, ShowsTheProgramDeviceAndTimingLinesAndClosesByItsGlyph) {
  DebugDataState state;
  state.appBuildNumber = "Halvex Ovrella 2.4.0 (prod)";
  state.platform = "Windows 10";
  state.model = "Latitude";
  state.environment = "api.halvex.example";
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  int switchedOff = 0;
  // Without device data the box has three lines: program, platform with model, and environment.
  DebugToast programOnly(englishLook().theme, texts, state, [&] { ++switchedOff; });
  EXPECT_EQ(programOnly.lines(), (QStringList{"Halvex Ovrella 2.4.0 (prod)", "Windows 10, Latitude", "api.halvex.example"}));
  state.deviceInfo = "powered, USB";
  state.profileInfo = "PROFILE_DDV_01_000001, BUILT_IN";
  state.totalDatapoints = "42";
  state.durationOfOperation = "840";
  state.durationPerOperation = "20";
  DebugToast withDevice(englishLook().theme, texts, state, [&] { ++switchedOff; });
  // The figures are texts taken from the state and fit together: 840 ms over 42 data points is 20
  // ms for one.
  EXPECT_EQ(withDevice.lines().back(), "42 datapoints, 840msec. 20ms/datapoint");
  // The third line, the environment before, is now the profile.
  EXPECT_EQ(withDevice.lines()[2], "PROFILE_DDV_01_000001, BUILT_IN");
  withDevice.resize(320, 200);
  withDevice.show();
  QApplication::processEvents();
  // Paints at once, so an error in drawing would show up here and not later.
  withDevice.repaint();
  QTest::mouseClick(withDevice.closeGlyph(), Qt::LeftButton);
  // Both boxes share the counter, but only the second one was clicked.
  EXPECT_EQ(switchedOff, 1);
}

// Inside the window the box lets pointer input through to the screen below; only its close glyph
// takes a tap.
TEST(DebugToast, LetsPointerInputThroughToTheScreenBelowExceptItsCloseGlyph) {
  DebugDataState state;
  state.appBuildNumber = "Halvex Ovrella 2.4.0 (prod)";
  QWidget window;
  window.resize(700, 500);
  int below = 0, closed = 0;
  auto* screen = new QPushButton("screen", &window);
  // The button fills the whole window, so a click that passes through the box has to land on it.
  screen->setGeometry(0, 0, 700, 500);
  QObject::connect(screen, &QPushButton::clicked, [&] { ++below; });
  // A child created later lies above its siblings, so the box covers part of the button.
  auto* toast = new DebugToast(englishLook().theme, l10n::lookupAppLocalizations(l10n::Locale::parse("en")), state,
                               [&] { ++closed; }, &window);
  toast->setGeometry(300, 100, 320, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint inside = toast->geometry().center();
  // A widget's geometry is relative to its parent, and this point is used below in window
  // coordinates, so the glyph has to be a direct child of the window.
  const QPoint glyph = toast->closeGlyph()->geometry().center();
  EXPECT_TRUE(toast->geometry().contains(glyph));
  EXPECT_EQ(window.childAt(inside), screen);
  EXPECT_EQ(window.childAt(glyph), toast->closeGlyph());
  // The click goes to the native window and Qt chooses the widget under the point. A click sent to
  // a widget directly would skip that choice, which is what is under test.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inside);
  QApplication::processEvents();
  EXPECT_EQ(below, 1);
  EXPECT_EQ(closed, 0);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, glyph);
  QApplication::processEvents();
  EXPECT_EQ(closed, 1);
  // The click on the glyph must not reach the button below as well.
  EXPECT_EQ(below, 1);
}

TEST(DeviceViewLayout, TilesFollowTheWidthClassAndTheNumberOfFeatures) {
  using T = DeviceTile;
  // The three landscape rows differ only in the number of features (12, 7 and 3) and give three
  // different orders. The numbers are samples; where exactly one order gives way to the next is
  // not pinned here.
  const struct {
    ScreenType type;
    size_t features;
    std::vector<T> order;
  } cases[] = {
      {ScreenType::mobile, 12, {T::data, T::energy, T::features, T::health}},
      {ScreenType::tabletLandscape, 12, {T::data, T::features, T::energy, T::health}},
      {ScreenType::tabletLandscape, 7, {T::data, T::features, T::health, T::energy}},
      {ScreenType::tabletLandscape, 3, {T::data, T::energy, T::features, T::health}},
      {ScreenType::desktopLarge, 3, {T::data, T::features, T::energy, T::health}},
  };
  for (const auto& c : cases) EXPECT_EQ(deviceTileOrder(c.type, c.features), c.order) << c.features;
  // One column on an upright tablet, two in landscape, three on a desktop.
  EXPECT_EQ(deviceGridColumns(ScreenType::tablet), 1);
  EXPECT_EQ(deviceGridColumns(ScreenType::tabletLandscape), 2);
  EXPECT_EQ(deviceGridColumns(ScreenType::desktop), 3);
}

TEST(LiveValueIndicator, TheDotIsGreenWhenExactlyOneOfLiveAndFlashingHolds) {
  // A flash reverses the steady colour for a moment: a live dot blinks grey, and one that is not
  // live blinks green.
  const QColor green(0x6A, 0xC2, 0x59), grey(0xC4, 0xC4, 0xC4);
  EXPECT_EQ(LiveValueIndicator::dotColor(true, false), green);
  EXPECT_EQ(LiveValueIndicator::dotColor(true, true), grey);
  EXPECT_EQ(LiveValueIndicator::dotColor(false, false), grey);
  EXPECT_EQ(LiveValueIndicator::dotColor(false, true), green);
}

}  // namespace
}  // namespace halvex::ui
