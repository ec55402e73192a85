/*
 * Drives the form fields with simulated keys, pointer moves and clicks, then checks what a user
 * would notice: the accepted text, colours, wrapping, the counter and the suggestion panel. Apart
 * from the plain filter test, a test fills an options struct, builds the field from it and a light
 * theme, acts on the field and reads its state back. The option callbacks write to local vectors
 * or counters by reference, so those locals are declared before the field and outlive it. Where
 * width or focus matters, the field is shown before it is used. Checks that need the keyboard
 * focus are skipped when the platform gives none.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/form/autofill_input_field.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/form/number_input_field.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

// Two kinds of pattern are covered. A one-character class filters key by key, so "1a2" drops the
// "a" and leaves "12". An anchored pattern judges the whole text that a key would produce.
TEST(NumberInputFieldTest, PatternFilterCases) {
  struct Case {
    QString pattern;
    QString before;
    QString typed;  // keys typed at the end of `before`
    QString expected;
  };
  // Accepts 1 to 300 without a leading zero; the alternatives cover 1-9, 10-99, 100-299 and 300.
  // "30" plus "1" would make 301, which none of them matches, so "30" stays.
  const QString channel = QStringLiteral("^(?:[1-9]|[1-9][0-9]|[1-2][0-9]{2}|300)$");
  const Case cases[] = {
      {"[0-9]", "", "1a2", "12"},
      {"[0-9.,-]", "", "-3,5", "-3,5"},
      {"[0-9.,]", "", "-3,5", "3,5"},
      {"[0-9-]", "", "-3,5", "-35"},
      {"[0-9]", "", "-3,5", "35"},
      // A keystroke after which an anchored pattern no longer matches keeps the text.
      {channel, "30", "1", "30"},
      {channel, "", "0", ""},
      {channel, "29", "9", "299"},
      {channel, "", "300", "300"},
  };
  const Theme theme = Theme::light();
  for (const Case& c : cases) {
    std::vector<QString> changes;
    NumberInputFieldOptions o;
    o.allowedPattern = c.pattern;
    o.onChanged = [&](const QString& t) { changes.push_back(t); };
    NumberInputField field(theme, o);
    // The callback is already connected here, so the check for an empty change list also requires
    // that setText does not report the starting text as a change.
    field.setText(c.before);
    // With the cursor at the end, "29" plus "9" becomes 299; at the front it would become 929,
    // which the channel pattern refuses.
    field.lineEdit()->setCursorPosition(static_cast<int>(c.before.size()));
    QTest::keyClicks(field.lineEdit(), c.typed);
    EXPECT_EQ(field.text(), c.expected) << c.pattern.toStdString() << " " << c.before.toStdString() << "+" << c.typed.toStdString();
    // Applies to the two refused keystrokes, "30" plus "1" and "" plus "0": keeping the text is
    // not enough, onChanged must stay silent too.
    if (c.expected == c.before) {
      EXPECT_TRUE(changes.empty()) << c.pattern.toStdString();
    }
  }
}

TEST(NumberInputFieldTest, PastedTextIsFilteredAndLengthLimited) {
  const Theme theme = Theme::light();
  NumberInputFieldOptions o;
  o.allowedPattern = QStringLiteral("[0-9]");
  o.maxLength = 4;
  NumberInputField field(theme, o);
  // The text goes in as one piece, as a paste does, so the filter must remove "-" and "," from a
  // single edit and keep "35".
  field.lineEdit()->insert(QStringLiteral("-3,5"));
  emit field.lineEdit()->textEdited(field.lineEdit()->text());
  EXPECT_EQ(field.text(), QStringLiteral("35"));
  // The limit counts the text already there: "35" leaves room for two more characters, so "6" and
  // "7" are taken while "8" and "9" are refused.
  QTest::keyClicks(field.lineEdit(), QStringLiteral("6789"));
  EXPECT_EQ(field.text(), QStringLiteral("3567"));
  // An empty label line above the field and no hint.
  EXPECT_EQ(field.options().label, std::optional<QString>(QString()));
  EXPECT_TRUE(field.lineEdit()->placeholderText().isEmpty());
}

TEST(TextInputFieldTest, LabelRequiredMarkAndLabelLines) {
  const Theme theme = Theme::light();
  TextInputFieldOptions required;
  required.label = QStringLiteral("Name");
  required.isRequired = true;
  TextInputField withLabel(theme, required);
  EXPECT_EQ(withLabel.labelText(), QStringLiteral("Name (*)"));
  TextInputFieldOptions empty;
  // An empty label is not the same as a label left unset: the empty one still takes up a line and
  // pushes the input area down, the unset one lets it start at 0.
  empty.label = QString();
  TextInputField emptyLabel(theme, empty);
  TextInputField noLabel(theme, {});
  // Both fields get the same width, so the label setting is the only difference between the two
  // rectangles compared below.
  showAt(&emptyLabel, 300);
  showAt(&noLabel, 300);
  EXPECT_GT(emptyLabel.fieldRect().top(), 0);  // an empty line above the field
  EXPECT_EQ(noLabel.fieldRect().top(), 0);
}

TEST(TextInputFieldTest, FocusHoverAndErrorColours) {
  const Theme theme = Theme::light();
  int focusLost = 0;
  TextInputFieldOptions o;
  o.label = QStringLiteral("Name");
  o.hintText = QStringLiteral("Your name");
  o.onFocusLost = [&] { ++focusLost; };
  TextInputField field(theme, o);
  QWidget other;
  // A line edit in a second window gives the focus somewhere to go, which is what triggers
  // onFocusLost on the field.
  auto* sink = new QLineEdit(&other);
  showAt(&field, 300);
  EXPECT_EQ(argb(field.underlineColor()), 0xFF787878u);
  EXPECT_EQ(argb(field.hintColor()), 0xFF787878u);
  hover(&field);
  EXPECT_EQ(argb(field.underlineColor()), 0xFFFF6600u);
  EXPECT_EQ(argb(field.hintColor()), 0xFF000000u);
  unhover(&field);
  EXPECT_EQ(argb(field.underlineColor()), 0xFF787878u);

  QApplication::setActiveWindow(&field);
  field.lineEdit()->setFocus();
  QApplication::processEvents();
  // Only the label's focus colour and the focus-lost count depend on real keyboard focus, so they
  // are guarded here and the error checks below run either way.
  if (field.lineEdit()->hasFocus()) {
    EXPECT_EQ(argb(field.labelColor()), 0xFFFF6600u);
    showAt(&other, 100);
    QApplication::setActiveWindow(&other);
    sink->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(argb(field.labelColor()), 0xFF000000u);
    EXPECT_EQ(focusLost, 1);
  }

  field.setErrorText(QStringLiteral("Required"));
  EXPECT_EQ(argb(field.labelColor()), 0xFFA40606u);
  EXPECT_EQ(argb(field.underlineColor()), 0xFFA40606u);
  // An error outranks hovering: the underline stays red, and the hint must keep whatever colour it
  // had before the pointer came in.
  const QColor hintBefore = field.hintColor();
  hover(&field);
  EXPECT_EQ(argb(field.underlineColor()), 0xFFA40606u);
  EXPECT_EQ(field.hintColor(), hintBefore);
  field.setErrorText(std::nullopt);
  EXPECT_EQ(argb(field.labelColor()), 0xFF000000u);
}

TEST(TextInputFieldTest, LimitsAndLongErrors) {
  const Theme theme = Theme::light();
  std::vector<QString> changes, submitted;
  TextInputFieldOptions o;
  o.maxLength = 3;
  o.onChanged = [&](const QString& t) { changes.push_back(t); };
  o.onFieldSubmitted = [&](const QString& t) { submitted.push_back(t); };
  // 1000 characters cannot fit three lines at a width of 200, so the text has to be shortened.
  o.errorText = QString(QStringLiteral("word ")).repeated(200);
  TextInputField field(theme, o);
  showAt(&field, 200);
  // Four keys give three onChanged calls: the "d" is over the limit and must not be reported as a
  // change.
  QTest::keyClicks(field.lineEdit(), QStringLiteral("abcd"));
  QTest::keyClick(field.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(field.text(), QStringLiteral("abc"));
  EXPECT_EQ(changes, (std::vector<QString>{"a", "ab", "abc"}));
  EXPECT_EQ(submitted, (std::vector<QString>{"abc"}));
  EXPECT_EQ(field.shownErrorText().count(QLatin1Char('\n')), 2);  // three lines, the last cut
  EXPECT_TRUE(field.shownErrorText().endsWith(QChar(0x2026)));
  // Each line fits the indented space it is drawn in, so none wraps a second time there.
  const QFontMetricsF metrics(theme.inputDecoration.errorStyle.font());
  // The measurement uses the error style's own font, and 12 of the 200 pixels are the indent, so a
  // line may be at most 188 wide.
  for (const QString& line : field.shownErrorText().split(QLatin1Char('\n')))
    EXPECT_LE(metrics.horizontalAdvance(line), 200 - 12) << line.toStdString();
}

// The advice under a field (the password rule) wraps to the field's width instead of being cut:
// the field grows by as many lines as the advice takes, and a wider field needs fewer.
TEST(TextInputFieldTest, LongAdviceWrapsToTheFieldsWidth) {
  const Theme theme = Theme::light();
  TextInputFieldOptions o;
  o.label = QStringLiteral("Password");
  // Built before the recommendation is set, so it serves as the baseline: the same label and
  // width, but no advice text.
  TextInputField plain(theme, o);
  o.recommendation = QStringLiteral(
      "Password must be 8-20 characters long and contain at least 3 of the following 4 types: lowercase letter, "
      "uppercase letter, number, or special character (!@#$%^&*)");
  TextInputField advised(theme, o);
  showAt(&plain, 320);
  showAt(&advised, 320);
  const QFontMetricsF metrics(theme.extension<InputFieldTheme>().recommendationStyle.font());
  const double oneLine = metrics.height();
  // The height difference between the two fields covers only the lines beyond the first, so one
  // line is added back below. Three lines of advice differ by two lines, and two plus one gives
  // three.
  const int narrowHeight = advised.sizeHint().height();
  // The plain field lays out one (empty) line of advice.
  const double advice = narrowHeight - plain.sizeHint().height() + oneLine;
  // Measures the wrapped advice independently of the field. The huge height leaves the width of
  // 320 as the only limit; the small allowances below absorb rounding, since a size hint is in
  // whole pixels.
  const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, 320, 1e6), Qt::TextWordWrap, o.recommendation);
  EXPECT_GE(wrapped.height(), 3 * oneLine - 1) << "the advice is long enough to wrap at 320";
  EXPECT_GE(advice, wrapped.height() - 2) << "the advice is cut";
  showAt(&advised, 1200);
  EXPECT_LT(advised.sizeHint().height(), narrowHeight);
}

TEST(CommentInputFieldTest, CounterLimitAndKeptText) {
  const Theme theme = Theme::light();
  std::vector<QString> changes;
  CommentInputFieldOptions o;
  o.hintText = QStringLiteral("Comment");
  o.onChanged = [&](const QString& t) { changes.push_back(t); };
  CommentInputField field(theme, o);
  showAt(&field, 300);
  QTest::keyClicks(field.textEdit(), QStringLiteral("abc"));
  EXPECT_EQ(field.counterText(), QStringLiteral("3/100"));
  EXPECT_EQ(changes.back(), QStringLiteral("abc"));
  // Together with "abc" this reaches exactly 100. The next key is a "y", which occurs nowhere else
  // in the text, so its absence proves that it was refused rather than swapped for another
  // character.
  QTest::keyClicks(field.textEdit(), QString(97, QLatin1Char('x')));
  EXPECT_EQ(field.counterText(), QStringLiteral("100/100"));
  QTest::keyClicks(field.textEdit(), QStringLiteral("y"));
  EXPECT_EQ(field.text().size(), 100);
  EXPECT_FALSE(field.text().contains(QLatin1Char('y')));
  // Frees one of the 100 places so that the line break has room.
  QTest::keyClick(field.textEdit(), Qt::Key_Backspace);
  QTest::keyClick(field.textEdit(), Qt::Key_Return);  // Enter starts a new line
  EXPECT_TRUE(field.text().endsWith(QLatin1Char('\n')));
}

// Matching ignores case and finds the text anywhere in an option, so "amp" finds "Damper". Results
// keep the order of the options, and an empty query yields nothing rather than the whole list.
TEST(AutofillInputFieldTest, FilterCases) {
  const std::vector<AutofillOption> options{{"Valve"}, {"Damper"}, {"Air valve"}};
  EXPECT_EQ(filterAutofillOptions(options, QStringLiteral("VAL")),
            (std::vector<AutofillOption>{{"Valve"}, {"Air valve"}}));
  EXPECT_TRUE(filterAutofillOptions(options, QString()).empty());
  EXPECT_TRUE(filterAutofillOptions(options, QStringLiteral("pump")).empty());
  EXPECT_EQ(filterAutofillOptions(options, QStringLiteral("amp")), (std::vector<AutofillOption>{{"Damper"}}));
}

TEST(AutofillInputFieldTest, PanelHeightSelectionAndSubmit) {
  const Theme theme = Theme::light();
  std::vector<QString> selected, submitted;
  AutofillInputFieldOptions o;
  for (const char* text : {"Valve 1", "Valve 2", "Valve 3", "Valve 4", "Valve 5", "Valve 6", "Valve 7", "Damper"})
    o.options.push_back({QString::fromLatin1(text)});
  o.onSelected = [&](const AutofillOption& chosen) { selected.push_back(chosen.text); };
  o.onFieldSubmitted = [&](const QString& t) { submitted.push_back(t); };
  AutofillInputField field(theme, o);
  showAt(&field, 300);
  QApplication::setActiveWindow(&field);
  field.lineEdit()->setFocus();
  QApplication::processEvents();
  // The rest of the test types into the focused field and expects the panel to follow, so without
  // focus it is skipped as a whole.
  if (!field.lineEdit()->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
  EXPECT_FALSE(field.isPanelShown());
  QTest::keyClicks(field.lineEdit(), QStringLiteral("val"));
  ASSERT_TRUE(field.isPanelShown());
  // Seven of the eight options contain "val". Each gets a row, although the panel is only four
  // rows of 40 high, plus 1.
  EXPECT_EQ(field.rows().size(), 7u);
  EXPECT_EQ(field.panel()->height(), 160 + 1);  // four rows, the rest scroll
  // Without clearing, the next keys would be added to "val" and match no option.
  field.setText(QString());
  QTest::keyClicks(field.lineEdit(), QStringLiteral("damp"));
  EXPECT_EQ(field.panel()->height(), 40 + 1);
  AutofillListItem* row = field.rows().front();
  hover(row);
  EXPECT_TRUE(row->isHovered());
  QTest::mouseClick(row, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(field.text(), QStringLiteral("Damper"));
  EXPECT_EQ(selected, (std::vector<QString>{"Damper"}));
  EXPECT_FALSE(field.isPanelShown());
  // The keys are added to the chosen text, giving "Damperzz". No option contains that, so the
  // panel stays closed and Return submits the free text.
  QTest::keyClicks(field.lineEdit(), QStringLiteral("zz"));
  EXPECT_FALSE(field.isPanelShown());
  QTest::keyClick(field.lineEdit(), Qt::Key_Return);
  // The single entry also shows that choosing "Damper" with the mouse called onSelected only and
  // did not count as a submission.
  EXPECT_EQ(submitted, (std::vector<QString>{"Damperzz"}));
}

// In a form that takes the keyboard on a click (a scrolling dialog body), pressing a suggestion
// must not take the focus from the field: that would hide the list before the release chooses.
TEST(AutofillInputFieldTest, ASuggestionIsChosenInAFormThatTakesTheFocusOnAClick) {
  const Theme theme = Theme::light();
  std::vector<QString> selected;
  AutofillInputFieldOptions o;
  o.options = {{"Plant room 2"}, {"Roof"}};
  o.onSelected = [&](const AutofillOption& chosen) { selected.push_back(chosen.text); };
  QScrollArea form;
  // StrongFocus accepts focus by click as well as by Tab, which makes the scroll area a competitor
  // for the field's focus.
  form.setFocusPolicy(Qt::StrongFocus);
  form.setWidgetResizable(true);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  // The layout makes the field a child of body, and setWidget hands body to the scroll area, so
  // everything is deleted with form.
  auto* field = new AutofillInputField(theme, o);
  column->addWidget(field);
  column->addStretch();
  form.setWidget(body);
  form.resize(300, 400);
  form.show();
  QApplication::setActiveWindow(&form);
  field->lineEdit()->setFocus();
  QApplication::processEvents();
  if (!field->lineEdit()->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
  QTest::keyClicks(field->lineEdit(), QStringLiteral("plant"));
  ASSERT_TRUE(field->isPanelShown());
  // A fatal check, because front() on an empty list would be undefined.
  ASSERT_EQ(field->rows().size(), 1u);
  // Sends a press and then a release, so a panel hidden by the press would never receive the
  // release that makes the choice.
  QTest::mouseClick(field->rows().front(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(selected, (std::vector<QString>{"Plant room 2"}));
  EXPECT_EQ(field->text(), QStringLiteral("Plant room 2"));
  EXPECT_TRUE(field->lineEdit()->hasFocus()) << "the field keeps the keyboard";
}

}  // namespace
}  // namespace halvex::ui_library
