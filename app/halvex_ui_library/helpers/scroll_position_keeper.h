#pragma once
#include <QObject>

class QScrollArea;

namespace halvex::ui_library {

// Keeps a scroll area where the user left it while its content is rebuilt (live values, a write):
// a content that shrinks for a moment clamps the position, and the kept one comes back as soon as
// the content is tall enough again, also when it is laid out later or after being hidden. Any
// other change of the position (the user, a scroll to a card) is the new one to keep.
class ScrollPositionKeeper : public QObject {
public:
  explicit ScrollPositionKeeper(QScrollArea* area);
  // Takes over a position kept elsewhere: a scroll area built anew for the same content.
  ScrollPositionKeeper(QScrollArea* area, int kept);

  // After the content is rebuilt: back to the kept position when the content allows it.
  void restore();
  // The position the user left, also while a shorter content holds the area above it.
  int kept() const { return kept_; }

private:
  QScrollArea* area_;
  int kept_ = 0;
  bool restoring_ = false;
};

}  // namespace halvex::ui_library
