// The serial worker's own share of a bus round trip at 38400 baud: one command and its answer
// through the channel, its worker and the native library, against the bus simulator on a
// pseudo-terminal (no wire time there, and the simulator answers at once). What the loop measures
// beyond the bus's 2 ms quiet time is the software's overhead; the "share" counter relates it
// to a real round trip (overhead + wire time of command and answer + quiet time).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/async/tasks.h"
#include "usb_plugin/ykn_serial_channel.h"

namespace {

using halvex::usb_plugin::Bytes;
using halvex::usb_plugin::YknSerialChannel;

const Bytes kReadBlock{0x21, 0x71, 0x01, 0x80, 0xD1};
constexpr double kBitsPerByte = 11.0;  // start, 8 data, 2 stop bits
constexpr double kBaud = 38400.0;
constexpr double kCommandDelayMs = 2.0;

QCoro::Task<void> roundTrip(YknSerialChannel& channel) {
  co_await channel.sendPacket(kReadBlock);
  auto result = co_await channel.readPacket();
  if (!result.packet) throw std::runtime_error("no answer");
}

void BM_RoundTrip38400(benchmark::State& state) {
  qvbus::Simulator bus;
  bus.setTurnaround(std::chrono::microseconds(0));
  bus.addDevice(0x01).onCommand(0x71, [](qvbus::Device&, const qvbus::Bytes&) { return qvbus::Answer::ok({0x12, 0x34}); });
  YknSerialChannel channel(bus.slavePath());
  halvex::blockOn(channel.open(38400));
  halvex::blockOn(roundTrip(channel));  // warm-up
  for (auto _ : state) halvex::blockOn(roundTrip(channel));
  halvex::blockOn(channel.close());

  const double wireMs = (kReadBlock.size() + 5) * kBitsPerByte / kBaud * 1000.0;
  state.counters["wire_ms"] = wireMs;
  state.counters["quiet_ms"] = kCommandDelayMs;
}
BENCHMARK(BM_RoundTrip38400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints the share once the trip time is known: overhead / (overhead + wire + quiet).
class ShareReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double tripMs = run.GetAdjustedRealTime();
      const double wireMs = run.counters.at("wire_ms");
      const double overheadMs = std::max(0.0, tripMs - kCommandDelayMs);
      const double share = overheadMs / (overheadMs + wireMs + kCommandDelayMs);
      std::printf("worker overhead per round trip: %.3f ms; share of a real 38400-baud round trip: %.3f\n",
                  overheadMs, share);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
