/*
 * Builds the rows, cards and window in which a device's parameters are read, edited, searched and
 * written. SectionCard picks a row for each visible parameter, and ExpandableInputField is the row
 * that opens into an input and reports only a checked entry. In the window an edit goes through
 * onChange to the cubit; the cubit's next state comes back to rebuild, which throws the cards away
 * and makes new ones, so rows must not be relied on to keep anything across a state. The window
 * also swaps its list for the write flow while a write runs. sectionCardListFactory makes the same
 * cards for other screens, with a plain callback in place of the cubit.
 */
#include "ui/device_view/parameter_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "application/use_cases/value_editing/apply_max_length_use_case.h"
#include "application/use_cases/value_editing/entered_number_range.h"
#include "application/use_cases/value_editing/number_input_sanitizer.h"
#include "domain/profiles/device_profile/ip_address_property.h"
#include "domain/units/unit_converter.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_icon_button.h"
#include "halvex_ui_library/buttons/secondary_destructive_button.h"
#include "halvex_ui_library/buttons/text_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/autofill_input_field.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/form/number_input_field.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/scroll_position_keeper.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/search_bar/halvex_search_bar.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "shared/assets/delivered_assets.h"
#include "shared/async/tasks.h"
#include "shared/base/url_launcher.h"
#include "shared/ioc/service_provider.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"
#include "ui/device_view/display_parameter_with_preferred_unit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

constexpr Glyph kCheckGlyph = 0xE9D3, kWriteGlyph = 0xE94C;
const QString kEmDash = QString::fromUtf8("\u2014");

// The one source of a row's value text, used by read-only rows, by the closed input row and for
// the comparison with a default value.
QString displayText(const DeviceViewLook& look, const DisplayParameterUiModel& model, const units::UnitSettings& settings) {
  const TextOf text = [&look](const TranslatedString& t) { return look.text(t); };
  return qtext(DisplayParameterWithPreferredUnit::shownValueWithUnit(text, model, settings, *look.rounder));
}

// Matched by name, the first match winning. Null means that there is nothing to compare with, and
// the row then counts as unchanged. The pointer leads into the given list.
const DisplayParameterUiModel* initialOf(const std::vector<DisplayParameterUiModel>& initial, const DisplayParameterUiModel& m) {
  for (const auto& i : initial)
    if (i.displayParameter.name == m.displayParameter.name) return &i;
  return nullptr;
}

// The text goes into a QLabel, which detects markup by itself, so tags and links in the profile's
// text take effect.
QWidget* warningCard(const DeviceViewLook& look, const QString& html) {
  auto* inner = new QWidget;
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* row = new QHBoxLayout;
  const QColor amber(0xE0, 0xA7, 0x15);
  row->addWidget(new HalvexIcon(HalvexIcons::attention, 24, amber));
  row->addWidget(new StyledText(qtext(look.texts->warning()), look.theme.textTheme.titleSmall.withColor(amber)), 1);
  layout->addLayout(row);
  auto* text = new QLabel(html);
  text->setWordWrap(true);
  text->setFont(look.theme.textTheme.bodyLarge.font());
  // A link in the profile's text opens through the program's launcher, which logs what it could not open.
  text->setOpenExternalLinks(false);
  text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  text->setObjectName("warningText");
  QObject::connect(text, &QLabel::linkActivated, text, [](const QString& link) {
    // Without a registered launcher a click on the link does nothing.
    if (!ioc::hasServiceLocator() || !ioc::serviceLocator()->isRegistered<UrlLauncher>()) return;
    fireAndForget(ioc::serviceLocator()->get<UrlLauncher>()->launch(link.toStdString()));
  });
  layout->addWidget(text);
  auto* card = new HalvexCard(look.theme, inner, HalvexCardType::warning);
  card->setObjectName("warningCard");
  return card;
}

// The callback and the parameter are copied into the box, since it outlives the selection passed
// in here. A missing isSelected leaves the box unchecked.
HalvexCheckbox* selectionBox(const Theme& theme, const ParameterSelection& selection, const DisplayParameter& parameter) {
  auto* box = new HalvexCheckbox(theme, selection.isSelected && selection.isSelected(parameter.name),
                                 [onChanged = selection.onSelectionChanged, parameter](bool value) {
                                   if (onChanged) onChanged(parameter, value);
                                 });
  box->setObjectName("rowCheckbox");
  return box;
}

// Options are compared by their English text, because the shown text changes with the language.
// The choice is reported in one of two forms, by position or by name, depending on the parameter.
QWidget* optionsRow(const DeviceViewLook& look, const DisplayParameterUiModel& model, bool changed,
                    const SectionCard::Options& card, std::optional<QColor> color) {
  std::vector<OptionsListItem> items;
  std::optional<OptionsListItem> selected;
  const auto* value = std::get_if<TranslatedString>(&model.value);
  for (size_t i = 0; i < model.options.size(); ++i) {
    OptionsListItem item{qtext(look.text(model.options[i])), false, static_cast<int>(i)};
    // Only the first of several options with the same English text is marked.
    if (value && !selected && model.options[i].en == value->en) selected = item;
    items.push_back(item);
  }
  // A value that matches no option marks the first one, so the list still has a selection. Without
  // a translated value nothing is marked.
  if (value && !selected && !items.empty()) selected = items.front();
  // The index was set from the loop above, so it is also the position in items.
  if (selected) items[static_cast<size_t>(selected->index)].isSelected = true;
  const QString translated = value ? qtext(look.text(*value)) : QString();
  // A value of another type than a translated string leaves the text empty too, and so also gets
  // the dash.
  const bool dash = card.showDashForEmptyValue && translated.isEmpty();
  const auto parameter = model.displayParameter;
  const auto options = model.options;
  OptionsListOptions listOptions;
  // The list shows its selected option's text; where the dash stands it marks none.
  if (!dash) listOptions.selectedOption = selected;
  listOptions.isValueUpdated = changed;
  // The dash is light grey unless the row was given a colour of its own.
  listOptions.optionColor = dash ? color.value_or(palette::lightGrey) : color;
  if (card.selection) listOptions.menuLeading = selectionBox(look.theme, *card.selection, parameter);
  listOptions.tooltip = parameterDescriptionPopup(look, model);
  const auto onChange = card.onChange;
  auto* list = new OptionsList(
      look.theme, items, qtext(look.text(model.displayTitle)), dash ? kEmDash : translated,
      [parameter, options, onChange](const OptionsListItem& chosen) {
        if (!onChange) return;
        const bool rule = parameter.setDeviceValues && !parameter.setDeviceValues->empty();
        // Without such a rule the position is reported: choosing the third option sends the whole
        // number 2. With one, the option's name is sent, and an option without a name reports
        // nothing.
        if (!rule) return onChange(parameter, ScriptValue(int64_t{chosen.index}));
        const auto& name = options[static_cast<size_t>(chosen.index)].name;
        if (name) onChange(parameter, ScriptValue(*name));
      },
      listOptions);
  list->setObjectName("optionsRow");
  return list;
}

// Also used for editable cards, for the rows that cannot be edited there. A button row gets an
// arrow instead of a value.
QWidget* readOnlyRow(const DeviceViewLook& look, const DisplayParameterUiModel& model, bool changed,
                     const SectionCard::Options& card) {
  ListItemOptions options;
  options.title = qtext(look.text(model.displayTitle));
  if (model.kind == WidgetType::button) {
    options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 36, look.theme.colorScheme.secondary);
  } else {
    // The card's formatter may decline a row by returning nothing; the usual value with its unit
    // is shown then.
    std::optional<QString> formatted = card.valueFormatter ? card.valueFormatter(model) : std::nullopt;
    options.trailingText = formatted ? *formatted : displayText(look, model, card.unitSettings);
    // One word (a serial number, an address) cannot wrap: where it does not fit beside its title
    // it goes whole below it rather than cut short.
    options.trailingTextWhole = !options.trailingText->trimmed().contains(' ');
    options.trailingTextStyle =
        changed ? look.theme.textTheme.bodyLarge.withColor(look.theme.colorScheme.primary) : look.theme.textTheme.bodyLarge;
    if (card.showInputHint && model.inputHint) {
      options.trailingHint = qtext(look.text(*model.inputHint));
      options.trailingHintStyle = look.theme.textTheme.labelSmall.withColor(palette::grey);
    }
  }
  if (const auto glyph = HalvexIcons::iconDataFromValue(model.displayParameter.icon))
    options.leading = new HalvexIcon(*glyph, 36, look.theme.colorScheme.secondary);
  // Only a button row reacts, and only with a callback; the row is the context it opens over.
  auto self = std::make_shared<QPointer<QWidget>>();
  // The callback is made before the row exists, so it finds the row through a shared holder that
  // is filled after the row's construction. The QPointer in it turns null when the row is deleted,
  // and a late tap then does nothing.
  if (model.kind == WidgetType::button && card.onButton)
    options.onTap = [onButton = card.onButton, model, self] {
      if (*self) onButton(*self, model);
    };
  auto* row = new ListItem(look.theme, options);
  *self = row;
  row->setObjectName("readOnlyRow");
  return row;
}

// The text the configuration holds for a comment row's data point (named like the parameter).
QString commentTextOf(const std::optional<DeviceConfiguration>& configuration, const std::string& name) {
  // Empty also when the configuration has no such property or its value is not a string.
  if (!configuration) return {};
  const auto value = configuration->getValueByPropertyName(name);
  const auto* text = value ? std::get_if<StringPropertyValue>(&*value) : nullptr;
  return text ? qtext(text->value) : QString();
}

// Unlike the other text inputs this one has no confirm step: each change the field signals is
// reported at once.
QWidget* commentRow(const DeviceViewLook& look, const DisplayParameterUiModel& model, const SectionCard::Options& card) {
  CommentInputFieldOptions options;
  options.initialText = commentTextOf(card.configuration, model.displayParameter.name);
  options.hintText = qtext(look.texts->textHere());
  options.maxLength = 100;
  options.onChanged = [onChange = card.onChange, parameter = model.displayParameter](const QString& text) {
    if (onChange) onChange(parameter, ScriptValue(text.toStdString()));
  };
  auto* field = new CommentInputField(look.theme, options);
  field->setObjectName("commentRow");
  auto* row = new QWidget;
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(field);
  return row;
}

}  // namespace

// Null when there is neither title, text nor image, so the caller's row gets no icon. The content
// is made by a function that copies what it needs, because it can run long after the look and the
// model passed in here are gone.
QWidget* parameterDescriptionPopup(const DeviceViewLook& look, const DisplayParameterUiModel& model) {
  const auto& description = model.parameterDescription;
  if (!description) return nullptr;
  const QString title = qtext(look.text(description->title));
  const QString text = description->text ? qtext(look.text(*description->text)) : QString();
  const auto image = description->imagePath;
  if (title.isEmpty() && text.isEmpty() && !image) return nullptr;
  const Theme theme = look.theme;
  auto* icon = new IconPopup(theme, Glyph{0xE974}, HalvexDialogType::info, title, [theme, text, image] {
    std::vector<QWidget*> parts;
    if (!text.isEmpty()) {
      auto* label = new QLabel(text);
      label->setTextFormat(Qt::RichText);
      label->setWordWrap(true);
      label->setFont(theme.textTheme.bodyLarge.font());
      parts.push_back(label);
    }
    if (image) {
      // An image that cannot be loaded is left out, and the text is still shown.
      QPixmap picture(QString::fromStdString(files::deliveredAssetFile(*image).string()));
      if (!picture.isNull()) {
        // The gap separates text from image; an image alone starts at the top.
        if (!parts.empty()) {
          auto* gap = new QWidget;
          gap->setFixedHeight(32);
          parts.push_back(gap);
        }
        // The width is limited but never enlarged: a picture 800 wide is scaled to 400 with its
        // height in proportion, one 250 wide stays 250.
        auto* label = new QLabel;
        label->setObjectName("descriptionImage");
        // Fitted to the popup's column, which is no wider than a dialog.
        label->setPixmap(picture.scaledToWidth(std::min(picture.width(), 400), Qt::SmoothTransformation));
        parts.push_back(label);
      }
    }
    return parts;
  });
  icon->setObjectName("parameterDescription");
  return icon;
}

// The characters a number input accepts, as a pattern for one character. A whole-number parameter
// without negative input gives [0-9] in its profile unit but [0-9.,] when shown in another unit.
QString allowedNumberPattern(const DisplayParameter& parameter, const units::UnitSettings& settings) {
  const auto target = units::UnitConverter(settings).getTargetUnit(parameter);
  // A conversion can turn a whole number into a fraction, so decimals are then allowed whatever
  // the profile says.
  const bool converted = target && target != units::profileUnitOf(parameter);
  const bool decimals = converted || parameter.decimalDigits.value_or(0) > 0;
  const bool minus = parameter.enableNegativeInput.value_or(false);
  if (decimals) return minus ? "[0-9.,-]" : "[0-9.,]";
  return minus ? "[0-9-]" : "[0-9]";
}

// ---- Expandable input ----

std::optional<QColor> editableRowColor(const DisplayParameterUiModel& model, const QString& shownText,
                                       std::optional<QColor> color, bool greyOutDefaultValues) {
  // A colour given by the caller goes before the grey for default values.
  if (color) return color;
  const auto& outputs = model.displayParameter.outputDeviceProperties;
  // With several outputs there is no single default to compare the row with, so it is not greyed
  // out.
  if (!greyOutDefaultValues || outputs.size() != 1 || !outputs.front().defaultValue) return std::nullopt;
  // Only a text default can equal the shown text.
  const auto* text = std::get_if<StringPropertyValue>(&*outputs.front().defaultValue);
  if (text && qtext(text->value) == shownText) return palette::lightGrey;
  return std::nullopt;
}

ExpandableInputField::ExpandableInputField(const DeviceViewLook& look, const DisplayParameterUiModel& model, Options options,
                                           QWidget* parent)
    : QWidget(parent), model_(model), options_(std::move(options)), look_(look) {
  // The row has two parts stacked in one layout: the closed line, which stays visible, and the
  // input below it, which starts hidden. Both are built here, and expand and report only show or
  // hide the second.
  setObjectName("expandableInputField");
  const bool isNumber = options_.isNumber;
  const auto& settings = options_.unitSettings;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  valueText_ = displayText(look, model, settings);
  const bool dash = options_.showDashWhenEmpty && valueText_.isEmpty();
  if (options_.onCheckboxChange) {
    // The callback and the model are copied, so the box does not depend on the constructor's
    // arguments.
    checkbox_ = new HalvexCheckbox(look.theme, options_.checked, [onChange = options_.onCheckboxChange, model](bool value) {
      onChange(model.displayParameter, value);
    });
    checkbox_->setObjectName("rowCheckbox");
  }
  // The checkbox has to exist by now, as the list item takes it as its leading widget.
  collapsed_ = new ListItem(look.theme, [&] {
    ListItemOptions o;
    o.leading = checkbox_;
    o.title = qtext(look.text(model.displayTitle));
    o.afterTitle = parameterDescriptionPopup(look, model);
    o.trailingText = dash ? kEmDash : valueText_;
    const auto& body = look.theme.textTheme.bodyLarge;
    // The first case that applies wins: the dash, then the mark for a changed value, then the
    // row's own colour.
    o.trailingTextStyle = dash                  ? body.withColor(palette::lightGrey)
                          : options_.highlighted ? body.withColor(look.theme.colorScheme.primary)
                          : options_.textColor   ? body.withColor(*options_.textColor)
                                                 : body;
    o.onTap = [this] { expand(); };
    return o;
  }());
  layout->addWidget(collapsed_);
  body_ = new QWidget;
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(16, 0, 16, 8);
  const QString hint = qtext(look.text(model.inputHint));
  if (isNumber) {
    NumberInputFieldOptions numberOptions;
    numberOptions.allowedPattern = allowedNumberPattern(model.displayParameter, settings);
    // Read back from the pattern, so that the field's decimal setting and its accepted characters
    // cannot drift apart.
    numberOptions.decimal = numberOptions.allowedPattern.contains('.');
    numberOptions.isSigned = numberOptions.allowedPattern.contains('-');
    numberOptions.recommendation = hint;
    numberOptions.onFieldSubmitted = [this](const QString&) { confirm(); };
    numberOptions.onChanged = [this](const QString& text) {
      const auto clean = QString::fromStdString(NumberInputSanitizer::sanitize(text.toStdString()));
      // Text that is already clean is left alone, so ordinary typing does not rewrite the field.
      if (clean != text) field_->setText(clean);
    };
    field_ = new NumberInputField(look.theme, numberOptions);
    // The input starts with the converted number without its unit, since the unit's letters would
    // not be a valid entry. What the user types is therefore meant in the shown unit.
    field_->setText(qtext(DisplayParameterWithPreferredUnit::getConvertedStringValueFromNumberProperty(model, settings,
                                                                                                       *look.rounder)));
  } else {
    // A translated value is edited in its English form, although the closed line shows the user's
    // language. A value that is no text at all starts the input empty.
    const QString initial = std::holds_alternative<TranslatedString>(model.value)
                                ? qtext(std::get<TranslatedString>(model.value).en)
                                : (std::holds_alternative<std::string>(model.value) ? qtext(std::get<std::string>(model.value)) : "");
    const auto property = model.displayParameter.property();
    const auto maxLength = model.displayParameter.maxLength();
    const StringCodingPtr coding = property ? property->stringPropertyEncoderDecoder : nullptr;
    // The coding goes into the cut, so the limit can take account of how the text is encoded. The
    // field is reached through this, because it is created after the handler.
    const auto cutToLength = [this, maxLength, coding](const QString& text) {
      const auto cut = QString::fromStdString(ApplyMaxLengthUseCase(text.toStdString(), maxLength, coding).execute());
      if (cut != text) {
        // Replacing the text may move the cursor, so it is put at the end explicitly. Only a text
        // that was really shortened is replaced.
        field_->setText(cut);
        field_->lineEdit()->setCursorPosition(static_cast<int>(cut.size()));
      }
    };
    // Both kinds of text field share the confirm step and the length limit; suggestions are the
    // only difference.
    if (options_.autofillOptions.empty()) {
      TextInputFieldOptions textOptions;
      textOptions.label = QString();
      textOptions.hintText = hint;
      textOptions.initialValue = initial;
      textOptions.onFieldSubmitted = [this](const QString&) { confirm(); };
      textOptions.onChanged = cutToLength;
      field_ = new TextInputField(look.theme, textOptions);
    } else {
      AutofillInputFieldOptions autofill;
      autofill.options = options_.autofillOptions;
      autofill.hintText = hint;
      autofill.initialValue = initial;
      autofill.onFieldSubmitted = [this](const QString&) { confirm(); };
      autofill.onChanged = cutToLength;
      // A chosen suggestion is the entry itself.
      autofill.onSelected = [this](const AutofillOption& option) { report(option.text); };
      field_ = new AutofillInputField(look.theme, autofill);
    }
    // The hint also serves as a switch: confirm checks for an IPv4 address only where it is not
    // empty.
    if (property && IpAddressPropertyExtension::holdsIpAddress(property->name, coding ? coding->name() : std::string()))
      addressHint_ = qtext(look.texts->invalidIpAddress());
  }
  field_->setObjectName("parameterInput");
  row->addWidget(field_, 1);
  auto* confirmButton = new PrimaryIconButton(look.theme, deviceButtonOptions([this] { confirm(); }, QString(), kCheckGlyph));
  confirmButton->setObjectName("confirmInput");
  row->addWidget(confirmButton);
  layout->addWidget(body_);
  // Hidden at first; a tap on the closed line opens it.
  body_->hide();
}

StyledText* ExpandableInputField::shownValue() const { return collapsed_->trailingText(); }

QString ExpandableInputField::title() const { return collapsed_->titleText() ? collapsed_->titleText()->text() : QString(); }

// Remembers an entry that is being typed, so that reopenInput can put it into new rows after the
// old ones are gone. Only the first open row is taken, and isVisible leaves out rows whose window
// or page is hidden.
std::optional<OpenInput> openInputIn(QWidget* root) {
  if (!root) return std::nullopt;
  for (auto* row : root->findChildren<ExpandableInputField*>())
    if (row->isExpanded() && row->isVisible())
      return OpenInput{row->title(), row->field()->text(), row->field()->lineEdit()->cursorPosition()};
  return std::nullopt;
}

// Rows are new objects after a rebuild, so the title is what identifies them. Where two rows share
// a title the first is opened, and without a match nothing happens.
void reopenInput(QWidget* root, const OpenInput& open) {
  if (!root) return;
  for (auto* row : root->findChildren<ExpandableInputField*>()) {
    if (row->title() != open.title) continue;
    // The order matters: expand selects the whole old text, setText replaces it, and only then can
    // the cursor go to its former place in the restored text.
    row->expand();
    row->field()->setText(open.text);
    row->field()->lineEdit()->setCursorPosition(open.cursor);
    return;
  }
}

void ExpandableInputField::expand() {
  expanded_ = true;
  // Shown before the focus is set, because a hidden widget cannot take the focus at once.
  body_->show();
  field_->lineEdit()->setFocus();
  // With everything selected the first key replaces the old value.
  field_->lineEdit()->selectAll();
}

// Runs on Enter and on the check button. A failed check leaves the row open with an error and
// reports nothing; a passed one goes on to report, which closes the row.
void ExpandableInputField::confirm() {
  const QString text = field_->text();
  if (!options_.isNumber && !addressHint_.isEmpty() &&
      !IpAddressPropertyExtension::isValidIpv4Text(text.trimmed().toStdString())) {
    // Kept open with a hint: an address that cannot be written is never sent on.
    field_->setErrorText(addressHint_);
    return;
  }
  // Kept open with the limit: a number beyond it is not silently cut to it.
  if (const auto error = options_.isNumber ? rangeError(text) : std::nullopt) {
    field_->setErrorText(*error);
    return;
  }
  // Removes the message of an earlier failed try before the row closes.
  field_->setErrorText(std::nullopt);
  report(text);
}

// Nothing when the entry is within the limits, else the message to show. A whole limit gets a
// sentence with that number, a limit with decimals gets the allowed range.
std::optional<QString> ExpandableInputField::rangeError(const QString& text) const {
  const auto& parameter = model_.displayParameter;
  const auto& settings = options_.unitSettings;
  const auto outside = enteredNumberOutOfRange(parameter, settings, text.toStdString());
  if (!outside) return std::nullopt;
  const double limit = outside->limit;
  // Below 1e15 a whole double is exact and fits into 64 bits, so the cast loses nothing. A limit
  // of 100 passes; 37.5, an infinite limit or a huge one goes on to the text form below.
  if (limit == std::floor(limit) && std::abs(limit) < 1e15) {
    const auto whole = static_cast<std::int64_t>(limit);
    return qtext(outside->aboveMaximum ? look_.texts->valueTooLarge(whole) : look_.texts->valueTooSmall(whole));
  }
  // A limit with decimals: the range as the input hint writes it.
  const auto shown = [&](const std::optional<double>& bound) -> std::string {
    if (!bound) return {};
    // The bound takes the value's place in a copy of the model, so it passes through the same
    // conversion and rounding as the row's own number.
    DisplayParameterUiModel at = model_;
    at.value = *bound;
    return DisplayParameterWithPreferredUnit::getConvertedValue([this](const TranslatedString& t) { return look_.text(t); },
                                                                at, settings, *look_.rounder);
  };
  // With limits of 20.5 and 37.5 the message names both; with only a maximum it reads "<= 37.5".
  if (parameter.minValue && parameter.maxValue) return qtext(shown(parameter.minValue) + " \u2013 " + shown(parameter.maxValue));
  return qtext((outside->aboveMaximum ? "<= " + shown(parameter.maxValue) : ">= " + shown(parameter.minValue)));
}

// Reached from confirm and directly from a chosen suggestion. The text is passed on as typed, also
// for numbers, without converting it back from the shown unit.
void ExpandableInputField::report(const QString& text) {
  // Closed before the callback, because that can lead to a rebuild which discards this row;
  // nothing of the row is used after the call.
  expanded_ = false;
  body_->hide();
  if (options_.onChange) options_.onChange(model_.displayParameter, ScriptValue(text.toStdString()));
}

// ---- Section card ----

SectionCard::SectionCard(const DeviceViewLook& look, Options options, QWidget* parent) : QWidget(parent) {
  // Everything is built once from the options, and there is no update: a changed parameter needs a
  // new card.
  setObjectName("sectionCard");
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(0);
  const auto& selection = options.selection;
  // Holds every visible row except warnings, read-only ones included. The card's own checkbox acts
  // on this list.
  std::vector<DisplayParameter> selectable;
  size_t selectedRows = 0;
  // Starts as if a warning had gone before, so no line is drawn above the first row. For the rows
  // A, warning, B there is a line between A and the warning but none between the warning and B.
  bool afterWarning = true, firstRow = true;
  for (const auto& model : options.parameters) {
    // Hidden rows are skipped before anything is counted, so they affect neither the lines, the
    // selection nor which row is first.
    if (!model.isVisible) continue;
    // True for the first visible row of whatever kind, a warning included.
    const bool first = std::exchange(firstRow, false);
    if (!afterWarning) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setStyleSheet("color: #E6E6E6");
      rows->addWidget(line);
    }
    if (model.kind == WidgetType::warning) {
      rows->addWidget(warningCard(look, qtext(look.text(model.displayTitle))));
      afterWarning = true;
      continue;
    }
    afterWarning = false;
    selectable.push_back(model.displayParameter);
    if (selection && selection->isSelected && selection->isSelected(model.displayParameter.name)) ++selectedRows;
    const auto* initial = initialOf(options.initialParameters, model);
    // Unequal to the reference value; without a reference the row is never marked.
    const bool changed = initial && initial->value != model.value;
    const bool input = model.kind == WidgetType::number || model.kind == WidgetType::text;
    const bool editableKind = input || model.kind == WidgetType::optionsList || model.kind == WidgetType::comment;
    // Three conditions must hold for an input: the card, the parameter and the kind all have to
    // allow it. A button therefore stays a read-only row even on an editable card, and that row
    // handles its tap.
    if (!options.editable || !model.editable || !editableKind) {
      rows->addWidget(readOnlyRow(look, model, changed, options));
      continue;
    }
    if (model.kind == WidgetType::comment) {
      rows->addWidget(commentRow(look, model, options));
      continue;
    }
    // Compared with the same text that the row will show, so the grey fits what the user sees.
    const auto color = editableRowColor(model, displayText(look, model, options.unitSettings), options.color,
                                        options.greyOutDefaultValues);
    if (model.kind == WidgetType::optionsList) {
      rows->addWidget(optionsRow(look, model, changed, options, color));
      continue;
    }
    ExpandableInputField::Options field;
    field.isNumber = model.kind == WidgetType::number;
    field.unitSettings = options.unitSettings;
    field.highlighted = changed;
    // Numbers need no dash from here: the conversion already writes "-" for one without a value.
    field.showDashWhenEmpty = !field.isNumber && options.showDashForEmptyValue;
    field.textColor = color;
    field.onChange = options.onChange;
    if (selection) {
      field.onCheckboxChange = selection->onSelectionChanged;
      field.checked = selection->isSelected && selection->isSelected(model.displayParameter.name);
    }
    // Suggestions go only to the first visible row, and only if it is a text input.
    if (first && !field.isNumber) field.autofillOptions = options.autofillOptions;
    rows->addWidget(new ExpandableInputField(look, model, std::move(field)));
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString title = options.genericTitle ? qtext(look.texts->data()) : qtext(look.text(options.title));
  // An optional, because no value stands for the partly chosen state. Zero is tested first below,
  // so a card without selectable rows is unchecked and not fully checked, though both counts are
  // equal. With three rows, two chosen gives the third state.
  std::optional<bool> boxValue = false;
  std::function<void(bool)> onBox;
  if (selection) {
    // Checked when every row is chosen, unchecked when none is, else the third state.
    boxValue = selectedRows == 0 ? std::optional<bool>(false)
               : selectedRows == selectable.size() ? std::optional<bool>(true)
                                                   : std::nullopt;
    onBox = [onChanged = selection->onSelectionChanged, selectable](bool value) {
      if (!onChanged) return;
      // One call for each row, including rows that already have this value, so the receiver must
      // accept repeats.
      for (const auto& parameter : selectable) onChanged(parameter, value);
    };
  }
  auto* card = new LabeledCard(look.theme, title, content, nullptr, boxValue, onBox);
  // Null when the card made no checkbox of this type.
  checkbox_ = qobject_cast<HalvexCheckbox*>(card->checkbox());
  layout->addWidget(card);
}

// ---- Parameter window ----

DesktopDeviceParametersView::DesktopDeviceParametersView(const DeviceViewLook& look, std::shared_ptr<DeviceCubit> cubit,
                                                         WriteFlowFactory writeFlow, std::function<void()> onClose,
                                                         QWidget* parent)
    : QWidget(parent), look_(look), cubit_(std::move(cubit)), writeFlow_(std::move(writeFlow)), onClose_(std::move(onClose)) {
  setObjectName("deviceParametersView");
  // Lets the view take the keyboard focus by click or Tab, which it needs to receive Escape.
  setFocusPolicy(Qt::StrongFocus);
  title_ = qtext(look.texts->deviceViewDeviceParameters());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kInset, kInset, kInset, kInset);
  layout->setSpacing(16);
  auto* header = new QHBoxLayout;
  // As the whole page (a generated profile) the view is left by its back arrow; in a window by the
  // window's close (setFrame hides the arrow).
  back_ = new HalvexTextButton(look.theme, deviceButtonOptions([this] { close(); }, QString(), HalvexIcons::leftArrow));
  back_->setObjectName("backButton");
  header->addWidget(back_);
  titleText_ = new StyledText(title_, look.theme.textTheme.titleLarge);
  header->addWidget(titleText_, 1);
  layout->addLayout(header);
  // Handlers in the widgets hold the cubit weakly, so a handler kept somewhere does not prolong
  // its life; the view itself owns a share in it.
  std::weak_ptr<DeviceCubit> weak = cubit_;
  search_ = new HalvexSearchBar(look.theme, [&] {
    SearchBarOptions o;
    o.hintText = qtext(look.texts->search());
    o.onChanged = [weak](const QString& text) {
                                                               if (auto c = weak.lock()) c->onSearchTextChanged(text.toStdString());
                                                             };
    return o;
  }());
  layout->addWidget(search_);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget;
  list_->setObjectName("parameterList");
  list_->setMaximumWidth(kBodyWidth);
  new QVBoxLayout(list_);
  scroll->setWidget(list_);
  // Every state rebuilds the rows (edits, live flags, a write's return): the list stays put.
  keptScroll_ = new ScrollPositionKeeper(scroll);
  layout->addWidget(scroll, 1);
  // The write flow's place. It shares the page with the scrolled list, and rebuild shows one of
  // the two at a time.
  writing_ = new QWidget;
  (new QVBoxLayout(writing_))->setContentsMargins(0, 0, 0, 0);  // the window's inset is the page's margin
  writing_->hide();
  layout->addWidget(writing_, 1);
  footer_ = new QWidget;
  auto* footer = new QHBoxLayout(footer_);
  footer->setSpacing(8);
  // Reverting asks first. The dialog is kept in dialog_, so that the destructor can remove it if
  // the view goes away while it is open.
  revert_ = new SecondaryDestructiveButton(look.theme, deviceButtonOptions([this] {
                                                          dialog_ = showRevertChangesDialog(this, look_, [weak = std::weak_ptr<DeviceCubit>(cubit_)] {
                                                            if (auto c = weak.lock()) c->onRevert();
                                                          });
                                                        },
                                                        qtext(look.texts->revert())));
  revert_->setObjectName("revertButton");
  write_ = new PrimaryButton(look.theme, deviceButtonOptions([weak] {
                                            if (auto c = weak.lock()) {
                                              // Starting a write also clears the search, so the
                                              // list is not still filtered when it comes back.
                                              c->onWriteFlowStarted();
                                              c->onSearchTextChanged("");
                                            }
                                          },
                                          qtext(look.texts->write()), kWriteGlyph));
  write_->setObjectName("writeButton");
  footer->addWidget(revert_, 1);
  footer->addWidget(write_, 1);
  layout->addWidget(footer_);
  // The first rebuild is called by hand with the current state, so the page is filled without
  // waiting for a change. Both lines come last because rebuild uses the widgets made above.
  subscriptions_.add(cubit_->stream().listen([this](const DeviceState& state) { rebuild(state); }));
  rebuild(cubit_->state());
}

DesktopDeviceParametersView::~DesktopDeviceParametersView() {
  // The listener holds a bare pointer to this view, so it is cancelled before the members go. An
  // open popup is removed as well.
  subscriptions_.cancelAll();
  if (dialog_) dialog_->remove();
}

// Runs for each state of the cubit. It first handles the change of status against shownStatus_,
// then sets what is visible, and last replaces all rows. Code that compares with the former status
// has to stay above the line that stores the new one.
void DesktopDeviceParametersView::rebuild(const DeviceState& state) {
  // Only on entering this status, so a title set by the write flow is not overwritten by each
  // further state.
  if (shownStatus_ != state.deviceStateStatus && state.deviceStateStatus == DeviceStateStatus::showDeviceParameters)
    setTitle(qtext(look_.texts->deviceViewDeviceParameters()), true);
  const bool writing = state.deviceStateStatus == DeviceStateStatus::writing;
  // The write flow is created once, on entering the status. States that arrive during the write
  // must not build it again, as that would replace the running one.
  if (writing && shownStatus_ != DeviceStateStatus::writing) {
    std::weak_ptr<DeviceCubit> weak = cubit_;
    ParameterWriteCallbacks callbacks;
    // Title and permission to close change together. Closing is barred only between onWriting and
    // the next of these callbacks.
    const auto set = [this](QString title, bool mayClose) { setTitle(std::move(title), mayClose); };
    callbacks.onWriting = [set, this] { set(qtext(look_.texts->writing()), false); };
    callbacks.onWritePaused = [set, this] { set(qtext(look_.texts->connectDeviceWritingPaused()), true); };
    callbacks.onWriteError = [set, this] { set(qtext(look_.texts->error()), true); };
    callbacks.onSwitchGateway = [set, this] { set(qtext(look_.texts->connectDevice()), true); };
    callbacks.onBack = [set, this] { set(qtext(look_.texts->deviceViewDeviceParameters()), true); };
    callbacks.onWriteSuccess = [set, this, weak](const DeviceConfiguration& written) {
      set(qtext(look_.texts->deviceViewDeviceParameters()), true);
      // The cubit can be gone or closed by the time the write ends; the title is put back in
      // either case.
      if (auto c = weak.lock(); c && !c->isClosed()) c->onWriteSuccess(written);
    };
    auto* box = writing_->layout();
    clearLayout(box);
    if (writeFlow_)
      box->addWidget(writeFlow_(state.device, state.currentDeviceConfiguration, state.deviceConfigurationChanges, true, callbacks));
  }
  // Taken before shownStatus_ is overwritten in the next line.
  const bool wasWriting = shownStatus_ == DeviceStateStatus::writing;
  shownStatus_ = state.deviceStateStatus;
  // Told only when writing starts or stops, not on each state.
  if (writing != wasWriting && onWritingChanged_) onWritingChanged_(writing);
  back_->setVisible(!frame_ && state.deviceStateStatus == DeviceStateStatus::showDeviceParameters);
  search_->setVisible(!writing);
  // A scroll area puts its widget inside a viewport, so the list's grandparent is the scroll area.
  // Hiding only the list would leave the empty area taking up room.
  list_->parentWidget()->parentWidget()->setVisible(!writing);
  writing_->setVisible(writing);
  // The bar with revert and write needs edits to act on, and it is hidden while they are being
  // written.
  footer_->setVisible(!writing && state.hasChanges() && state.deviceStateStatus == DeviceStateStatus::showDeviceParameters);

  auto* box = static_cast<QVBoxLayout*>(list_->layout());
  clearLayout(box);
  // These belonged to the cleared layout. They are reset at once because fitRawDataButton also
  // runs on resizing and relies on null to know that there is no button.
  rawData_ = nullptr;
  rawDataLine_ = nullptr;
  rawDataRoom_ = nullptr;
  std::weak_ptr<DeviceCubit> weak = cubit_;
  const auto onChange = [weak](const DisplayParameter& parameter, const ScriptValue& value) {
    if (auto c = weak.lock()) c->onPropertyChanged(parameter, value);
  };
  bool first = true;
  // Only the sections that pass the search are built. Changed rows are marked against the initial
  // model, while comment rows read their text from the edited configuration, or from the current
  // one if there is none.
  for (const auto& [section, parameters] : state.filteredParameters) {
    if (!first) box->addSpacing(24);
    first = false;
    box->addWidget(new SectionCard(look_, {.title = section.title,
                                           .parameters = parameters,
                                           .initialParameters = state.initialProfileUiModel->displayParameters,
                                           .unitSettings = state.unitSettings,
                                           .editable = true,
                                           .genericTitle = state.isUiProfileGenerated,
                                           .onChange = onChange,
                                           .configuration = state.newDeviceConfiguration.value_or(state.currentDeviceConfiguration)}));
  }
  // Bound to a search text, so a device that simply has no parameters does not get this message.
  if (state.filteredParameters.empty() && !state.searchText.empty()) {
    // A search that matches nothing says so, instead of an empty page.
    auto* none = new StyledText(qtext(look_.texts->noParametersFound()), look_.theme.textTheme.bodyLarge, 0,
                                Qt::AlignHCenter | Qt::AlignTop);
    none->setObjectName("noParametersFound");
    box->addSpacing(24);
    box->addWidget(none);
  }
  if (state.showRawDataButton && !state.isUiProfileGenerated) {
    // Copies of this state for the button's handler. A later state makes a new button with its own
    // copies, so the popup shows the data as of the latest rebuild before the tap.
    const auto model = state.rawDataUiModel;
    const auto changes = state.deviceConfigurationChanges;
    rawData_ = new PrimaryButton(look_.theme, deviceButtonOptions([this, model, changes] {
                                                 dialog_ = HalvexPopup::of(this, look_.theme);
                                                 // The popup holds the modal and the modal holds this
                                                 // callback, so a shared pointer here could keep the
                                                 // popup alive through itself.
                                                 std::weak_ptr<HalvexPopup> popup = dialog_;
                                                 ModalOptions options;
                                                 options.title = qtext(look_.texts->deviceViewRawData());
                                                 options.body = new RawDataView(look_, *model, changes);
                                                 options.onClose = [popup] {
                                                   if (auto p = popup.lock()) p->remove();
                                                 };
                                                 dialog_->show(new Modal(look_.theme, options));
                                               },
                                               qtext(look_.texts->deviceViewRawData())));
    rawData_->setObjectName("rawDataButton");
    box->addSpacing(24);
    rawDataLine_ = new QHBoxLayout;
    rawDataLine_->setContentsMargins(0, 0, 0, 0);
    rawDataLine_->setSpacing(0);
    // With this policy the button's own preferred width does not count, so the stretch factors
    // alone divide the line.
    rawData_->setSizePolicy(QSizePolicy::Ignored, rawData_->sizePolicy().verticalPolicy());
    rawDataLine_->addWidget(rawData_);
    rawDataLine_->addStretch();
    box->addLayout(rawDataLine_);
    // The layout owns the spacer; the pointer is kept to change its height later.
    rawDataRoom_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    box->addItem(rawDataRoom_);
    // Stored because resizing needs it too, when no state is at hand.
    rawDataWithChanges_ = state.hasChanges();
    fitRawDataButton();
  }
  box->addStretch();
  showFilledLayout(box);
  // Last, since the old scroll position is reachable only when the new rows have given the list
  // its height again.
  keptScroll_->restore();
}

// The only place that changes the title or the permission to close, so the page's own header and a
// surrounding frame stay in step.
void DesktopDeviceParametersView::setTitle(QString title, bool mayClose) {
  title_ = std::move(title);
  mayClose_ = mayClose;
  titleText_->setText(title_);
  if (frame_) frame_(title_, mayClose_);
}

// With a frame the title and the closing are the window's business, and the view hides its own. An
// empty function turns it back into a page with its own header.
void DesktopDeviceParametersView::setFrame(Frame frame) {
  frame_ = std::move(frame);
  titleText_->setVisible(!frame_);
  back_->setVisible(!frame_ && shownStatus_ == DeviceStateStatus::showDeviceParameters);
  // In its window the body is no wider than the list, so the window fits the list.
  setMaximumWidth(frame_ ? kBodyWidth + 2 * kInset : QWIDGETSIZE_MAX);
  // The frame missed the titles set before it was attached, so it gets the current one now.
  if (frame_) frame_(title_, mayClose_);
}

void DesktopDeviceParametersView::fitRawDataButton() {
  // Resizing can happen before there is a button, or in a state that shows none.
  if (!rawDataLine_ || !rawDataRoom_) return;
  // On desktop widths 38 % of the list; narrower, the whole width, with room below it while there
  // are edits, so that the write and revert bar does not cover it.
  const bool desktop = screenTypeOf(windowWidthOf(this)) >= ScreenType::desktop;
  // A list 500 wide gives the button 190 and leaves 310 empty. On narrow screens the empty part
  // has no share and the button fills the line.
  rawDataLine_->setStretch(0, desktop ? 38 : 1);
  rawDataLine_->setStretch(1, desktop ? 62 : 0);
  rawDataRoom_->changeSize(0, !desktop && rawDataWithChanges_ ? 96 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // Qt does not notice a changed spacer by itself, so the line and the list's layout are both told
  // to measure again.
  rawDataLine_->invalidate();
  if (list_ && list_->layout()) list_->layout()->invalidate();
}

void DesktopDeviceParametersView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window's width decides between the two arrangements, so each resize checks it again.
  fitRawDataButton();
}

void DesktopDeviceParametersView::setOnWritingChanged(std::function<void(bool)> onWritingChanged) {
  onWritingChanged_ = std::move(onWritingChanged);
  // Called at once with the present state, so a listener attached in the middle of a write does
  // not miss it.
  if (onWritingChanged_) onWritingChanged_(shownStatus_ == DeviceStateStatus::writing);
}

// The back arrow and Escape both end here. It does nothing while a write has barred closing.
void DesktopDeviceParametersView::close() {
  if (!mayClose_) return;
  if (onClose_) onClose_();
  // The cubit can outlive the view, and its filter would otherwise still apply the next time the
  // list is shown.
  if (cubit_ && !cubit_->isClosed()) cubit_->onSearchTextChanged("");
}

void DesktopDeviceParametersView::keyPressEvent(QKeyEvent* event) {
  // Escape stops here even when closing is barred; it is not passed on to a parent, which might
  // act on it.
  if (event->key() == Qt::Key_Escape) return close();
  QWidget::keyPressEvent(event);
}

// The returned function keeps a share in the rounder and can be called for any number of lists.
// The texts are only pointed to, so they must outlive the widgets made from them.
workflows::SectionListFactory sectionCardListFactory(std::shared_ptr<const units::LocalizedNumberRounder> rounder) {
  return [rounder](const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                   workflows::SectionListRequest request) -> QWidget* {
    // The catalogue outlives every screen: held without owning it.
    const DeviceViewLook look{theme, std::shared_ptr<const l10n::AppLocalizations>(std::shared_ptr<const void>(), &texts),
                              rounder};
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(24);
    const auto report = request.onValueChanged;
    for (auto& section : request.sections) {
      // A section whose rows are all hidden would leave a card with nothing but its title.
      if (std::none_of(section.parameters.begin(), section.parameters.end(), [](const auto& m) { return m.isVisible; }))
        continue;
      SectionCard::Options card;
      if (section.title && !section.title->en.empty()) card.title = *section.title;
      // Moved out of the request, which is this function's own copy, and only after the visibility
      // test above has read them.
      card.parameters = std::move(section.parameters);
      // Copied, not moved, because each section needs the whole reference list.
      card.initialParameters = request.referenceParameters;
      card.unitSettings = request.unitSettings;
      // Without a receiver the entries would be lost, so the rows are then read-only.
      card.editable = request.editable && static_cast<bool>(report);
      if (report)
        card.onChange = [report](const DisplayParameter& parameter, const ScriptValue& value) {
          // Whole numbers and flags are widened to double: the option at position 2 arrives as 2.0
          // and true as 1.0. Text stays text, which includes what was typed into a number row. A
          // value of another type is not reported.
          if (const auto* number = std::get_if<double>(&value.value)) report(parameter, ParameterValue(*number));
          else if (const auto* whole = std::get_if<int64_t>(&value.value))
            report(parameter, ParameterValue(static_cast<double>(*whole)));
          else if (const auto* flag = std::get_if<bool>(&value.value)) report(parameter, ParameterValue(*flag ? 1.0 : 0.0));
          else if (const auto* text = std::get_if<std::string>(&value.value)) report(parameter, ParameterValue(*text));
        };
      cards->addWidget(new SectionCard(look, std::move(card)));
    }
    // Takes the spare height, so the cards stay at the top at their own size.
    cards->addStretch();
    return list;
  };
}

}  // namespace halvex::ui
