#include "halvex_ui_library/helpers/fitting_scroll_area.h"

#include <QCoreApplication>
#include <QEvent>

namespace halvex::ui_library {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

int FittingScrollArea::heightForWidth(int width) const {
  const QWidget* content = widget();
  if (!content) return 0;
  const int frame = 2 * frameWidth();
  const int inner = width - frame;
  const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
  return std::max(height, content->minimumSizeHint().height()) + frame;
}

QSize FittingScrollArea::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  const int width = content->sizeHint().width() + frame;
  return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

bool FittingScrollArea::event(QEvent* event) {
  const bool handled = QScrollArea::event(event);
  if (event->type() == QEvent::LayoutRequest) {
    // The content grew or shrank: so does the room this area asks for, and the pages around it lay
    // out in this same turn (one posted request per level, else the content shows cut for a while).
    updateGeometry();
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
      QCoreApplication::sendPostedEvents(w, QEvent::LayoutRequest);
  }
  return handled;
}

}  // namespace halvex::ui_library
