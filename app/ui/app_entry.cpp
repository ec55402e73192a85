#include "application/app_entry.h"

#include <QLabel>
#include <QWidget>

namespace halvex::app {

int startApplication(int, char**) {
  // Placeholder window until the start-up sequence is in place.
  auto* window = new QLabel("Halvex Ovrella");
  window->setWindowTitle("Halvex Ovrella");
  window->setMinimumSize(360, 200);
  window->show();
  return 0;
}

}  // namespace halvex::app
