// Reading the full configuration of the delivered bus actuator profile over the YKN link at
// 38400 baud, against the bus simulator on a pseudo-terminal. The reference is what the bus
// itself needs for the telegrams of that read: their wire time (command and answer, 11 bits a
// byte) plus the specified quiet time after each answer. The pseudo-terminal carries no wire
// time, so the time on a real line is the measured time plus the wire time; the ratio of that to
// the reference shows how close the software comes to the line (1 = no overhead at all).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "device_communication/device/connection/connection_holders.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/async/tasks.h"
#include "simulated_bus_actuator.h"

namespace {

using namespace halvex;
using namespace halvex::usb;

constexpr double kBitsPerByte = 11.0;
constexpr double kBaud = 38400.0;
constexpr double kQuietMs = 2.0;  // command delay after an answer at 38400 baud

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

void BM_ReadFullConfiguration38400(benchmark::State& state) {
  qvbus::Simulator bus;
  bus.setTurnaround(std::chrono::microseconds(0));
  test::SimulatedBusActuator::install(bus, busCode(AddressMode::pp));
  auto wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
  auto connector = std::make_shared<UsbDeviceConnector>(
      wrapper,
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       std::make_shared<DefaultUiProfileRepository>(), makeConnectionStateListener(),
                                       nullptr},
      [] {});
  blockOn(connector->open());
  auto connected = blockOn(connector->connect());
  // The same device over a link that counts what travels.
  auto link = std::make_shared<CountingLink>(connector->link());
  auto device = std::make_shared<UsbHalvexDevice>(AddressMode::pp, BaudRate::cbr_38400, connected->deviceProfile(),
                                                  YknWiredQvBusClient::create(link), connected->physicalChannel(),
                                                  connected->uiProfile(), connected->metadata());
  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::servicePlug);
  size_t telegrams = 0;
  double wire = 0;
  for (auto _ : state) {
    link->telegrams = link->bytes = 0;
    blockOn(device->readConfiguration(properties));
    telegrams = link->telegrams;
    wire = static_cast<double>(link->bytes) * kBitsPerByte / kBaud * 1000.0;
  }
  blockOn(wrapper->close());
  state.counters["data_points"] = static_cast<double>(properties.size());
  state.counters["telegrams"] = static_cast<double>(telegrams);
  state.counters["wire_ms"] = wire;
  state.counters["quiet_ms"] = static_cast<double>(telegrams) * kQuietMs;
}
BENCHMARK(BM_ReadFullConfiguration38400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double measured = run.GetAdjustedRealTime();
      const double wire = run.counters.at("wire_ms");
      const double quiet = run.counters.at("quiet_ms");
      std::printf("full configuration read: %.1f ms measured without wire time; bus needs %.1f ms wire + %.1f ms quiet; "
                  "on a real line %.1f ms, ratio %.2f\n",
                  measured, wire, quiet, measured + wire, (measured + wire) / (wire + quiet));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
