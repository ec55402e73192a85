// Opens the named event and sets it: event_setter <name>.
#include "platform/named_event.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  uint32_t error = 0;
  intptr_t event = halvex::platform::createEvent(true, false, std::string(argv[1]), error);
  if (event == 0) return 1;
  return halvex::platform::setEvent(event) == 0 ? 0 : 1;
}
