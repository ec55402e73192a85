/*
 * Both wrappers hold at most one widget in a column without margins or spacing, so they add
 * nothing to its size; what they hold is settled once, in the constructor.
 */
#include "halvex_ui_library/layouts/structural_wrappers.h"

#include <QVBoxLayout>

namespace halvex::ui_library {
namespace {

void holdOnly(QWidget* holder, QWidget* content) {
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Adding the content also makes the holder its parent and so its owner.
  if (content) layout->addWidget(content);
}

}  // namespace

// An empty builder counts as a false condition: calling an empty std::function would throw.
ConditionalParentWidget::ConditionalParentWidget(QWidget* child, bool condition,
                                                 std::function<QWidget*(QWidget*)> parentBuilder, QWidget* parent)
    : QWidget(parent), child_(child), shown_(condition && parentBuilder ? parentBuilder(child) : child) {
  holdOnly(this, shown_);
}

OptionalWidget::OptionalWidget(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  holdOnly(this, child_);
  if (!child_) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(false);  // a hidden widget takes no space, nor the layout's spacing around it
  }
}

QSize OptionalWidget::sizeHint() const { return child_ ? QWidget::sizeHint() : QSize(0, 0); }
QSize OptionalWidget::minimumSizeHint() const { return child_ ? QWidget::minimumSizeHint() : QSize(0, 0); }

}  // namespace halvex::ui_library
