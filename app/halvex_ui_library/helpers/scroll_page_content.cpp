#include "halvex_ui_library/helpers/scroll_page_content.h"

#include <algorithm>

namespace halvex::ui_library {

namespace {
constexpr const char* kSqueezable = "halvexSqueezable";
}

void ScrollPageContent::markSqueezable(QWidget* widget) { widget->setProperty(kSqueezable, true); }

int ScrollPageContent::heightForWidth(int width) const {
  int height = QWidget::heightForWidth(width);
  if (height < 0) return height;
  // What the squeezable parts ask for lies in the total of a column; they may have none of it.
  for (const QWidget* part : findChildren<QWidget*>())
    if (part->property(kSqueezable).toBool() && part->isVisibleTo(this)) height -= part->sizeHint().height();
  return std::max(height, 0);
}

}  // namespace halvex::ui_library
