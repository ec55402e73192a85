// Exits with the code given as the first argument; with a second argument, first writes every
// further argument, one per line, to the file it names (to show what arrived).
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc >= 3) {
    std::ofstream out(argv[2]);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
  }
  return static_cast<int>(std::strtoul(argv[1], nullptr, 0) & 0xFF);
}
