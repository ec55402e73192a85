/*
 * Adds the form fields, search bar, switch, slider tracks, checkbox and choice chip to the
 * gallery, each as an entry with its state names and a function that builds the widget for one of
 * them. A builder reads the state name, fills the options, creates the widget under the given host
 * and, for some states, sets a text or sends a click before returning it. The autofill field has a
 * further function that types into the finished widget. Names such as "hover" and "focused" have
 * no test of their own here, and the builders send no pointer movement or focus for them.
 */
#include <QAbstractButton>
#include <QPainter>
#include <QtTest/QTest>

#include "halvex_ui_library/form/autofill_input_field.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/form/number_input_field.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/search_bar/halvex_search_bar.h"
#include "halvex_ui_library/slider/track_shapes.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "halvex_ui_library/switch/halvex_choice_chip.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;

// The slider tracks of the theme, drawn as a slider would (no screen has one yet).
class TrackPreview : public QWidget {
public:
  // The theme is copied into the widget, so later repaints do not depend on the caller's reference
  // still being alive.
  TrackPreview(const Theme& theme, bool range, bool enabled, QWidget* parent)
      : QWidget(parent), theme_(theme), range_(range), enabled_(enabled) {
    setFixedSize(240, 24);
  }

protected:
  // Paints fixed positions, since the preview has no slider behind it: a range from 0.25 to 0.7,
  // or a single value at 0.4. Both calls pass the same slider theme, primary color and last
  // argument, so the previews differ only in shape, positions and enabled state.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const SliderTheme& slider = theme_.slider;
    if (range_)
      slider.rangeTrackShape.paint(painter, rect(), slider, theme_.colorScheme.primary, 0.25, 0.7, enabled_, 12);
    else
      slider.trackShape.paint(painter, rect(), slider, theme_.colorScheme.primary, 0.4, enabled_, 12);
  }

private:
  Theme theme_;
  bool range_, enabled_;
};
// Only the text field uses this full list; the other entries name their own states.
const QStringList fieldStates{"rest", "hover", "focused", "error", "long texts", "filled"};
const QString longText = QStringLiteral(
    "Supply air temperature set point of the second ventilation zone on the upper floor of the building");

// Being in an unnamed namespace, this does not clash with the helper of the same name in the
// device workflow catalogue.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

}  // namespace

void addFormEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"TextInputField", fieldStates, true, [](const Theme& theme, const QString& state, QWidget* host) {
                       TextInputFieldOptions o;
                       o.label = is(state, "long texts") ? longText : QStringLiteral("Device name");
                       o.isRequired = true;
                       o.hintText = QStringLiteral("Enter a name");
                       o.recommendation = is(state, "long texts") ? longText : QStringLiteral("At most 32 characters");
                       // The message is three sentences long, so this state also shows how the
                       // field lays out a long error.
                       if (is(state, "error"))
                         o.errorText = QStringLiteral("The name is already used by another device on this bus line. "
                                                      "Choose another name, or rename the other device first, then "
                                                      "try again. Names are compared without regard to case.");
                       // "long texts" gets a value too, so the long label and recommendation are
                       // seen around a filled field.
                       if (is(state, "filled") || is(state, "long texts")) o.initialValue = QStringLiteral("Zone 2 damper");
                       return static_cast<QWidget*>(new TextInputField(theme, o, host));
                     }});
  entries.push_back({"NumberInputField", {"rest", "hover", "focused", "error", "filled"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       NumberInputFieldOptions o;
                       o.allowedPattern = QStringLiteral("[0-9]");
                       // The range is only a text here. None of the options set in this builder
                       // limits the number itself.
                       o.recommendation = QStringLiteral("1-300");
                       if (is(state, "error")) o.errorText = QStringLiteral("Enter a number from 1 to 300");
                       auto* field = new NumberInputField(theme, o, host);
                       // Every state but "rest" holds 42. In "error" that value lies within 1 to
                       // 300, so the message comes from the option above and not from a check of
                       // the number.
                       if (!is(state, "rest")) field->setText(QStringLiteral("42"));
                       return static_cast<QWidget*>(field);
                     }});
  entries.push_back({"CommentInputField", {"rest", "hover", "focused", "filled", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       CommentInputFieldOptions o;
                       o.hintText = QStringLiteral("Comment");
                       if (is(state, "filled")) o.initialText = QStringLiteral("Checked after the filter change.");
                       if (is(state, "long texts")) o.initialText = longText;
                       return static_cast<QWidget*>(new CommentInputField(theme, o, host));
                     }});
  entries.push_back({"AutofillInputField", {"rest", "suggestions", "many suggestions"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       AutofillInputFieldOptions o;
                       // Ignoring case, "air" occurs in one of these seven options and "val" in
                       // six, all but "Damper". The typed texts below rely on that difference, so
                       // a change to the list should keep it.
                       o.options = {{"Valve"}, {"Damper"}, {"Air valve"}, {"Valve actuator"}, {"Valve body"},
                                    {"Ball valve"}, {"Globe valve"}};
                       (void)state;
                       // The field is built the same way for every state; the states come about in
                       // the next function.
                       return static_cast<QWidget*>(new AutofillInputField(theme, o, host));
                     },
                     [](QWidget* component, const QString& state) {
                       if (is(state, "rest")) return;
                       // The text is typed as key events, as a user would enter it, rather than
                       // set on the field. The cast holds only because the builder above always
                       // returns an AutofillInputField.
                       QTest::keyClicks(static_cast<AutofillInputField*>(component)->lineEdit(),
                                        is(state, "suggestions") ? QStringLiteral("air") : QStringLiteral("val"));
                     }});
  entries.push_back({"HalvexSearchBar", {"rest", "focused", "filled", "collapsed", "collapsible open"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       SearchBarOptions o;
                       o.hintText = QStringLiteral("Search");
                       // Both "collapsed" and "collapsible open" build a bar that can collapse.
                       // The second is then opened by a click on its button, which must be a
                       // QAbstractButton for the cast below.
                       o.alwaysExpanded = !is(state, "collapsed") && !is(state, "collapsible open");
                       auto* bar = new HalvexSearchBar(theme, o, host);
                       if (is(state, "filled")) bar->field()->setText(QStringLiteral("temperature"));
                       if (is(state, "collapsible open")) static_cast<QAbstractButton*>(bar->openButton())->click();
                       return static_cast<QWidget*>(bar);
                     }});
  entries.push_back({"HalvexSwitch", {"rest", "on", "disabled", "disabled on"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       // The callback stays empty for the disabled states, and that alone
                       // separates "disabled" from "rest".
                       std::function<void(bool)> change;
                       if (!state.startsWith(QLatin1String("disabled"))) change = [](bool) {};
                       // The ending "on" matches "on" and "disabled on". A new state whose name
                       // happens to end in those letters would be switched on as well.
                       return static_cast<QWidget*>(new HalvexSwitch(theme, state.endsWith(QLatin1String("on")), change, host));
                     }});
  entries.push_back({"HalvexTrackShape", {"rest", "disabled", "range", "range disabled"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       // The two tests are independent, so "range disabled" meets both: a range
                       // track that is not enabled.
                       return static_cast<QWidget*>(new TrackPreview(theme, state.startsWith(QLatin1String("range")),
                                                                     !state.endsWith(QLatin1String("disabled")), host));
                     }});
  entries.push_back({"CheckboxField", {"rest", "checked", "hover", "disabled", "long texts", "rich text"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       CheckboxFieldLabel label;
                       label.text = is(state, "long texts") ? longText : QStringLiteral("Send me the newsletter");
                       // The rich text is added beside the plain text, which stays set.
                       if (is(state, "rich text"))
                         label.richText = QStringLiteral("I accept the <a href=\"terms\">terms and conditions</a>");
                       std::function<void(bool)> change;
                       if (!is(state, "disabled")) change = [](bool) {};
                       auto* field = new CheckboxField(theme, is(state, "checked"), change, label, host);
                       // The name goes on the inner checkbox, so a search for it finds the box
                       // itself and not the whole field with its label.
                       field->checkbox()->setObjectName("galleryTarget");
                       return static_cast<QWidget*>(field);
                     }});
  entries.push_back({"HalvexChoiceChip", {"rest", "hover", "pressed", "selected", "selected pressed", "long texts"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       auto* chip = new HalvexChoiceChip(
                           theme, is(state, "long texts") ? QStringLiteral("Variable air volume controllers") : QStringLiteral("Actuators"),
                           state.startsWith(QLatin1String("selected")), [] {}, host);
                       // The press has no release after it, so the chip stays held down. The
                       // prefix test above has already made this state selected.
                       if (is(state, "selected pressed")) QTest::mousePress(chip, Qt::LeftButton);
                       return static_cast<QWidget*>(chip);
                     }});
}

}  // namespace halvex::gallery
