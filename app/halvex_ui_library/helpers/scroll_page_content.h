#pragma once
#include <QWidget>

namespace halvex::ui_library {

// The content of a scrolling page. A scroll area makes content with wrapped texts at least as
// high as it would like to be, so a picture that should give way in a low window would make the
// page scroll instead. Parts marked squeezable add nothing to that height: a low window squeezes
// them before the page scrolls.
class ScrollPageContent : public QWidget {
public:
  explicit ScrollPageContent(QWidget* parent = nullptr) : QWidget(parent) {}
  static void markSqueezable(QWidget* widget);
  int heightForWidth(int width) const override;
};

}  // namespace halvex::ui_library
