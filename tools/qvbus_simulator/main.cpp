// qvbus_simulator [bus code in hex]...: a line of bus devices on a pseudo-terminal. Prints the
// port name to open, then answers until interrupted. Each device answers op code 0x71 (read
// block) with its pool of that number, and every other command with "unknown command".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "qvbus_simulator/qvbus_simulator.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
}

int main(int argc, char** argv) {
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  qvbus::Simulator bus;
  for (int i = 1; i < argc || i == 1; ++i) {
    const uint8_t code = i < argc ? static_cast<uint8_t>(std::strtoul(argv[i], nullptr, 16)) : 0x01;
    auto& device = bus.addDevice(code);
    device.pools[1] = {0x12, 0x34};
    device.onCommand(0x71, [](qvbus::Device& d, const qvbus::Bytes& p) {
      if (p.empty() || !d.pools.count(p[0])) return qvbus::Answer::error(17);
      return qvbus::Answer::ok(d.pools[p[0]]);
    });
    std::printf("device at bus code 0x%02X\n", code);
  }
  std::printf("%s\n", bus.slavePath().c_str());
  std::fflush(stdout);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
