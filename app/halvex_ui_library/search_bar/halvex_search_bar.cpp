#include "halvex_ui_library/search_bar/halvex_search_bar.h"

#include <QPainter>

#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/icons/halvex_icon.h"

namespace halvex::ui_library {
namespace {

// The field's own clear button: a bare close glyph at 24.
class ClearButton : public QWidget {
public:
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
    if (options_.leading) options_.leading->setParent(this);
    openButton_ = new SecondaryIconButton(theme, iconOptions(HalvexIcons::search, [this] {
      field_->setText(QString());
      setOpen(true);
    }), std::nullopt, this);
    openButton_->setObjectName("openSearchButton");
    closeButton_ = new SecondaryIconButton(theme, iconOptions(HalvexIcons::close, [this, report] {
      setOpen(false);
      report(QString());
    }), std::nullopt, this);
    closeButton_->setObjectName("closeSearchButton");
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setOpen(open_);
}

void HalvexSearchBar::setOpen(bool open) {
  open_ = open;
  field_->setVisible(open_);
  if (openButton_) openButton_->setVisible(!open_);
  if (closeButton_) closeButton_->setVisible(open_);
  if (options_.leading) options_.leading->setVisible(!open_);
  if (open_ && !options_.alwaysExpanded) field_->setFocus();
  relayout();
  update();
}

double HalvexSearchBar::dividerOpacity() const {
  if (options_.alwaysExpanded) return 0;
  return !open_ && !isMobile(window()->width()) ? 1.0 : 0.0;
}

QSize HalvexSearchBar::sizeHint() const {
  const int fieldHeight = field_->sizeHint().height();
  return {240, options_.alwaysExpanded ? fieldHeight : fieldHeight + 16 + 1};
}

void HalvexSearchBar::relayout() {
  const int rowHeight = field_->sizeHint().height();
  if (options_.alwaysExpanded) {
    field_->setGeometry(0, 0, width(), rowHeight);
    return;
  }
  const int buttonTop = (rowHeight - 36) / 2;
  if (open_) {
    field_->setGeometry(0, 0, width() - 36 - 16, rowHeight);
    closeButton_->move(width() - 36, buttonTop);
  } else {
    if (options_.leading) options_.leading->setGeometry(0, 0, width() - 36, rowHeight);
    openButton_->move(width() - 36, buttonTop);
  }
}

void HalvexSearchBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void HalvexSearchBar::paintEvent(QPaintEvent*) {
  if (dividerOpacity() <= 0) return;
  QPainter painter(this);
  painter.setOpacity(dividerOpacity());
  painter.fillRect(QRect(0, height() - 1, width(), 1), palette::lightGrey);
}

}  // namespace halvex::ui_library
