/*
 * Builds a text field that is either permanently open or swapped with a closed row of a leading
 * widget and a search button. The open and close buttons go through setOpen, which records the new
 * state, lays both rows out and cross-fades them; the end of the animation hides the outgoing row.
 * A second animation fades a line along the bottom edge, and resizes of the bar or its window
 * recheck its target. Rows and divider are both derived from the open flag, so it has to change
 * before they are worked out.
 */
#include "halvex_ui_library/search_bar/halvex_search_bar.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/icons/halvex_icon.h"

namespace halvex::ui_library {
namespace {

// The field's own clear button: a bare close glyph at 24.
class ClearButton : public QWidget {
public:
  // The release handler calls the callback without testing it, so it must not be empty.
  ClearButton(std::function<void()> onPressed, QWidget* parent) : QWidget(parent), onPressed_(std::move(onPressed)) {
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setObjectName("clearButton");
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    HalvexIcons::paint(painter, QRectF(6, 6, 24, 24), HalvexIcons::close, palette::black);
  }
  void mouseReleaseEvent(QMouseEvent*) override { onPressed_(); }

private:
  std::function<void()> onPressed_;
};

constexpr int fadeMs = 300;

// Opacity 1 removes the effect, so a row at rest is drawn directly.
void setOpacity(QWidget* widget, double opacity) {
  // The closed row holds a null when the owner gave no leading widget.
  if (!widget) return;
  if (opacity >= 1) {
    // Qt deletes the installed effect here, so no pointer to it may be kept.
    widget->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

ButtonOptions iconOptions(Glyph glyph, std::function<void()> onPressed) {
  ButtonOptions o;
  o.icon = glyph;
  o.onPressed = std::move(onPressed);
  return o;
}

}  // namespace

HalvexSearchBar::HalvexSearchBar(const Theme& theme, SearchBarOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), options_(std::move(options)), open_(options_.alwaysExpanded) {
  auto report = [this](const QString& text) {
    if (options_.onChanged) options_.onChanged(text);
  };
  // field_ is still null here; the lambda reads it only when pressed. The button has to exist
  // first because the field's options take it as suffix.
  clearButton_ = new ClearButton([this, report] {
    field_->setText(QString());
    report(QString());
  }, nullptr);
  TextInputFieldOptions fieldOptions;
  fieldOptions.fieldOnly = true;
  fieldOptions.hintText = options_.hintText;
  fieldOptions.onChanged = report;
  fieldOptions.prefixIcon = new HalvexIcon(HalvexIcons::search, 36, palette::black);
  fieldOptions.suffixIcon = clearButton_;
  field_ = new TextInputField(theme, fieldOptions, this);
  if (!options_.alwaysExpanded) {
    // From here the bar is the Qt parent and deletes the widget with itself.
    if (options_.leading) options_.leading->setParent(this);
    openButton_ = new SecondaryIconButton(theme, iconOptions(HalvexIcons::search, [this] {
      field_->setText(QString());
      setOpen(true, true);
    }), std::nullopt, this);
    openButton_->setObjectName("openSearchButton");
    // Closing reports an empty text at once, but the field keeps its own text through the fade and
    // is emptied at the next opening.
    closeButton_ = new SecondaryIconButton(theme, iconOptions(HalvexIcons::close, [this, report] {
      setOpen(false, true);
      report(QString());
    }), std::nullopt, this);
    closeButton_->setObjectName("closeSearchButton");
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  switch_ = new QVariantAnimation(this);
  switch_->setDuration(fadeMs);
  switch_->setStartValue(0.0);
  switch_->setEndValue(1.0);
  connect(switch_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { showSwitchProgress(v.toDouble()); });
  connect(switch_, &QVariantAnimation::finished, this, [this] { finishSwitch(); });
  dividerFade_ = new QVariantAnimation(this);
  dividerFade_->setDuration(fadeMs);
  connect(dividerFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    dividerOpacity_ = v.toDouble();
    update();
  });
  // Set straight to the target before setOpen, so that a fadeDivider call from there finds nothing
  // to animate.
  dividerOpacity_ = dividerTargetOpacity();
  setOpen(open_, false);
}

std::vector<QWidget*> HalvexSearchBar::row(bool open) const {
  if (open) return {field_, closeButton_};
  return {options_.leading, openButton_};
}

void HalvexSearchBar::setOpen(bool open, bool animate) {
  // Compared before open_ is overwritten; a repeated request then settles at once without a fade.
  const bool changed = open != open_;
  open_ = open;
  relayout();
  if (options_.alwaysExpanded) {
    field_->setVisible(true);
    return;
  }
  // Stopping midway emits no finished signal, so an interrupted switch does not run finishSwitch.
  switch_->stop();
  if (animate && changed) {
    // Both rows stay visible while one fades into the other.
    for (bool which : {true, false})
      for (QWidget* w : row(which))
        if (w) w->setVisible(true);
    showSwitchProgress(0);
    switch_->start();
  } else {
    finishSwitch();
  }
  if (open_) field_->setFocus();
  fadeDivider();
}

void HalvexSearchBar::showSwitchProgress(double progress) {
  // Halfway, at 0.5, InQuad gives 0.25 and OutQuad 0.75, so both rows stand at opacity 0.25.
  const double incoming = QEasingCurve(QEasingCurve::InQuad).valueForProgress(progress);
  const double outgoing = 1 - QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress);
  for (QWidget* w : row(open_)) setOpacity(w, incoming);
  for (QWidget* w : row(!open_)) setOpacity(w, outgoing);
}

void HalvexSearchBar::finishSwitch() {
  for (bool which : {true, false})
    for (QWidget* w : row(which)) {
      if (!w) continue;
      setOpacity(w, 1);
      w->setVisible(which == open_);
    }
}

double HalvexSearchBar::dividerTargetOpacity() const {
  if (options_.alwaysExpanded) return 0;
  return !open_ && !isMobile(window()->width()) ? 1.0 : 0.0;
}

void HalvexSearchBar::fadeDivider() {
  const double target = dividerTargetOpacity();
  // A fade already heading for this target goes on; restarting it at each resize event would put
  // off its end.
  if (dividerFade_->state() == QAbstractAnimation::Running && dividerFade_->endValue().toDouble() == target) return;
  dividerFade_->stop();
  if (dividerOpacity_ == target) return;
  // Starts from the opacity drawn now, so a fade reversed at 0.4 goes on from 0.4 without a jump.
  dividerFade_->setStartValue(dividerOpacity_);
  dividerFade_->setEndValue(target);
  dividerFade_->start();
}

void HalvexSearchBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The divider depends on the window's width class: follow the window's resizes.
  if (watchedWindow_ != window()) {
    // The window can differ from the last one after reparenting; the QPointer turns null if that
    // one was destroyed.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    // When the bar is itself the window, resizeEvent already covers its resizes.
    if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
  fadeDivider();
}

bool HalvexSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) fadeDivider();
  return QWidget::eventFilter(watched, event);
}

QSize HalvexSearchBar::sizeHint() const {
  const int fieldHeight = field_->sizeHint().height();
  // Below the field come 16 of space and the 1-high divider.
  return {240, options_.alwaysExpanded ? fieldHeight : fieldHeight + 16 + 1};
}

void HalvexSearchBar::relayout() {
  const int rowHeight = field_->sizeHint().height();
  if (options_.alwaysExpanded) {
    field_->setGeometry(0, 0, width(), rowHeight);
    return;
  }
  // Both rows are placed: during the cross-fade both are shown.
  const int buttonTop = (rowHeight - 36) / 2;
  // Leaves 36 for the button and 16 of space: at width 300 the field is 248 wide and the button
  // starts at 264.
  field_->setGeometry(0, 0, width() - 36 - 16, rowHeight);
  closeButton_->move(width() - 36, buttonTop);
  if (options_.leading) options_.leading->setGeometry(0, 0, width() - 36, rowHeight);
  openButton_->move(width() - 36, buttonTop);
}

void HalvexSearchBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
  fadeDivider();
}

void HalvexSearchBar::paintEvent(QPaintEvent*) {
  if (dividerOpacity() <= 0) return;
  QPainter painter(this);
  painter.setOpacity(dividerOpacity());
  painter.fillRect(QRect(0, height() - 1, width(), 1), palette::lightGrey);
}

}  // namespace halvex::ui_library
