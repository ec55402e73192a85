/*
 * Builds section cards from hand-made parameter models and checks the texts, colours, hints,
 * dividers and boxes of their rows, and what edits, taps and links report back. The models come
 * from modelOf; a test changes the fields its case needs and passes them in SectionCard::Options.
 * ShownCard lays such a card out and finds a row's value by its title, so titles that a test looks
 * up have to differ within a card. Reports are collected in vectors captured by reference, which
 * are declared before the card so that they outlive it. The last test feeds the same kind of
 * models through the workflow section list instead of a single card.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include "english_look.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/autofill_input_field.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/base/url_launcher.h"
#include "shared/ioc/service_provider.h"
#include "ui/device_view/parameter_list.h"

namespace halvex::ui {
namespace {

using ui_library::palette::grey;
using ui_library::palette::lightGrey;
// Differs from the blue primary and from the greys, so a match shows that the colour given in the
// options was used.
const QColor kRed(0xC0, 0x10, 0x20);
// The em dash. A number row without a value shows a plain hyphen instead, so the expectations have
// to keep the two characters apart.
const QString kDash = QString::fromUtf8("\u2014");

// The default may be of another type than the property's string type; the test of default colours
// relies on that to pass a number default.
DeviceProperty stringPoint(const std::string& name, std::optional<DevicePropertyValue> defaultValue = std::nullopt) {
  DeviceProperty p;
  p.name = name;
  p.type = PropertyType::string;
  p.numberOfBytes = 16;
  p.defaultValue = std::move(defaultValue);
  return p;
}

// One name serves as parameter name, property name and title. That is why rows can be looked up by
// title while reports are compared by parameter name. A test that renames a copy has to change
// both the parameter name and the title.
DisplayParameterUiModel modelOf(WidgetType kind, const std::string& name, ParameterValue value, bool editable = true) {
  DisplayParameterUiModel m;
  m.kind = kind;
  m.displayParameter.name = name;
  m.displayParameter.outputDeviceProperties = {stringPoint(name)};
  // Copied after the output list is filled, so both directions start with the same single
  // property; a test that later replaces the output list leaves this one as it is.
  m.displayParameter.inputDeviceProperties = m.displayParameter.outputDeviceProperties;
  m.displayTitle = TranslatedString::simple(name);
  m.value = std::move(value);
  m.editable = editable;
  // The order matters: tests expect Closed at position 2 and Auto, the first, as the mark for an
  // unknown value.
  if (kind == WidgetType::optionsList)
    m.options = {TranslatedString::simple("Auto"), TranslatedString::simple("Open"), TranslatedString::simple("Closed")};
  return m;
}

// A card at the parameter list's width, shown offscreen.
struct ShownCard {
  explicit ShownCard(SectionCard::Options options) : card(test::englishLook(), std::move(options)) {
    // Sized before it is shown, with the height the card itself asks for, so that geometry checks
    // see rows at their natural height.
    card.resize(450, card.sizeHint().height());
    card.show();
    // Handles the events that showing has queued, layout among them, before a test reads positions
    // or clicks.
    QApplication::processEvents();
  }
  // The value text the row of a parameter shows, whatever kind of row it is.
  ui_library::StyledText* value(const std::string& name) {
    // Tries the expandable input rows first, then option rows, then read-only rows, and returns
    // the first match. With two rows of one title the later one would never be reached.
    const QString title = QString::fromStdString(name);
    // The title is taken to be the first styled text inside the field. A text created ahead of it
    // in the field would break this lookup, and the divider test's, which reads titles the same
    // way.
    for (auto* field : card.findChildren<ExpandableInputField*>())
      if (field->findChildren<ui_library::StyledText*>().front()->text() == title) return field->shownValue();
    for (auto* list : card.findChildren<ui_library::OptionsList*>())
      if (list->row()->titleText()->text() == title) return list->row()->trailingText();
    for (auto* row : card.findChildren<ui_library::ListItem*>("readOnlyRow"))
      if (row->titleText()->text() == title) return row->trailingText();
    // Null for an unknown title, so callers assert the result before they use it where a missing
    // row is a likely failure.
    return nullptr;
  }
  // Finds only rows built as read-only. A null result can therefore also mean that the parameter
  // exists but got an editable row.
  ui_library::ListItem* readOnlyRow(const std::string& name) {
    for (auto* row : card.findChildren<ui_library::ListItem*>("readOnlyRow"))
      if (row->titleText()->text() == QString::fromStdString(name)) return row;
    return nullptr;
  }
  // Owned by value: the row pointers the lookups return are valid only as long as this ShownCard
  // lives.
  SectionCard card;
};

// Empty means no value for an option and an empty string for a text. With the dash asked for, both
// show it in light grey unless a colour is given, as in the third case, where the dash turns red.
// Without it the text stays empty.
TEST(SectionCard, EmptyOptionAndTextValuesShowADashInLightGreyWhenAsked) {
  const struct {
    WidgetType kind;
    ParameterValue value;
    bool dash;
    std::optional<QColor> color;
    QString shown;
    std::optional<QColor> shownColor;  // none: not the dash's grey
  } cases[] = {
      {WidgetType::optionsList, std::monostate{}, true, std::nullopt, kDash, lightGrey},
      {WidgetType::optionsList, std::monostate{}, false, std::nullopt, "", std::nullopt},
      {WidgetType::optionsList, std::monostate{}, true, kRed, kDash, kRed},
      {WidgetType::optionsList, TranslatedString::simple("Open"), true, std::nullopt, "Open", std::nullopt},
      {WidgetType::text, std::string(), true, std::nullopt, kDash, lightGrey},
      {WidgetType::text, std::string(), false, std::nullopt, "", std::nullopt},
      {WidgetType::text, std::string("Lab"), true, std::nullopt, "Lab", std::nullopt},
      {WidgetType::number, std::monostate{}, true, std::nullopt, "-", std::nullopt},  // numbers never dash
  };
  int i = 0;
  for (const auto& c : cases) {
    // The index in the trace tells which case failed, as several cases share kind and value.
    SCOPED_TRACE(i++);
    ShownCard shown({.parameters = {modelOf(c.kind, "Mode", c.value)}, .showDashForEmptyValue = c.dash, .color = c.color});
    auto* value = shown.value("Mode");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), c.shown);
    if (c.shownColor)
      EXPECT_EQ(value->style().resolvedColor(), *c.shownColor);
    else
      EXPECT_NE(value->style().resolvedColor(), lightGrey);
  }
}

// Calls the colour rule directly first, then checks drawn rows. Light grey needs all of these: the
// flag set, exactly one output property, a text default, and a shown text equal to it. No result
// means the row keeps its usual colour.
TEST(SectionCard, DefaultValuesAreGreyOnlyWhereTheShownTextIsTheOneDataPointsTextDefault) {
  // The model's own value stays "Room" throughout; only the default and the number of output
  // properties vary.
  auto withDefault = [](std::optional<DevicePropertyValue> defaultValue, size_t outputs = 1) {
    auto m = modelOf(WidgetType::text, "Name", std::string("Room"));
    // Repeats the same property, so with two outputs both defaults equal the shown text and still
    // no grey is expected: the count alone decides.
    m.displayParameter.outputDeviceProperties.assign(outputs, stringPoint("Name", defaultValue));
    return m;
  };
  const struct {
    DisplayParameterUiModel model;
    // Passed apart from the model's value, so a case can ask about a text that differs from it:
    // "Lab" against the default "Room" gives no colour.
    QString shown;
    std::optional<QColor> color;
    bool grey;
    std::optional<QColor> expected;
  } cases[] = {
      {withDefault(StringPropertyValue{"Room"}), "Room", std::nullopt, true, lightGrey},
      {withDefault(StringPropertyValue{"Room"}), "Room", std::nullopt, false, std::nullopt},
      {withDefault(StringPropertyValue{"Room"}), "Lab", std::nullopt, true, std::nullopt},
      {withDefault(NumberPropertyValue{5}), "5", std::nullopt, true, std::nullopt},  // only a text default matches
      {withDefault(StringPropertyValue{"Room"}, 2), "Room", std::nullopt, true, std::nullopt},
      {withDefault(std::nullopt), "", std::nullopt, true, std::nullopt},
      {withDefault(StringPropertyValue{"Room"}), "Room", kRed, true, kRed},  // a given colour wins
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(editableRowColor(c.model, c.shown, c.color, c.grey), c.expected);
  }

  // Drawn: an editable row at its default greys; a read-only one and a changed one do not.
  auto atDefault = withDefault(StringPropertyValue{"Room"});
  // The copies get names and titles of their own because the lookups below go by title.
  auto readOnly = atDefault;
  readOnly.displayParameter.name = "Fixed";
  readOnly.displayTitle = TranslatedString::simple("Fixed");
  readOnly.editable = false;
  auto changed = atDefault;
  changed.displayParameter.name = "Edited";
  changed.displayTitle = TranslatedString::simple("Edited");
  // Only the starting value differs: the row began as "Lab" and now holds "Room".
  auto before = changed;
  before.value = std::string("Lab");
  // Both lists name the parameters in the same order, and only the third pair differs, so only
  // that row counts as changed.
  ShownCard shown({.parameters = {atDefault, readOnly, changed},
                   .initialParameters = {atDefault, readOnly, before},
                   .greyOutDefaultValues = true});
  EXPECT_EQ(shown.value("Name")->style().resolvedColor(), lightGrey);
  EXPECT_NE(shown.value("Fixed")->style().resolvedColor(), lightGrey);
  // The present value equals the default here as well, yet the change from "Lab" to "Room"
  // decides: primary colour, not grey.
  EXPECT_EQ(shown.value("Edited")->style().resolvedColor(), test::englishLook().theme.colorScheme.primary);
}

// The hinted parameter is editable itself; it is the card's editable flag that turns its row
// read-only, and only such rows are looked at here.
TEST(SectionCard, ReadOnlyRowsShowTheInputHintRightAlignedUnderTheValue) {
  auto hinted = modelOf(WidgetType::number, "Set point", 21.0, /*editable=*/true);
  hinted.inputHint = TranslatedString::simple("From 0 to 100");
  const auto plain = modelOf(WidgetType::text, "Name", std::string("Lab"));
  for (const bool showHints : {true, false}) {
    SCOPED_TRACE(showHints);
    ShownCard shown({.parameters = {hinted, plain}, .editable = false, .showInputHint = showHints});
    auto* row = shown.readOnlyRow("Set point");
    ASSERT_TRUE(row) << "a card that is not editable shows editable parameters read-only";
    // Holds in both rounds: a parameter without a hint gets no hint text even when hints are
    // switched on.
    EXPECT_FALSE(shown.readOnlyRow("Name")->trailingHintText());
    if (!showHints) {
      EXPECT_FALSE(row->trailingHintText());
      continue;
    }
    auto* hint = row->trailingHintText();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "From 0 to 100");
    // The hint has to fit in full at the card's width of 450, not be cut with an ellipsis.
    EXPECT_FALSE(hint->isElided());
    EXPECT_EQ(hint->style().resolvedColor(), grey);
    auto* value = row->trailingText();
    // Both boxes are mapped into the row's coordinates, because the two labels need not share a
    // parent and their own positions would not compare.
    const QRect valueBox(value->mapTo(row, QPoint()), value->size()), hintBox(hint->mapTo(row, QPoint()), hint->size());
    // QRect::bottom() is the last pixel line inside the box: a value at top 10 with height 20 has
    // bottom 29, so the hint may start at 29 or lower.
    EXPECT_GE(hintBox.top(), valueBox.bottom());
    EXPECT_EQ(hintBox.right(), valueBox.right());
    EXPECT_LE(hintBox.bottom(), row->height());
  }
}

// The given red reaches unchanged editable rows of all three kinds. A read-only row keeps the
// theme's body colour, and a number that differs from its initial value keeps the primary colour,
// which marks the change.
TEST(SectionCard, AGivenColourTakesOverEveryEditableRowsValueButAChangedNumber) {
  const auto number = modelOf(WidgetType::number, "Set point", 21.0);
  const auto text = modelOf(WidgetType::text, "Name", std::string("Lab"));
  const auto options = modelOf(WidgetType::optionsList, "Mode", TranslatedString::simple("Open"));
  const auto fixed = modelOf(WidgetType::number, "Actual", 3.0, /*editable=*/false);
  auto edited = modelOf(WidgetType::number, "Offset", 4.0);
  // Copied before the value is altered, so the two differ in the value alone: 1.0 at the start,
  // 4.0 now.
  auto editedBefore = edited;
  editedBefore.value = 1.0;
  ShownCard shown({.parameters = {number, text, options, fixed, edited},
                   .initialParameters = {number, text, options, fixed, editedBefore},
                   .color = kRed});
  const auto theme = test::englishLook().theme;
  const std::pair<const char*, QColor> cases[] = {{"Set point", kRed},
                                                  {"Name", kRed},
                                                  {"Mode", kRed},
                                                  {"Actual", theme.textTheme.bodyLarge.resolvedColor()},
                                                  {"Offset", theme.colorScheme.primary}};
  for (const auto& [name, color] : cases) {
    auto* value = shown.value(name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(value->style().resolvedColor(), color) << name;
  }
}

// The card's box has three states: checked when all rows are selected, no value when some are,
// unchecked when none is. A tap clears the rows only from the checked state; from the mixed or
// empty state it selects all of them.
TEST(SectionCard, InSelectionModeTheCardBoxSumsUpItsRowsAndSetsThemAll) {
  const std::vector<DisplayParameterUiModel> models = {modelOf(WidgetType::number, "A", 1.0),
                                                       modelOf(WidgetType::text, "B", std::string("x")),
                                                       modelOf(WidgetType::optionsList, "C", TranslatedString::simple("Auto"))};
  const struct {
    std::set<std::string> selected;
    std::optional<bool> box;
    bool reported;  // what a tap on the box reports for every row
  } cases[] = {
      {{"A", "B", "C"}, true, false},
      {{"A", "C"}, std::nullopt, true},
      {{}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.size());
    std::vector<std::pair<std::string, bool>> reports;
    // The callbacks only read the selection and record reports. The selected set never changes, so
    // after a tap the boxes still have to show the original choice.
    ParameterSelection selection{[&](const std::string& name) { return c.selected.count(name) > 0; },
                                 [&](const DisplayParameter& p, bool value) { reports.emplace_back(p.name, value); }};
    ShownCard shown({.title = TranslatedString::simple("Network"), .parameters = models, .selection = selection});
    ASSERT_TRUE(shown.card.checkbox());
    EXPECT_EQ(shown.card.checkbox()->value(), c.box);
    QTest::mouseClick(shown.card.checkbox(), Qt::LeftButton);
    // One report per row in row order, including rows that already have the reported state: with A
    // and C selected, all three are reported as true.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, bool>>{{"A", c.reported}, {"B", c.reported}, {"C", c.reported}}));

    // Each editable row has its own box showing its choice; a tap reports the opposite.
    const auto boxes = shown.card.findChildren<ui_library::HalvexCheckbox*>("rowCheckbox");
    ASSERT_EQ(boxes.size(), 3);
    for (auto* box : boxes) {
      // Drops the reports of the card's box, and then those of the row before, so that exactly one
      // remains for this tap.
      reports.clear();
      QTest::mouseClick(box, Qt::LeftButton);
      // Asserted, not just expected, because the next lines read the first report.
      ASSERT_EQ(reports.size(), 1u);
      // The report tells which row the box belongs to. The box is read after the tap, so this also
      // checks that its state follows the selection and not the click.
      EXPECT_EQ(box->value(), c.selected.count(reports.front().first) > 0);
      EXPECT_EQ(reports.front().second, !c.selected.count(reports.front().first));
    }
  }
  // Without a selection in the options neither the card nor its rows have a box.
  ShownCard unselectable({.parameters = models});
  EXPECT_FALSE(unselectable.card.checkbox());
  EXPECT_TRUE(unselectable.card.findChildren<ui_library::HalvexCheckbox*>().isEmpty());
}

// Without a rule, choosing Closed reports its position, "2". With a rule in setDeviceValues the
// option's name, "Closed", is reported instead. A value that matches no option is shown as the
// first one.
TEST(SectionCard, AnOptionRowMarksTheFirstOptionForAnUnknownValueAndReportsAPositionOrARuleName) {
  const struct {
    ParameterValue value;
    bool rule;
    QString shown;
    std::string reported;  // when the third option is chosen
  } cases[] = {
      {TranslatedString::simple("Open"), false, "Open", "2"},
      {TranslatedString::simple("Half open"), false, "Auto", "2"},  // no such option: the first
      {TranslatedString::simple("Open"), true, "Open", "Closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported + " " + c.shown.toStdString());
    auto model = modelOf(WidgetType::optionsList, "Mode", c.value);
    // The rule compares DISPLAY_VALUE with the name 'Closed', so a reported position would never
    // match it.
    if (c.rule) model.displayParameter.setDeviceValues = "Mode = DISPLAY_VALUE === 'Closed' ? 2 : 0;";
    std::vector<std::string> reports;
    ShownCard shown({.parameters = {model},
                     .onChange = [&](const DisplayParameter&, const ScriptValue& v) { reports.push_back(toString(v)); }});
    auto* list = shown.card.findChild<ui_library::OptionsList*>("optionsRow");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->valueText(), c.shown);
    // Hands the third item straight to the list, without opening it on screen; items are in the
    // order of the model's options.
    list->handleSelection(list->items()[2]);
    EXPECT_EQ(reports, std::vector<std::string>{c.reported});
  }
}

// A number beyond a limit keeps the row open with the limit in the user's language; a number
// within them is taken. A limit with decimals (70.7 °F) is named by the range as the hint writes it.
TEST(SectionCard, ANumberBeyondALimitIsNamedNotTakenAndOneWithinIsTaken) {
  // Limits 0 to 100 with two decimals; the starting value 45 lies within, so an error can only
  // come from the typed text.
  auto setPoint = modelOf(WidgetType::number, "SetPoint", 45.0);
  setPoint.displayUnit = TranslatedString::simple("%");
  setPoint.displayParameter.displayUnit = setPoint.displayUnit;
  setPoint.displayParameter.decimalDigits = 2;
  setPoint.displayParameter.minValue = 0;
  setPoint.displayParameter.maxValue = 100;
  // The typed text follows the decimal sign of its language: "100,5" in French is read as 100.5
  // and so exceeds 100. The limit itself is allowed, as the case with "100" shows.
  const struct {
    const char* language;
    const char* typed;
    QString error;  // empty: taken
  } cases[] = {
      {"en", "150", "Maximum value is 100."},
      {"en", "-5", "Minimum value is 0."},
      {"fr", "100,5", "La valeur maximale est 100."},
      {"zh", "150", QString::fromUtf8("最大值为 100。")},
      {"en", "100", ""},
      {"fr", "36,9", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.typed);
    // The texts and the rounder are both replaced for the language: one words the message, the
    // other settles how numbers are written and read.
    auto look = test::englishLook();
    look.texts = l10n::lookupAppLocalizations(l10n::Locale::parse(c.language));
    look.rounder = std::make_shared<units::LocalizedNumberRounder>([language = std::string(c.language)] { return language; });
    std::vector<std::string> reports;
    // Built by hand because ShownCard always uses the English look.
    SectionCard card(look, {.parameters = {setPoint},
                            .onChange = [&](const DisplayParameter&, const ScriptValue& v) { reports.push_back(toString(v)); }});
    card.resize(450, card.sizeHint().height());
    card.show();
    auto* field = card.findChild<ExpandableInputField*>();
    ASSERT_TRUE(field);
    // The row is opened first, then filled, then confirmed, as a user would do it; the limit check
    // shows its result after the confirmation.
    field->expand();
    field->field()->lineEdit()->setText(c.typed);
    field->confirm();
    QApplication::processEvents();
    if (c.error.isEmpty()) {
      // The report carries the text as typed, so the French "36,9" keeps its comma and is not
      // turned into a number here.
      EXPECT_EQ(reports, std::vector<std::string>{c.typed});
      EXPECT_FALSE(field->isExpanded());
    } else {
      // The message reads the first report only when the check fails, and then there is one, so an
      // empty list is never accessed.
      EXPECT_TRUE(reports.empty()) << "the limit was written instead: " << reports.front();
      EXPECT_TRUE(field->isExpanded());
      EXPECT_EQ(field->field()->shownErrorText(), c.error);
    }
  }
  // Keeps the value 45 and the maximum of 100 from the set point and changes unit, decimals and
  // minimum.
  auto temperature = setPoint;
  temperature.displayUnit = TranslatedString::simple("°C");
  temperature.displayParameter.displayUnit = temperature.displayUnit;
  temperature.displayParameter.decimalDigits = 1;
  // 21.5 °C is 21.5 × 1.8 + 32 = 70.7 °F, and the kept maximum of 100 °C is 212.0 °F. These are
  // the two numbers the error has to name.
  temperature.displayParameter.minValue = 21.5;
  std::vector<std::string> reports;
  SectionCard card(test::englishLook(),
                   {.parameters = {temperature},
                    .unitSettings = {{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}},
                    .onChange = [&](const DisplayParameter&, const ScriptValue& v) { reports.push_back(toString(v)); }});
  card.show();
  auto* field = card.findChild<ExpandableInputField*>();
  field->expand();
  // Read in the shown unit: 60 °F is about 15.6 °C and lies below the minimum. Taken as Celsius it
  // would pass, so this also checks the conversion.
  field->field()->lineEdit()->setText("60");
  field->confirm();
  EXPECT_TRUE(reports.empty());
  // The limits appear in Fahrenheit with one decimal each, as the parameter's decimalDigits asks.
  EXPECT_EQ(field->field()->shownErrorText(), QString::fromUtf8("70.7 \u2013 212.0"));
}

TEST(SectionCard, RowsAreDividedExceptAfterAWarning) {
  auto warning = modelOf(WidgetType::warning, "Careful", std::monostate{});
  ShownCard shown({.parameters = {modelOf(WidgetType::number, "A", 1.0), warning, modelOf(WidgetType::number, "B", 2.0),
                                  modelOf(WidgetType::text, "C", std::string("x"))}});
  // Rows in order with the dividers between them: A, line, warning, B, line, C.
  std::vector<QString> order;
  // Goes through all descendants in the order of the object tree, not by position on screen, so
  // the expected order relies on rows and dividers being added from top to bottom.
  for (auto* child : shown.card.findChildren<QWidget*>()) {
    // Keeps only widgets on the same level as the warning, which are the rows and dividers; frames
    // and texts inside the rows are passed over.
    if (child->parentWidget() != shown.card.findChild<QWidget*>("warningCard")->parentWidget()) continue;
    // Many Qt widgets are frames, labels included, so the horizontal line shape is what tells a
    // divider.
    if (qobject_cast<QFrame*>(child) && static_cast<QFrame*>(child)->frameShape() == QFrame::HLine) order.push_back("line");
    else if (child->objectName() == "warningCard") order.push_back("warning");
    else if (auto* field = qobject_cast<ExpandableInputField*>(child)) order.push_back(field->findChildren<ui_library::StyledText*>().front()->text());
  }
  // The warning has a line before it but none after it, while A and B are followed by one as usual
  // and the last row has none.
  EXPECT_EQ(order, (std::vector<QString>{"A", "line", "warning", "B", "line", "C"}));
}

// The profile's warning text is HTML; a link in it opens through the program's launcher.
TEST(SectionCard, ALinkInAWarningOpensThroughTheLauncher) {
  // Stands in for the launcher: it records the address and reports success without opening a
  // browser.
  struct Opened final : UrlLauncher {
    QCoro::Task<bool> launch(std::string url) override {
      urls.push_back(url);
      co_return true;
    }
    std::vector<std::string> urls;
  };
  // Shared with the factory below, so the recorded addresses can still be read after the service
  // locator is gone.
  auto opened = std::make_shared<Opened>();
  ioc::ServiceCollection services;
  services.addSingletonFactory<UrlLauncher>([opened] { return opened; });
  // Set before the card is built and taken away only after the inner block has destroyed it, so
  // the card has a launcher for its whole life.
  ioc::setServiceLocator(services.buildServiceLocator());
  auto warning = modelOf(WidgetType::warning, "", std::monostate{});
  warning.displayTitle = TranslatedString::simple("See <a href=\"https://example.com/manual\">the manual</a>.");
  {
    ShownCard shown({.parameters = {warning}});
    auto* text = shown.card.findChild<QLabel*>("warningText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    EXPECT_FALSE(text->openExternalLinks()) << "never past the launcher";
    // Emits the label's signal directly; a real click would have to hit the pixels of the link in
    // the laid-out text.
    emit text->linkActivated("https://example.com/manual");
    // Gives a launch that is started through the event loop the chance to run before the card
    // goes.
    QApplication::processEvents();
  }
  // Cleared so that later tests do not find this launcher.
  ioc::setServiceLocator(nullptr);
  EXPECT_EQ(opened->urls, std::vector<std::string>{"https://example.com/manual"});
}

TEST(SectionCard, OnlyTheFirstRowOffersTheAutofillSuggestionsAndAChosenOneIsTheEntry) {
  std::vector<std::pair<std::string, std::string>> entries;
  // Kept constant so that the second card can start from an unchanged copy. Both cards report into
  // the same entries.
  const SectionCard::Options base{
      .parameters = {modelOf(WidgetType::text, "Location", std::string()), modelOf(WidgetType::text, "Room", std::string())},
      .autofillOptions = {{"Boiler room"}, {"Roof"}, {"Cellar"}},
      .onChange = [&](const DisplayParameter& p, const ScriptValue& v) { entries.emplace_back(p.name, toString(v)); }};
  ShownCard shown(base);
  // The fields come in row order, so the first is Location and the second is Room.
  const auto fields = shown.card.findChildren<ExpandableInputField*>();
  ASSERT_EQ(fields.size(), 2);
  auto* first = fields[0];
  auto* autofill = qobject_cast<ui_library::AutofillInputField*>(first->field());
  ASSERT_TRUE(autofill);
  EXPECT_FALSE(qobject_cast<ui_library::AutofillInputField*>(fields[1]->field()));

  // A number row first: no row offers them.
  auto numberFirst = base;
  // Moves Location to the second place. It is still the first text row, yet it gets no
  // suggestions: the place in the card counts, not the place among the text rows.
  numberFirst.parameters.insert(numberFirst.parameters.begin(), modelOf(WidgetType::number, "Count", 1.0));
  ShownCard shifted(numberFirst);
  for (auto* field : shifted.card.findChildren<ExpandableInputField*>())
    EXPECT_FALSE(qobject_cast<ui_library::AutofillInputField*>(field->field()));

  // Qt gives keyboard focus only within the active window, and the suggestions below are brought
  // up by real key presses.
  QApplication::setActiveWindow(&shown.card);
  first->expand();
  QApplication::processEvents();
  // Skips only the typing part; the checks of which row has suggestions have already run.
  if (!autofill->lineEdit()->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
  // "roo" is found in "Boiler room" and in "Roof", so a match may lie inside the text and ignores
  // case. "Cellar" does not contain it, which leaves two rows.
  QTest::keyClicks(autofill->lineEdit(), "roo");
  ASSERT_TRUE(autofill->isPanelShown());
  ASSERT_EQ(autofill->rows().size(), 2u);
  EXPECT_EQ(autofill->rows()[1]->option().text, "Roof");
  // The choice alone makes the entry: nothing is confirmed afterwards, yet the value is reported
  // once and the row closes.
  QTest::mouseClick(autofill->rows()[1], Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"Location", "Roof"}}));
  EXPECT_FALSE(first->isExpanded());
}

// A button row is built as a read-only row and found as such. The callback gets the tapped row's
// own widget, which a caller can use as the place to open something from, and the model.
TEST(SectionCard, ButtonRowsReactToATapOnlyWithACallbackAndGetTheirRow) {
  auto button = modelOf(WidgetType::button, "LiveTrend", std::monostate{}, false);
  std::vector<std::pair<QWidget*, std::string>> taps;
  ShownCard quiet({.parameters = {button}});
  ASSERT_TRUE(quiet.readOnlyRow("LiveTrend"));
  QTest::mouseClick(quiet.readOnlyRow("LiveTrend"), Qt::LeftButton);  // nothing to reach, nothing breaks

  ShownCard shown({.parameters = {button, modelOf(WidgetType::text, "Name", std::string("Room"), false)},
                   .onButton = [&](QWidget* context, const DisplayParameterUiModel& m) {
                     taps.emplace_back(context, m.displayParameter.name);
                   }});
  auto* row = shown.readOnlyRow("LiveTrend");
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton);
  QTest::mouseClick(shown.readOnlyRow("Name"), Qt::LeftButton);  // only a button reacts
  // Processed before counting, so that a late report from the Name row would be counted as well.
  QApplication::processEvents();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].first, row);
  EXPECT_EQ(taps[0].second, "LiveTrend");
}

TEST(SectionCard, AValueFormatterReplacesTheReadOnlyValueWhereItGivesAText) {
  ShownCard shown({.parameters = {modelOf(WidgetType::text, "Name", std::string("Room"), false),
                                  modelOf(WidgetType::text, "Site", std::string("Hall"), false),
                                  modelOf(WidgetType::text, "Edited", std::string("Lab"))},
                   .valueFormatter = [](const DisplayParameterUiModel& m) -> std::optional<QString> {
                     // No text for this one row, so the fallback to the ordinary value is tested
                     // next to a formatted row.
                     if (m.displayParameter.name == "Site") return std::nullopt;
                     // Would give "formatted Edited" for the editable row if it were asked, so the
                     // plain "Lab" expected below shows that the formatter is not applied there.
                     return "formatted " + QString::fromStdString(m.displayParameter.name);
                   }});
  EXPECT_EQ(shown.value("Name")->text(), "formatted Name");
  EXPECT_EQ(shown.value("Site")->text(), "Hall") << "no text: the value as usual";
  EXPECT_EQ(shown.value("Edited")->text(), "Lab") << "editable rows are not formatted";
}

// The model carries no value: the text comes from the configuration, found through the parameter's
// property. Each accepted change is reported at once, without a confirmation.
TEST(SectionCard, ACommentRowShowsTheConfigurationsTextAndReportsEveryChange) {
  PropertyToValueMap values;
  // The key is built by the same helper as modelOf's property, so the row finds this value.
  values.set(stringPoint("Note"), StringPropertyValue{"Checked in May"});
  const DeviceConfiguration configuration(nullptr, nullptr, PhysicalChannel::servicePlug, values);
  std::vector<std::string> reported;
  ShownCard shown({.parameters = {modelOf(WidgetType::comment, "Note", std::monostate{})},
                   .onChange = [&](const DisplayParameter& p, const ScriptValue& v) {
                     // A failed assertion leaves only this callback; the missing report then shows
                     // in the checks of the test itself.
                     ASSERT_EQ(p.name, "Note");
                     reported.push_back(toString(v));
                   },
                   .configuration = configuration});
  auto* comment = shown.card.findChild<ui_library::CommentInputField*>("commentRow");
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->text(), "Checked in May");
  EXPECT_EQ(comment->textEdit()->placeholderText(), "Add text here...");
  comment->textEdit()->setPlainText("Checked in June");
  QApplication::processEvents();
  EXPECT_EQ(reported, std::vector<std::string>{"Checked in June"});
  // One character more than the limit: the field goes back to the last accepted text instead of
  // cutting the new one to 100.
  comment->textEdit()->setPlainText(QString(101, 'x'));
  QApplication::processEvents();
  EXPECT_EQ(comment->text(), "Checked in June") << "at most 100 characters";
  // Neither the refused text nor the return to the old one is reported.
  EXPECT_EQ(reported.size(), 1u);

  // Read-only, or without a configuration: the row is no input.
  ShownCard readOnly({.parameters = {modelOf(WidgetType::comment, "Note", std::monostate{}, false)}, .configuration = configuration});
  EXPECT_FALSE(readOnly.card.findChild<ui_library::CommentInputField*>());
  // An editable comment without a configuration still gets its input field, with nothing in it.
  ShownCard empty({.parameters = {modelOf(WidgetType::comment, "Note", std::monostate{})}});
  ASSERT_TRUE(empty.card.findChild<ui_library::CommentInputField*>());
  EXPECT_EQ(empty.card.findChild<ui_library::CommentInputField*>()->text(), "");
}

// The icon appears for option, number and text rows alike, as long as the description has
// something to show. A description with an empty title and no further texts counts as none.
TEST(SectionCard, AParameterWithADescriptionOffersItsInformationIcon) {
  auto described = [](WidgetType kind, std::optional<ParameterDescription> description) {
    // Both branches are wrapped in ParameterValue because the two sides of the conditional need a
    // common type.
    auto m = modelOf(kind, "Mode", kind == WidgetType::number ? ParameterValue(1.0) : ParameterValue(TranslatedString::simple("Open")));
    m.parameterDescription = std::move(description);
    return m;
  };
  const ParameterDescription full{TranslatedString::simple("About the mode"), TranslatedString::simple("<b>How</b> it moves"),
                                  std::nullopt};
  const ParameterDescription blank{TranslatedString::simple(""), std::nullopt, std::nullopt};
  const struct {
    WidgetType kind;
    std::optional<ParameterDescription> description;
    bool icon;
  } cases[] = {
      {WidgetType::optionsList, full, true},  {WidgetType::number, full, true}, {WidgetType::text, full, true},
      {WidgetType::optionsList, blank, false}, {WidgetType::number, std::nullopt, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i++);
    ShownCard shown({.parameters = {described(c.kind, c.description)}});
    EXPECT_EQ(shown.card.findChild<QWidget*>("parameterDescription") != nullptr, c.icon);
  }
  // The popup follows the same rule as the icon: nothing is made for a blank description.
  EXPECT_FALSE(parameterDescriptionPopup(test::englishLook(), described(WidgetType::number, blank)));
}

// The workflows' sections in these cards: values with their unit and decimals as the device view
// shows them, a section whose parameters are all hidden left out (no empty card), and edits
// reported as the workflows take them: an option as its position, a number as typed (read in
// the shown unit by the same value editing as the device view's).
TEST(SectionCardList, ShowsWorkflowSectionsAsTheDeviceViewAndReportsEditsAsWorkflowValues) {
  // 45 with two decimals and the unit % has to appear as "45.00 %".
  auto setPoint = modelOf(WidgetType::number, "SetPoint", 45.0);
  setPoint.displayUnit = TranslatedString::simple("%");
  setPoint.displayParameter.displayUnit = setPoint.displayUnit;
  setPoint.displayParameter.decimalDigits = 2;
  auto mode = modelOf(WidgetType::optionsList, "Mode", TranslatedString::simple("Auto"));
  // Gives each option its number. Closed has 2 and is also the third option, which is what the
  // choice below reports.
  mode.displayParameter.enumValues = {{{0, TranslatedString::simple("Auto")},
                                       {1, TranslatedString::simple("Open")},
                                       {2, TranslatedString::simple("Closed")}}};
  auto hidden = modelOf(WidgetType::number, "Torque", 1.0);
  hidden.isVisible = false;
  workflows::SectionListRequest request;
  // The only parameter of the second section is hidden, so of the two sections one card remains.
  request.sections = {{TranslatedString::simple("Settings"), {mode, setPoint}}, {TranslatedString::simple("Torque"), {hidden}}};
  std::vector<std::pair<std::string, ParameterValue>> reported;
  request.onValueChanged = [&](const DisplayParameter& p, const ParameterValue& v) { reported.emplace_back(p.name, v); };
  const auto look = test::englishLook();
  // The factory takes the rounder first and returns a function that builds the widget for a theme,
  // texts and a request. The caller owns the result, here through the unique_ptr.
  std::unique_ptr<QWidget> list(sectionCardListFactory(look.rounder)(look.theme, *look.texts, request));
  list->resize(450, list->sizeHint().height());
  list->show();
  QApplication::processEvents();

  ASSERT_EQ(list->findChildren<SectionCard*>().size(), 1);
  bool shown = false;
  // simplified() turns whatever whitespace stands between number and unit into one plain space, so
  // the check does not depend on its kind.
  for (auto* field : list->findChildren<ExpandableInputField*>())
    shown = shown || field->shownValue()->text().simplified() == "45.00 %";
  EXPECT_TRUE(shown) << "the set point is not shown as 45.00 %";

  auto* options = list->findChild<ui_library::OptionsList*>("optionsRow");
  ASSERT_TRUE(options);
  options->handleSelection(options->items()[2]);
  // The set point has the only expandable field: the option row is a different widget and the
  // hidden parameter has no row.
  auto* field = list->findChildren<ExpandableInputField*>().front();
  field->expand();
  field->field()->lineEdit()->setText("33.5");
  field->confirm();
  ASSERT_EQ(reported.size(), 2u);
  // The option arrives as the number 2.0, not as its name or as text.
  EXPECT_EQ(reported[0], (std::pair<std::string, ParameterValue>{"Mode", ParameterValue(2.0)}));
  // The number arrives as the typed text, so the receiver still has to read it.
  EXPECT_EQ(reported[1], (std::pair<std::string, ParameterValue>{"SetPoint", ParameterValue(std::string("33.5"))}));
}

}  // namespace
}  // namespace halvex::ui
