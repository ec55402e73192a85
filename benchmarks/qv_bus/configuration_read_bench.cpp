// Reading the full configuration of the delivered bus actuator profile over the YKN link, against
// the bus simulator on a pseudo-terminal that emulates the wire: every byte takes its time at the
// line's speed and the device answers once the command has crossed. The reference is what the bus
// itself needs for the telegrams of that read: their wire time (command and answer) plus the
// quiet time between each answer and the next command. The printed ratio of measured to reference
// time shows how close the software comes to the line (1 = no time of its own at all); it is given
// for the mean read and for the median read, since on a loaded machine a few stalls of other
// programs' making weigh heavily on the mean. With wire time the simulator listens actively, so
// this program keeps one processor busy while it runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "application/device_connection/connection_holders.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/async/tasks.h"
#include "simulated_bus_actuator.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"

namespace {

using namespace halvex;
using namespace halvex::usb;

// The quiet time after an answer at each speed, in ms.
double quietMs(int baud) {
  switch (baud) {
    case 1200: return 9.0;
    case 9600: return 3.0;
    default: return 2.0;
  }
}

// Passes everything to the gateway's link and counts the bytes of each command and its answer.
class CountingLink final : public QvBusLink {
public:
  explicit CountingLink(std::shared_ptr<QvBusLink> inner) : inner_(std::move(inner)) {}
  QCoro::Task<void> sendPacket(std::vector<uint8_t> telegram) override {
    ++telegrams;
    bytes += telegram.size();
    auto inner = inner_;
    co_await inner->sendPacket(std::move(telegram));
  }
  QCoro::Task<std::vector<uint8_t>> readPacket() override {
    auto inner = inner_;
    auto answer = co_await inner->readPacket();
    bytes += answer.size();
    co_return answer;
  }
  QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds t) override {
    auto inner = inner_;
    co_return co_await inner->isForeignBusMasterActive(t);
  }
  QCoro::Task<void> change(BaudRate rate, bool masterMode) override {
    auto inner = inner_;
    co_await inner->change(rate, masterMode);
  }
  BaudRate baudRate() const override { return inner_->baudRate(); }

  size_t telegrams = 0;
  size_t bytes = 0;

private:
  std::shared_ptr<QvBusLink> inner_;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The pseudo-terminal's own part of each gap: how long a byte written on one side takes until a
// reader listening actively on the other side has it, median over writes that follow a rest as
// long as a quiet time. The gap after each quiet time holds it twice (the answer in, the next
// command out); no code on this side of the line can save it.
double handOverMicros(int from, int to) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stop{false};
  std::atomic<Clock::rep> readAt{0};
  std::thread listener([&] {
    while (!stop) {
      pollfd p{to, POLLIN, 0};
      uint8_t bytes[16];
      if (poll(&p, 1, 0) == 1 && read(to, bytes, sizeof bytes) > 0) readAt = Clock::now().time_since_epoch().count();
    }
  });
  std::vector<double> samples;
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    readAt = 0;
    const uint8_t byte = 0x55;
    const auto written = Clock::now();
    if (write(from, &byte, 1) != 1) break;
    while (readAt == 0) {
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::time_point(Clock::duration(readAt.load())) - written).count());
  }
  stop = true;
  listener.join();
  return median(samples);
}

void printLineHandOver() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  const double toDevice = handOverMicros(slave, master), fromDevice = handOverMicros(master, slave);
  std::printf("the pseudo-terminal hands a byte over in %.1f us towards the simulator and %.1f us back (median): "
              "%.3f ms of each gap after a quiet time are the line's own\n",
              toDevice, fromDevice, (toDevice + fromDevice) / 1000);
  close(slave);
  close(master);
}

void BM_ReadFullConfiguration(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const auto rate = static_cast<BaudRate>(baud);
  qvbus::Simulator bus;
  bus.setTurnaround(std::chrono::microseconds(0));
  test::SimulatedBusActuator::install(bus, busCode(AddressMode::pp));
  auto wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
  auto connector = std::make_shared<UsbDeviceConnector>(
      wrapper,
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(),
                                       nullptr},
      [] {});
  blockOn(connector->open());
  auto connected = blockOn(connector->connect());
  // The same device over a link that counts what travels, at the speed under test.
  auto link = std::make_shared<CountingLink>(connector->link());
  blockOn(link->change(rate, true));
  bus.setWireTime(true);
  auto device = std::make_shared<UsbHalvexDevice>(AddressMode::pp, rate, connected->deviceProfile(),
                                                  YknWiredQvBusClient::create(link), connected->physicalChannel(),
                                                  connected->uiProfile(), connected->metadata());
  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::servicePlug);
  const double byteMs = std::chrono::duration<double, std::milli>(qvbus::Simulator::byteTime(bus.lineSettings())).count();
  size_t telegrams = 0;
  double wire = 0;
  std::vector<double> overQuiet;  // how much later than the quiet time each next command left
  std::vector<double> reads;      // each read's time, ms
  std::vector<double> ends;       // before the first command and after the last answer, ms
  for (auto _ : state) {
    // Each read starts on a line at rest: the quiet time after the previous read's last answer
    // passes untimed, so a read holds one quiet time less than it has telegrams.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(quietMs(baud)) + 1));
    state.ResumeTiming();
    link->telegrams = link->bytes = 0;
    const size_t first = bus.received().size();
    const auto start = std::chrono::steady_clock::now();
    blockOn(device->readConfiguration(properties));
    const auto end = std::chrono::steady_clock::now();
    reads.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    telegrams = link->telegrams;
    wire = static_cast<double>(link->bytes) * byteMs;
    const auto received = bus.received();
    if (received.size() > first && received.back().answered)
      ends.push_back(std::chrono::duration<double, std::milli>((received[first].firstByte - start) +
                                                               (end - *received.back().answered))
                         .count());
    for (size_t i = first + 1; i < received.size(); ++i) {
      if (!received[i - 1].answered) continue;
      const auto gap = received[i].firstByte - *received[i - 1].answered;
      overQuiet.push_back(std::chrono::duration<double, std::milli>(gap).count() - quietMs(baud));
    }
  }
  blockOn(wrapper->close());
  state.counters["baud"] = baud;
  state.counters["data_points"] = static_cast<double>(properties.size());
  state.counters["telegrams"] = static_cast<double>(telegrams);
  state.counters["wire_ms"] = wire;
  state.counters["quiet_ms"] = static_cast<double>(telegrams - 1) * quietMs(baud);
  state.counters["after_quiet_ms"] = median(overQuiet);
  state.counters["median_read_ms"] = median(reads);
  state.counters["ends_ms"] = median(ends);
}
BENCHMARK(BM_ReadFullConfiguration)
    ->Arg(1200)
    ->Arg(9600)
    ->Arg(38400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(10.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double measured = run.GetAdjustedRealTime();
      const double wire = run.counters.at("wire_ms");
      const double quiet = run.counters.at("quiet_ms");
      const double telegrams = run.counters.at("telegrams");
      const double typical = run.counters.at("median_read_ms");
      // The mean takes in every stall of a loaded machine; the median read shows the usual case.
      std::printf("full configuration read at %.0f baud: %.1f ms measured on the emulated wire (mean; median "
                  "%.1f ms); the bus needs %.1f ms wire + %.1f ms quiet; ratio %.4f, median %.4f (%.3f ms of our "
                  "own per telegram, median %.3f ms; the next command leaves %.3f ms after the quiet time, "
                  "median; %.3f ms before the first command and after the last answer, median)\n",
                  double(run.counters.at("baud")), measured, typical, wire, quiet, measured / (wire + quiet),
                  typical / (wire + quiet), (measured - wire - quiet) / telegrams, (typical - wire - quiet) / telegrams,
                  double(run.counters.at("after_quiet_ms")), double(run.counters.at("ends_ms")));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printLineHandOver();
  benchmark::Shutdown();
  return 0;
}
