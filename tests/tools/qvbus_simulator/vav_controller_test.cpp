#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "qvbus_simulator/vav_controller.h"

namespace halvex::simulation {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kBus = 0x02;
constexpr uint8_t kSetData = 110, kGetData = 111;
constexpr int kStopped = 1, kAutomatic = 0;

// The delivered controller profile's device on a line, with a rig whose unit has 150 Pa at its
// nominal flow of 800 m³/h, driven at a reference flow of 750 m³/h; the controller still holds
// 100 Pa from the factory. Commands reach it as the bus carries them to it.
class VavControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    profile = loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000002");
    ASSERT_TRUE(profile);
    ASSERT_TRUE(isVavControllerProfile(*profile));
    vav = installVavController(bus, kBus, *profile,
                               {SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12), "Simulated VAV unit",
                                {{"VolumeFlowNominal", NumberPropertyValue{8000}},
                                 {"VolumeFlowReference", NumberPropertyValue{7500}},
                                 {"DeltaPressureNominal", NumberPropertyValue{1000}},
                                 {"DeviceName", StringPropertyValue{"Factory name"}}}},
                               150, [this](const std::string& line) {
                                 std::lock_guard lock(mutex);
                                 reports.push_back(line);
                               });
  }

  uint32_t pool(const std::string& name) const { return static_cast<uint32_t>(*profile->getDevicePropertyByName(name)->poolId); }
  std::optional<qvbus::Answer> write(const std::string& name, qvbus::Bytes data) {
    const auto number = pool(name);
    qvbus::Bytes parameters{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
    parameters.insert(parameters.end(), data.begin(), data.end());
    return bus.command(kBus, kSetData, parameters);
  }
  void writeTenths(const std::string& name, double raw) {
    const auto value = static_cast<uint16_t>(raw);
    ASSERT_EQ(write(name, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)})->kind, qvbus::Answer::Kind::ok);
  }
  std::optional<qvbus::Answer> readPool(const std::string& name) {
    const auto number = pool(name);
    return bus.command(kBus, kGetData, {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)});
  }
  // A two-byte data point as the bus reads it (raw: tenths for flows and pressures).
  double read(const std::string& name) {
    const auto answer = readPool(name);
    if (!answer || answer->kind != qvbus::Answer::Kind::ok || answer->data.size() < 2) {
      ADD_FAILURE() << "no answer to reading " << name;
      return -1;
    }
    return answer->data[0] * 256.0 + answer->data[1];
  }
  double held(const std::string& name) {
    double value = 0;
    bus.withDeviceOf(vav->device->identity, [&](qvbus::Device& d) { value = vavPoolNumber(d, *vav, name); });
    return value;
  }
  bool reported(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const auto& line : reports)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  qvbus::Simulator bus;
  std::optional<DeviceProfile> profile;
  std::shared_ptr<VavControllerState> vav;
  std::mutex mutex;
  std::vector<std::string> reports;
};

// The samples a calibration takes with the motor stopped sit at the unit's pressure for the
// reference flow (150 Pa × (750 / 800)² = 131.8 Pa); scaling their average to the nominal flow
// finds the unit's 150 Pa, and once that is written the controller's flow is the rig's flow.
TEST_F(VavControllerTest, StoppedMotorGivesTheRigsPressureAndTheCalibratedControllerShowsTheRigsFlow) {
  ASSERT_EQ(write("MotorMode", {kStopped})->kind, qvbus::Answer::Kind::ok);
  EXPECT_TRUE(reported("has its motor stopped"));
  std::vector<double> samples;
  for (int i = 0; i < 6; ++i) samples.push_back(read("ActualDeltaPressure"));
  for (double sample : samples) EXPECT_NEAR(sample, 1318, 1.5);
  // Before: the factory's 100 Pa makes the flow read high.
  EXPECT_NEAR(read("ActualVolumeFlow"), 8000 * std::sqrt(1318 / 1000.0), 5);

  const double average = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
  const double result = std::round(average * std::pow(8000.0 / 7500.0, 2));
  EXPECT_NEAR(result, 1500, 2);
  writeTenths("DeltaPressureNominal", result);
  EXPECT_TRUE(reported("holds the differential pressure at nominal flow 150."));
  EXPECT_NEAR(read("ActualVolumeFlow"), 7500, 6);
  EXPECT_EQ(held("DeltaPressureNominal"), result);
}

// In automatic mode the damper hunts, so the pressure moves from read to read; a reference flow
// of 0 gives no pressure, which a calibration refuses as too low.
TEST_F(VavControllerTest, AutomaticModeMovesThePressureAndNoFlowGivesNone) {
  ASSERT_EQ(write("MotorMode", {kAutomatic})->kind, qvbus::Answer::Kind::ok);
  std::vector<double> pressures;
  for (int i = 0; i < 8; ++i) pressures.push_back(read("ActualDeltaPressure"));
  const auto [low, high] = std::minmax_element(pressures.begin(), pressures.end());
  EXPECT_GT(*high - *low, 50);
  writeTenths("VolumeFlowReference", 0);
  EXPECT_EQ(read("ActualDeltaPressure"), 0);
  EXPECT_EQ(read("ActualVolumeFlow"), 0);
}

TEST_F(VavControllerTest, PoeCommandsSwitchTheModule) {
  EXPECT_EQ(held("ModulePoeEnabled"), 0);
  ASSERT_EQ(write("ModulePoeEnabled", {1})->kind, qvbus::Answer::Kind::ok);
  EXPECT_EQ(held("ModulePoeEnabled"), 1);
  EXPECT_TRUE(reported("has PoE on"));
  ASSERT_EQ(write("ModulePoeEnabled", {0})->kind, qvbus::Answer::Kind::ok);
  EXPECT_EQ(held("ModulePoeEnabled"), 0);
  EXPECT_TRUE(reported("has PoE off"));
}

// Both commands answer, then the controller hears nothing for its restart time and has forgotten
// the bus login; the reset first puts the factory values back. The command data points read 0.
TEST_F(VavControllerTest, ResetRestoresTheFactoryValuesAndBothCommandsRestartTheController) {
  for (const std::string command : {"ResetConfigurationCommand", "RestartCommand"}) {
    SCOPED_TRACE(command);
    reports.clear();
    writeTenths("DeltaPressureNominal", 1500);
    ASSERT_EQ(write("ModulePoeEnabled", {1})->kind, qvbus::Answer::Kind::ok);
    bus.withDeviceOf(vav->device->identity, [this](qvbus::Device&) {
      vav->device->standard->loggedIn = true;
      vav->restartTime = 1h;
    });
    ASSERT_EQ(write(command, {1})->kind, qvbus::Answer::Kind::ok);
    EXPECT_TRUE(reported("restarts"));
    EXPECT_EQ(readPool("DeltaPressureNominal")->kind, qvbus::Answer::Kind::none);
    EXPECT_FALSE(vav->device->standard->loggedIn);
    const bool reset = command == "ResetConfigurationCommand";
    EXPECT_EQ(reset, reported("reset its configuration to the factory values"));
    EXPECT_EQ(held("DeltaPressureNominal"), reset ? 1000 : 1500);
    EXPECT_EQ(held("ModulePoeEnabled"), reset ? 0 : 1);
    EXPECT_EQ(held(command), 0);

    bus.withDeviceOf(vav->device->identity, [this](qvbus::Device&) { vav->offlineUntil = qvbus::Clock::now(); });  // time passed
    EXPECT_EQ(read("DeltaPressureNominal"), reset ? 1000 : 1500);
    EXPECT_TRUE(reported("is back on the bus"));
    EXPECT_EQ(read("VolumeFlowNominal"), 8000);  // measured and fixed values are no settings
  }
}

}  // namespace
}  // namespace halvex::simulation
