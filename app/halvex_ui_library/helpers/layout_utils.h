#pragma once

class QLayout;
class QWidget;

namespace halvex::ui_library {

// Empties a layout that is about to be filled again. The old widgets are hidden, taken out
// of the widget tree at once and deleted later: they may hold the button whose click got us
// here, and a findChild() before the event loop turns must not find them any more.
// Inner layouts are emptied the same way.
void clearLayout(QLayout* layout);
// One such widget: hidden, out of the tree at once, deleted later.
void discardWidget(QWidget* widget);
// After filling it again: shows the new widgets now rather than by the layout's deferred show, so a
// scrolled page is never laid out for a moment without them (it would jump to the top and back).
// Widgets hidden on purpose stay hidden.
void showFilledLayout(QLayout* layout);

}  // namespace halvex::ui_library
