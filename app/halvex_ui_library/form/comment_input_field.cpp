/*
 * Wraps a plain text editor in a box that grows with its lines, limits the text length and paints
 * a counter below. Each change goes through onTextChanged(), which either restores acceptedText_,
 * the last text within the limit, or stores the new one, lays the box out again and tells the
 * owner. Focus and hover only change the colours. boxHeight() is the shared measure for the
 * editor's geometry, the size hint and the painting.
 */
#include "halvex_ui_library/form/comment_input_field.h"

#include <QPainter>
#include <QTextBlock>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {
namespace {
constexpr int counterGap = 8;
}

CommentInputField::CommentInputField(const Theme& theme, CommentInputFieldOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), options_(std::move(options)), look_(theme.extension<InputFieldTheme>()),
      edit_(new QPlainTextEdit(this)) {
  setAttribute(Qt::WA_Hover);
  edit_->setObjectName("commentInput");
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setFont(look_.textStyle.font());
  edit_->setPlaceholderText(options_.hintText);
  // The initial text is cut to the limit, so acceptedText_ starts within it.
  edit_->setPlainText(options_.initialText.left(options_.maxLength));
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setContentsMargins(8, 0, 16, 24);
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  edit_->setPalette(p);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  // Taken after the text is set and before the signal is connected, so the initial text does not
  // reach onChanged.
  acceptedText_ = edit_->toPlainText();
  connect(edit_, &QPlainTextEdit::textChanged, this, &CommentInputField::onTextChanged);
  updateColor();
  // The height is fixed to the size hint, so growing depends on the updateGeometry() calls.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CommentInputField::counterText() const {
  return QStringLiteral("%1/%2").arg(edit_->toPlainText().size()).arg(options_.maxLength);
}

// An edit that goes over the limit is refused whole, not shortened. With a limit of 100, 98
// accepted characters and the caret at 50, pasting 5 gives 103 with the caret at 55; 55 - (103 -
// 98) puts it back at 50. The signals are blocked meanwhile, so that restoring the text does not
// call this method again.
void CommentInputField::onTextChanged() {
  const QString text = edit_->toPlainText();
  if (text.size() > options_.maxLength) {
    // Refuse what goes over the limit, keeping the caret where the refused input began.
    const int cursor = std::min<int>(edit_->textCursor().position() - static_cast<int>(text.size() - acceptedText_.size()),
                                     static_cast<int>(acceptedText_.size()));
    const QSignalBlocker block(edit_);
    edit_->setPlainText(acceptedText_);
    QTextCursor c = edit_->textCursor();
    c.setPosition(std::max(0, cursor));
    edit_->setTextCursor(c);
    return;
  }
  // The signal can also come without a new text, for example after a format change.
  if (text == acceptedText_) return;
  acceptedText_ = text;
  // The line count may have changed, so the editor is resized at once and the layout is asked for
  // the new height, before the owner's callback runs.
  edit_->setGeometry(1, 0, width() - 1, boxHeight() - 1);
  updateGeometry();
  update();
  if (options_.onChanged) options_.onChanged(text);
}

// The line and the placeholder both follow focus; the signal for that comes from eventFilter().
void CommentInputField::updateColor() {
  const bool focused = edit_->hasFocus();
  underlineColor_ = focused ? theme_.inputDecoration.focusedBorderColor : theme_.inputDecoration.enabledBorderColor;
  QPalette p = edit_->palette();
  p.setColor(QPalette::PlaceholderText,
             focused ? look_.labelStyle.resolvedColor() : theme_.inputDecoration.hintStyle.resolvedColor());
  edit_->setPalette(p);
  update();
}

bool CommentInputField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) updateColor();
  return QWidget::eventFilter(watched, event);
}

// Hovering shows the line in its focused colour but leaves the placeholder alone. On leaving,
// updateColor() restores what focus calls for, so a focused box keeps its colour.
void CommentInputField::enterEvent(QEnterEvent* event) {
  underlineColor_ = theme_.inputDecoration.focusedBorderColor;
  update();
  QWidget::enterEvent(event);
}

void CommentInputField::leaveEvent(QEvent* event) {
  updateColor();
  QWidget::leaveEvent(event);
}

// An empty box still has room for one line. Three lines of 20 give 60 + 24 + 16 = 100.
int CommentInputField::boxHeight() const {
  const int lines = std::max(1, edit_->document()->blockCount() + edit_->document()->lineCount() - edit_->document()->blockCount());
  return static_cast<int>(std::ceil(lines * textHeight(look_.textStyle))) + 24 + 16;
}

QSize CommentInputField::sizeHint() const {
  return {240, boxHeight() + counterGap + static_cast<int>(std::ceil(textHeight(look_.recommendationStyle)))};
}

void CommentInputField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Leaves the first column and the last row of the box free for the lines painted in
  // paintEvent(): with a width of 240 and a box of 60 the editor covers x 1 to 239 and y 0 to 58.
  edit_->setGeometry(1, 0, width() - 1, boxHeight() - 1);
  // The wrapped line count follows the width: the box grows with it.
  if (sizeHint().height() != height()) updateGeometry();
}

void CommentInputField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int box = boxHeight();
  painter.fillRect(QRect(0, 0, 1, box), underlineColor_);
  painter.fillRect(QRect(0, box - 1, width(), 1), underlineColor_);
  drawStyledText(painter, QRectF(0, box + counterGap, width(), textHeight(look_.recommendationStyle)),
                 Qt::AlignRight | Qt::AlignVCenter, counterText(), look_.recommendationStyle);
}

}  // namespace halvex::ui_library
