// Writes one text value below the current user's keys: key_writer <sub-key> <name> <value>.
#include "platform/key_tree.h"

int main(int argc, char** argv) {
  using halvex::platform::KeyTree;
  if (argc != 4) return 2;
  if (KeyTree::createKey(halvex::platform::kHkeyCurrentUser, argv[1]) != 0) return 1;
  return KeyTree::setValue(halvex::platform::kHkeyCurrentUser, argv[1], argv[2], std::string(argv[3])) == 0 ? 0 : 1;
}
