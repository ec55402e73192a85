/*
 * Composes a line edit with a label, error message, suggestion widget and advice line, painting
 * all text but the edit's own. User edits pass through the formatters in onEdited() before the
 * owner hears of them, while setText() goes around both. Focus, hover and the error text choose
 * the colours, with the error taking precedence. sizeHint(), relayout() and paintEvent() stack the
 * parts in the same order from the same height helpers, so a change to one has to be made in all
 * three.
 */
#include "halvex_ui_library/form/text_input_field.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"

namespace halvex::ui_library {
namespace {
// A plain widget without a layout has no valid size hint; its current size is used instead.
QSize preferredSize(const QWidget* w) { return w->sizeHint().isValid() ? w->sizeHint() : w->size(); }
constexpr int fieldHeight = 48;
constexpr int labelGap = 4;
constexpr int errorIndent = 12;
constexpr int recommendationGap = 8;
constexpr int recommendationBottom = 16;

// The advice wraps (a password rule is longer than a narrow field): one line at least, laid out
// also while empty.
int recommendationHeight(const QString& text, const TextStyle& style, int width) {
  const double line = textHeight(style);
  if (text.isEmpty()) return static_cast<int>(std::ceil(line));
  // The width can still be 0 before the first layout, so at least 1 is passed on.
  return static_cast<int>(std::ceil(std::max(line, wrappedTextHeight(text, style, std::max(1, width)))));
}
}  // namespace

TextInputField::TextInputField(const Theme& theme, TextInputFieldOptions options, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      options_(std::move(options)),
      look_(theme.extension<InputFieldTheme>()),
      edit_(new QLineEdit(this)),
      underlineColor_(theme.inputDecoration.enabledBorderColor),
      hintColor_(palette::grey) {
  setAttribute(Qt::WA_Hover);
  edit_->setObjectName("textInput");
  edit_->setFrame(false);
  edit_->setFont(look_.textStyle.font());
  edit_->setText(options_.initialValue);
  edit_->setPlaceholderText(options_.hintText);
  if (options_.obscureText) edit_->setEchoMode(QLineEdit::Password);
  if (options_.maxLength) edit_->setMaxLength(*options_.maxLength);
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, look_.textStyle.resolvedColor());
  edit_->setPalette(p);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  // Read back from the edit and not from the options, because the maximum length may have cut the
  // initial value.
  acceptedText_ = edit_->text();
  applyHintColor();
  // The field becomes the parent of these widgets, so it also deletes them.
  for (QWidget* w : {options_.prefixIcon, options_.suffixIcon, options_.autocomplete})
    if (w) w->setParent(this);
  // textEdited comes only from user edits, so setText() calls neither the formatters nor
  // onChanged.
  connect(edit_, &QLineEdit::textEdited, this, &TextInputField::onEdited);
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (options_.onFieldSubmitted) options_.onFieldSubmitted(edit_->text());
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The edit is a child and outlives this body; without the filter a late focus event cannot reach
// members already gone.
TextInputField::~TextInputField() { edit_->removeEventFilter(this); }

// Records the text as accepted, so the next edit gives it to the formatters as the old text.
void TextInputField::setText(const QString& text) {
  edit_->setText(text);
  acceptedText_ = text;
}

// Each formatter gets the result of the one before it, and all get the same old text. If they
// change the edit, the caret keeps its distance from the end: typing x into "12" gives "1x2" with
// the caret at 2, one from the end, and the kept "12" gets it back at 1. As that equals the
// accepted text, onChanged is not called.
void TextInputField::onEdited(const QString& newText) {
  QString kept = newText;
  for (const InputFormatter& format : options_.inputFormatters) kept = format(acceptedText_, kept);
  if (kept != newText) {
    const int fromEnd = static_cast<int>(newText.size()) - edit_->cursorPosition();
    const QSignalBlocker block(edit_);
    edit_->setText(kept);
    edit_->setCursorPosition(std::max(0, static_cast<int>(kept.size()) - fromEnd));
  }
  if (kept == acceptedText_) return;
  acceptedText_ = kept;
  if (options_.onChanged) options_.onChanged(kept);
}

// The error's height moves the suggestions and changes the size hint, so the children are placed
// again and the parent layout is informed, besides the new colours.
void TextInputField::setErrorText(std::optional<QString> errorText) {
  options_.errorText = std::move(errorText);
  updateLabelColor();
  relayout();
  updateGeometry();
  update();
}

// labelColor_ is empty until the first focus or error change; the style's own colour serves until
// then.
QColor TextInputField::labelColor() const { return labelColor_.value_or(look_.labelStyle.resolvedColor()); }

// An error outranks focus, and focus outranks the hover colour kept in underlineColor_.
QColor TextInputField::underlineColor() const {
  if (options_.errorText) return theme_.colorScheme.error;
  if (edit_->hasFocus()) return theme_.inputDecoration.focusedBorderColor;
  return underlineColor_;
}

// A required field labelled "Name" shows "Name (*)".
QString TextInputField::labelText() const {
  if (!options_.label) return {};
  return *options_.label + (options_.isRequired ? QStringLiteral(" (*)") : QString());
}

// Cut to the same three lines and width that errorHeight() measures, so the drawn text fits the
// space kept for it.
QString TextInputField::shownErrorText() const {
  if (!options_.errorText) return {};
  return elidedLines(theme_.inputDecoration.errorStyle.font(), *options_.errorText, errorTextWidth(), 3);
}

// With focus or an error the placeholder takes the label style's colour; otherwise it takes the
// hint style's.
void TextInputField::updateLabelColor() {
  const QColor labelStyleColor = look_.labelStyle.resolvedColor();
  if (options_.errorText) {
    labelColor_ = theme_.colorScheme.error;
    hintColor_ = labelStyleColor;
  } else if (edit_->hasFocus()) {
    labelColor_ = theme_.colorScheme.primary;
    hintColor_ = labelStyleColor;
  } else {
    labelColor_ = labelStyleColor;
    hintColor_ = theme_.inputDecoration.hintStyle.resolvedColor();
  }
  applyHintColor();
  update();
}

void TextInputField::applyHintColor() {
  QPalette p = edit_->palette();
  p.setColor(QPalette::PlaceholderText, hintColor_);
  edit_->setPalette(p);
}

bool TextInputField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // The colours are settled before the owner hears of the lost focus, so an error set in that
    // callback is not painted over by this update.
    updateLabelColor();
    if (event->type() == QEvent::FocusOut && options_.onFocusLost) options_.onFocusLost();
  }
  return QWidget::eventFilter(watched, event);
}

void TextInputField::enterEvent(QEnterEvent* event) {
  // While an error is shown, hovering changes nothing.
  if (!options_.errorText) {
    underlineColor_ = theme_.inputDecoration.focusedBorderColor;
    hintColor_ = look_.labelStyle.resolvedColor();
    applyHintColor();
    update();
  }
  QWidget::enterEvent(event);
}

void TextInputField::leaveEvent(QEvent* event) {
  if (!options_.errorText) {
    underlineColor_ = theme_.inputDecoration.enabledBorderColor;
    hintColor_ = edit_->hasFocus() ? look_.labelStyle.resolvedColor() : theme_.inputDecoration.hintStyle.resolvedColor();
    applyHintColor();
    update();
  }
  QWidget::leaveEvent(event);
}

int TextInputField::labelHeight() const {
  if (options_.fieldOnly || !options_.label) return 0;
  return static_cast<int>(std::ceil(textHeight(look_.labelStyle))) + labelGap;
}

// Two lines of 16 give 32 + 4 = 36, the 4 being the gap above the message. A longer message counts
// as three lines at most.
int TextInputField::errorHeight() const {
  if (!options_.errorText) return 0;
  return static_cast<int>(std::ceil(wrappedTextHeight(*options_.errorText, theme_.inputDecoration.errorStyle,
                                                      errorTextWidth(), 3))) + 4;
}

// The message is indented like the typed text; wrapping, eliding and drawing all use this width,
// else a line cut for one width wraps again when drawn into another.
int TextInputField::errorTextWidth() const { return std::max(1, width() - errorIndent); }

QRect TextInputField::fieldRect() const { return QRect(0, labelHeight(), width(), fieldHeight); }

// Without label, error or suggestions and with one advice line of 16 the height is 48 + 8 + 16 +
// 16 = 88. A field-only widget drops suggestions and advice but still makes room for an error. The
// advice and error wrap at the current width, so the hint changes with it.
QSize TextInputField::sizeHint() const {
  int h = labelHeight() + fieldHeight + errorHeight();
  if (!options_.fieldOnly) {
    if (options_.autocomplete && !options_.autocomplete->isHidden()) h += options_.autocomplete->sizeHint().height();
    h += recommendationGap + recommendationHeight(options_.recommendation, look_.recommendationStyle, width()) +
         recommendationBottom;
  }
  return {240, h};
}

// The edit takes what the icons leave. At a width of 240 without icons it starts at 12 and is 228
// wide; a prefix icon of 24 moves it to 28, with its gap of 4 replacing the inset of 12.
void TextInputField::relayout() {
  const QRect field = fieldRect();
  int left = 0, right = width();
  if (options_.prefixIcon) {
    const QSize s = preferredSize(options_.prefixIcon);
    options_.prefixIcon->setGeometry(0, field.center().y() - s.height() / 2, s.width(), s.height());
    left = s.width() + 4;
  }
  if (options_.suffixIcon) {
    const QSize s = preferredSize(options_.suffixIcon);
    options_.suffixIcon->setGeometry(width() - s.width(), field.center().y() - s.height() / 2, s.width(), s.height());
    right = width() - s.width() - 4;
  }
  edit_->setGeometry(left + (options_.prefixIcon ? 0 : 12), field.top() + 4, right - left - (options_.prefixIcon ? 0 : 12),
                     field.height() - 8);
  if (options_.autocomplete && !options_.fieldOnly) {
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first row
    // below it. The suggestions go under the error message.
    const int top = field.bottom() + 1 + errorHeight();
    options_.autocomplete->setGeometry(0, top, width(), options_.autocomplete->sizeHint().height());
  }
}

void TextInputField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
  // The wrapped advice and error lines take another height at another width.
  if (event->oldSize().width() != width() && sizeHint().height() != height()) updateGeometry();
}

void TextInputField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (labelHeight() > 0)
    drawStyledText(painter, QRectF(0, 0, width(), labelHeight() - labelGap), Qt::AlignLeft | Qt::AlignVCenter,
                   labelText(), look_.labelStyle.withColor(labelColor()));
  const QRect field = fieldRect();
  const bool emphasised = options_.errorText || edit_->hasFocus();
  drawUnderlineBorder(painter, QRectF(0, field.top(), this->width(), field.height()), theme_.inputDecoration.topCornerRadius,
                      underlineColor(), emphasised ? 2 : theme_.inputDecoration.borderWidth);
  int y = field.bottom() + 1;
  if (options_.errorText) {
    // errorHeight() includes the gap of 4, so it is skipped at the top and taken off the height.
    drawStyledText(painter, QRectF(errorIndent, y + 4, errorTextWidth(), errorHeight() - 4), Qt::AlignLeft | Qt::TextWordWrap,
                   shownErrorText(), theme_.inputDecoration.errorStyle);
    y += errorHeight();
  }
  if (options_.fieldOnly) return;
  if (options_.autocomplete && !options_.autocomplete->isHidden()) y += options_.autocomplete->height();
  y += recommendationGap;
  const int advice = recommendationHeight(options_.recommendation, look_.recommendationStyle, width());
  drawStyledText(painter, QRectF(0, y, this->width(), advice), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 options_.recommendation, look_.recommendationStyle);
}

}  // namespace halvex::ui_library
