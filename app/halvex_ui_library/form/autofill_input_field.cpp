/*
 * Adds a suggestion panel to the text field and keeps it in step with text and focus. Each
 * textChanged signal rebuilds the rows through refresh(), which ends in updatePanel(); focus
 * changes reach updatePanel() through the event filter. The panel shows only when there are
 * matches, the field has focus and no choice has just been made. Choosing a row fills the field,
 * hides the panel and puts off the rebuild, because the row is still handling its mouse event.
 */
#include "halvex_ui_library/form/autofill_input_field.h"

#include <QApplication>
#include <QEvent>
#include <QPainterPath>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {
namespace {

// Rows are fixed at rowHeight, and the panel computes its height from the same number, so the two
// must change together.
constexpr int rowHeight = 40, maxPanelHeight = 160;

// The panel box: rounded white with a soft shadow; rows are clipped to it.
class PanelFrame : public QScrollArea {
public:
  PanelFrame(const AutofillInputTheme& look, QWidget* parent) : QScrollArea(parent), look_(look) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setViewportMargins(0, 1, 0, 0);  // 1 below the field
  }
  // Three rows give 3 * 40 + 1 = 121; four or more stay at 161 and scroll. The extra 1 is the top
  // viewport margin. Before the first refresh there is no widget and the height is 1.
  QSize sizeHint() const override {
    const int count = widget() ? widget()->layout()->count() : 0;
    return {200, std::min(count * rowHeight, maxPanelHeight) + 1};
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    // A scroll area receives its paint events for the viewport, so the painter has to be opened on
    // that and not on the frame.
    QPainter painter(viewport());
    BoxDecoration d = look_.decoration;
    d.shadowBlur = 0;
    drawDecoratedBox(painter, QRectF(viewport()->rect()), d);
    QScrollArea::paintEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // The rows are children of the viewport and would paint over its rounded corners. The mask
    // cuts them off and has to be made again for each size.
    QPainterPath path;
    path.addRoundedRect(QRectF(viewport()->rect()), look_.decoration.radius, look_.decoration.radius);
    viewport()->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

private:
  AutofillInputTheme look_;
};

TextInputFieldOptions fieldOptions(const AutofillInputFieldOptions& o) {
  TextInputFieldOptions t;
  // An empty label is not the same as none: labelHeight() returns 0 for a missing label, but keeps
  // a line for an empty one.
  t.label = QString();
  t.recommendation = o.recommendation;
  t.onFieldSubmitted = o.onFieldSubmitted;
  t.initialValue = o.initialValue;
  t.hintText = o.hintText;
  t.onChanged = o.onChanged;
  return t;
}

}  // namespace

std::vector<AutofillOption> filterAutofillOptions(const std::vector<AutofillOption>& options, const QString& typed) {
  std::vector<AutofillOption> found;
  // Every string contains the empty string, so without this return an empty field would list all
  // options.
  if (typed.isEmpty()) return found;
  const QString query = typed.toLower();
  for (const AutofillOption& o : options)
    if (o.text.toLower().contains(query)) found.push_back(o);
  return found;
}

AutofillListItem::AutofillListItem(const AutofillInputTheme& look, AutofillOption option,
                                   std::function<void(const AutofillOption&)> onSelected, QWidget* parent)
    : QWidget(parent), look_(look), option_(std::move(option)), onSelected_(std::move(onSelected)) {
  setFixedHeight(rowHeight);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void AutofillListItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (hovered_) painter.fillRect(rect(), look_.hoverColor);
  // The text starts 16 from the left and ends 8 before the right edge: in a row 200 wide it runs
  // from 16 to 192.
  drawStyledText(painter, QRectF(16, 0, width() - 24, height()), Qt::AlignLeft | Qt::AlignVCenter, option_.text,
                 hovered_ ? look_.hoveredTextStyle : look_.textStyle);
}

void AutofillListItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void AutofillListItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

// A press can be called off by dragging out of the row before the release. The callback is called
// unchecked, so a row must be given one.
void AutofillListItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onSelected_(option_);
}

AutofillInputField::AutofillInputField(const Theme& theme, AutofillInputFieldOptions options, QWidget* parent)
    : TextInputField(theme, [&] {
        // Copies the values the base needs. The base is built before autofill_, which then takes
        // the options by move.
        TextInputFieldOptions o = fieldOptions(options);
        o.autocomplete = new PanelFrame(theme.extension<AutofillInputTheme>(), nullptr);
        return o;
      }(), parent),
      autofill_(std::move(options)),
      look_(theme.extension<AutofillInputTheme>()) {
  // The cast holds because the lambda above put a PanelFrame there. The base has already made the
  // panel its child, so the panel is deleted with the field.
  panel_ = static_cast<QScrollArea*>(this->options().autocomplete);
  panel_->setObjectName("autofillPanel");
  // A press on a suggestion would otherwise give the keyboard to a form around the field that takes
  // it on a click; the field would lose it and hide the list before the release chose the row.
  panel_->setFocusPolicy(Qt::ClickFocus);
  panel_->setFocusProxy(lineEdit());
  panel_->hide();
  // textChanged also fires for setText(), unlike the textEdited signal the base listens to. The
  // initial value was set before this connection, so it lists nothing until the text changes.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    suppressed_ = false;
    refresh(text);
  });
}

// The line edit is a child and outlives this body, so the filter is taken off first and no late
// focus event reaches a half-destroyed field.
AutofillInputField::~AutofillInputField() { lineEdit()->removeEventFilter(this); }

bool AutofillInputField::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = TextInputField::eventFilter(watched, event);
  if (watched == lineEdit() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    updatePanel();
  return handled;
}

// isVisible() would be false whenever a parent is not shown; isHidden() tells only what
// updatePanel() decided.
bool AutofillInputField::isPanelShown() const { return !panel_->isHidden(); }

// The pointers last until the next refresh(), which replaces all rows.
std::vector<AutofillListItem*> AutofillInputField::rows() const {
  std::vector<AutofillListItem*> found;
  if (panel_->widget())
    for (auto* row : panel_->widget()->findChildren<AutofillListItem*>()) found.push_back(row);
  return found;
}

void AutofillInputField::refresh(const QString& typed) {
  const auto matches = filterAutofillOptions(autofill_.options, typed);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const AutofillOption& o : matches)
    column->addWidget(new AutofillListItem(look_, o, [this](const AutofillOption& chosen) { select(chosen); }, list));
  // The scroll area takes ownership of the new list and deletes the previous one with its rows at
  // once. No row may therefore be running its own handler here.
  panel_->setWidget(list);
  matchCount_ = static_cast<int>(matches.size());
  updatePanel();
}

// Visibility is set first, because sizeHint() of the field adds the panel's height only while it
// is not hidden. The parent layout is then activated at once, and the field is resized to its new
// hint, so the panel opens without waiting for a later layout pass.
void AutofillInputField::updatePanel() {
  const bool show = !suppressed_ && matchCount_ > 0 && lineEdit()->hasFocus();
  panel_->setVisible(show);
  panel_->setFixedHeight(panel_->sizeHint().height());
  updateGeometry();
  if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->activate();
  resize(width(), sizeHint().height());
  update();
}

// With its signals blocked the line edit emits no textChanged, so the rows survive and suppressed_
// is not cleared. The queued refresh then rebuilds the rows for the chosen text while suppressed_
// keeps the panel hidden; being tied to this, it is dropped if the field is destroyed first.
// onChanged is not called for a choice, as it depends on textEdited.
void AutofillInputField::select(const AutofillOption& option) {
  {
    // The rows are rebuilt later: this one is still handling its click.
    const QSignalBlocker block(lineEdit());
    setText(option.text);
    lineEdit()->setCursorPosition(static_cast<int>(option.text.size()));
  }
  suppressed_ = true;
  panel_->hide();
  QMetaObject::invokeMethod(this, [this] { refresh(text()); }, Qt::QueuedConnection);
  if (autofill_.onSelected) autofill_.onSelected(option);
}

}  // namespace halvex::ui_library
