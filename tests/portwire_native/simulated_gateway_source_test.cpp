#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "support/recorded_device_source.h"

namespace halvex::portwire {
namespace {

// The pseudo-terminal of a bus simulator, listed as a YKN gateway beside the real devices.
TEST(SimulatedGatewaySourceTest, ListsOnlyExistingCharacterDevicesAsGateways) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto real = std::make_shared<test::RecordedDeviceSource>();
  real->plug(test::udevFixture("other_adapter"));

  const std::string list = std::string(name) + ":/dev/../etc/passwd:/tmp:/dev/no_such_device:/etc/passwd";
  setenv("HALVEX_SIMULATED_GATEWAY_PORTS", list.c_str(), 1);
  const auto devices = withSimulatedGateways(real)->presentDevices();
  unsetenv("HALVEX_SIMULATED_GATEWAY_PORTS");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].at("DEVNAME"), name);
  EXPECT_EQ(devices[1].at("ID_VENDOR_ID"), "0403");
  EXPECT_EQ(devices[1].at("ID_USB_DRIVER"), "ftdi_sio");

  EXPECT_EQ(withSimulatedGateways(real), real);  // no variable: the source itself
  close(master);
  close(slave);
}

}  // namespace
}  // namespace halvex::portwire
