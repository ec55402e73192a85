/*
 * Empties layouts and shows refilled ones, following nested layouts by recursion.
 */
#include "halvex_ui_library/helpers/layout_utils.h"

#include <QLayout>
#include <QWidget>

namespace halvex::ui_library {

void discardWidget(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      discardWidget(w);
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    // For an inner layout the item is the layout itself, by now empty; for a widget it is just the
    // wrapper.
    delete item;
  }
}

void showFilledLayout(QLayout* layout) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* w = item->widget()) {
      // A new widget also counts as hidden; the attribute tells it from one hidden by a call.
      if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->show();
    } else if (QLayout* inner = item->layout()) {
      showFilledLayout(inner);
    }
  }
}

}  // namespace halvex::ui_library
