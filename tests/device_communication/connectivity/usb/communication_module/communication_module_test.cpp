/*
 * Runs the RS-485 settings handler against a simulated module that keeps its info blocks in a map.
 * Requests go from the handler through the configurator to the fake client, whose answer function
 * reads or changes that map. Blocks 1, 2, 3 and 7 carry the data, while a command in block 0,
 * followed by block 7 with its execute bit, makes the module act. The tests therefore check the
 * recorded requests and their order as well as the decoded settings.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// An RS-485 module behind the info-block commands. A write handshake (command 2) takes the
// blocks over; `alter` changes what the module then reports.
struct Module {
  // Each block is five bytes, and a write request carries the block number in front of them. Block
  // 1 starts with source point, mode and max master, block 2 with the instance number, high byte
  // first. Block 7 starts with flags and address and has the baud rate in its fourth byte.
  std::map<int, Bytes> blocks{{0, {10, 0, 0, 0, 0}}, {1, {0, 1, 5, 0, 0}}, {2, {0, 0, 1, 2, 0}},
                              {3, {0, 0, 0, 0, 0}}, {7, {0x01, 12, 0, 2, 1}}};
  bool moduleCodeValid = true;
  std::function<void(std::map<int, Bytes>&)> alter;
  std::shared_ptr<test::FakeQvBusClient> client = std::make_shared<test::FakeQvBusClient>();
  // Has to stay below client, which its initialiser uses, because members are initialised in
  // declaration order.
  std::shared_ptr<CommunicationModuleConfiguratorImpl> configurator =
      std::make_shared<CommunicationModuleConfiguratorImpl>(client, AddressMode::qv_2, std::chrono::milliseconds(30));

  // The answer function keeps this, so a Module must stay where it was built for as long as its
  // client is used.
  Module() {
    client->answer = [this](const QvRequest& r) -> QvResponse {
      EXPECT_EQ(r.addressMode, AddressMode::qv_2);
      const int block = r.params.at(0);
      if (r.operation.opCode == QvOpCode::getInfofield) {
        Bytes b = blocks[block];
        if (block == 0 && !moduleCodeValid) b[0] = 0;
        return {b};
      }
      Bytes data(r.params.begin() + 1, r.params.end());
      if (block == 0) {  // the module code is the module's own
        // Just the command is taken over; it waits here until the execute bit arrives in block 7.
        blocks[0][1] = data[1];
        return {};
      }
      if (block == 7 && (data[0] & 0x08)) {
        // The bit is cleared before the block is stored, so a later read does not show it: 0x09
        // becomes 0x01.
        data[0] &= ~0x08;
        if (blocks[0][1] == 2 && alter) {
          // Block 7 is stored first, so that alter works on the newly written settings and its
          // change is what the read-back finds.
          blocks[7] = data;
          alter(blocks);
          return {};
        }
        if (blocks[0][1] == 3) return {};  // a read handshake leaves the settings as they are
      }
      blocks[block] = data;
      return {};
    };
  }
  size_t writes() const {
    size_t n = 0;
    for (auto& c : client->calls) n += c.request.operation.opCode == QvOpCode::setInfofield;
    return n;
  }
};

// Returns the message of the error, or an empty text when it has none. The caller names E, which
// also catches types derived from it; another std::exception is recorded as a test failure with
// its text.
template <typename E, typename R>
std::string errorText(const R& result) {
  EXPECT_TRUE(result.isError());
  try {
    result.errorResponse()->rethrow();
  } catch (const E& e) {
    return e.message().value_or("");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected " << e.what();
  }
  return {};
}

TEST(CommunicationModuleSettings, ReadDecodesTheBlocks) {
  Module module;
  module.blocks[2] = {0x01, 0x02, 0x03, 0x04, 0};
  CommunicationModuleSettingsHandlerImpl handler({});
  auto result = test::runTask(handler.getCommunicationModuleSettings(module.configurator));
  ASSERT_TRUE(result.isSuccess());
  const auto& s = *result.successResponse();
  EXPECT_TRUE(s.enableTerminationResistor);
  EXPECT_FALSE(s.resetToFactoryDefault);
  EXPECT_EQ(s.address, 12);
  EXPECT_EQ(s.baudrate, CommunicationModuleBaudrate::baudrate38400);
  EXPECT_EQ(s.format, CommunicationModuleFormat::format8N1);
  EXPECT_EQ(s.sourcePoint, CommunicationModuleSourcePoint::sourceAnalog);
  EXPECT_EQ(s.moduleMode, CommunicationModuleMode::bACNetMode);
  EXPECT_EQ(s.maxMaster, 5);
  EXPECT_EQ(s.instanceNumber, 0x01020304);
  // First the probe for a module (block 0), then the read handshake: command 3 in block 0, block 7
  // with the execute bit.
  EXPECT_EQ(module.client->calls[0].request.params, (Bytes{0}));
  EXPECT_EQ(module.client->calls[3].request.params, (Bytes{0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(module.client->calls[4].request.params, (Bytes{7, 0x09, 12, 0, 2, 1}));

  // An unknown mode is tolerated and decoded as invalid, while an unknown baud rate, set further
  // down, ends the read with an error.
  module.blocks[1][1] = 7;
  result = test::runTask(handler.getCommunicationModuleSettings(module.configurator));
  EXPECT_EQ(result.successResponse()->moduleMode, CommunicationModuleMode::invalid);
  module.blocks[7][3] = 9;
  EXPECT_EQ(errorText<GeneralDeviceCommunicationException>(
                test::runTask(handler.getCommunicationModuleSettings(module.configurator))),
            "Unknown RS-485 baud rate value 9");
}

TEST(CommunicationModuleSettings, AModuleWithoutAValidCodeIsReported) {
  Module module;
  // Byte 0 of block 0 now reads as 0. The handler must stop at this probe, before it writes to
  // something that may not be such a module.
  module.moduleCodeValid = false;
  CommunicationModuleSettingsHandlerImpl handler({});
  EXPECT_EQ(errorText<InfofieldCommunicationException>(
                test::runTask(handler.getCommunicationModuleSettings(module.configurator))),
            "Module Code not valid");
  EXPECT_EQ(module.writes(), 0u);
}

TEST(CommunicationModuleSettings, CancellingAfterTheSettingsBlockSendsNoHandshake) {
  Module module;
  int checks = 0;
  // The first check answers false and the second true, which puts the cancellation before the
  // handshake, the first step of a read that writes.
  CommunicationModuleSettingsHandlerImpl handler([&] { return ++checks >= 2; });
  EXPECT_EQ(errorText<UserCanceledCommunicationException>(
                test::runTask(handler.getCommunicationModuleSettings(module.configurator))),
            "User cancelled operation");
  EXPECT_EQ(module.writes(), 0u);
}

struct BlockCase {
  CommunicationModuleMode mode;
  int address;
  uint8_t sentAddress;
};
class SettingsBlock : public testing::TestWithParam<BlockCase> {};

// BACnet caps the address at 247, so 300 becomes 247, but it allows 0, which Modbus raises to 1.
// In the qvMode and invalid cases the address 55 is sent as 0.
TEST_P(SettingsBlock, LimitsTheAddressByMode) {
  CommunicationModuleSettings s;
  s.moduleMode = GetParam().mode;
  s.address = GetParam().address;
  s.setAsFactoryDefault = true;
  s.baudrate = CommunicationModuleBaudrate::baudrate115200;
  s.format = CommunicationModuleFormat::format8O1;
  s.baseAddress = 3;
  EXPECT_EQ(CommunicationModuleSettingsHandlerImpl::settingsBlockOf(s), (Bytes{0x04, GetParam().sentAddress, 3, 4, 3}));
}
INSTANTIATE_TEST_SUITE_P(Modes, SettingsBlock,
                         testing::Values(BlockCase{CommunicationModuleMode::bACNetMode, 300, 247},
                                         BlockCase{CommunicationModuleMode::bACNetMode, 0, 0},
                                         BlockCase{CommunicationModuleMode::modbusMode, 0, 1},
                                         BlockCase{CommunicationModuleMode::modbusMode, 17, 17},
                                         BlockCase{CommunicationModuleMode::qvMode, 55, 0},
                                         BlockCase{CommunicationModuleMode::invalid, 55, 0}));

TEST(CommunicationModuleSettings, WriteSendsTheBlocksThenTheHandshake) {
  Module module;
  CommunicationModuleSettingsHandlerImpl handler({});
  CommunicationModuleSettings s;
  s.moduleMode = CommunicationModuleMode::invalid;
  s.sourcePoint = CommunicationModuleSourcePoint::invalid;
  s.instanceNumber = 0x0A0B0C0D;
  s.maxMaster = 127;
  module.alter = [](auto&) {};
  test::runTask(handler.setCommunicationModuleSettings(module.configurator, s));
  std::vector<Bytes> writes;
  for (auto& c : module.client->calls)
    if (c.request.operation.opCode == QvOpCode::setInfofield) writes.push_back(c.request.params);
  ASSERT_GE(writes.size(), 5u);
  // The invalid source point and the invalid mode both go out as 0xFF, in front of max master.
  EXPECT_EQ(writes[0], (Bytes{1, 0xFF, 0xFF, 127, 0, 0}));
  EXPECT_EQ(writes[1], (Bytes{2, 0x0A, 0x0B, 0x0C, 0x0D, 0}));
  EXPECT_EQ(writes[2], (Bytes{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(writes[3], (Bytes{0, 0, 2, 0, 0, 0}));
  // Block 7 has to follow the others, since its execute bit makes the module take over what they
  // brought. Writes after the fifth, such as those of a read-back, are not checked.
  EXPECT_EQ(writes[4], (Bytes{7, 0x08, 0, 0, 0, 0}));
}

// The read-back compares what the written protocol uses: max master and the device instance are
// BACnet MS/TP settings, so a difference there fails a BACnet write and not a Modbus write.
TEST(CommunicationModuleSettings, ReadBackComparesTheFieldsOfTheWrittenProtocol) {
  struct Case {
    CommunicationModuleMode mode;
    std::function<void(std::map<int, Bytes>&)> alter;
    bool succeeds;
  };
  // Each alteration flips the lowest bit of one field, so the module reports a value that is one
  // off: max master 64 becomes 65, instance 4000 becomes 4001 and address 20 becomes 21.
  auto maxMaster = [](std::map<int, Bytes>& b) { b[1][2] ^= 1; };
  auto instance = [](std::map<int, Bytes>& b) { b[2][3] ^= 1; };
  auto address = [](std::map<int, Bytes>& b) { b[7][1] ^= 1; };
  auto nothing = [](std::map<int, Bytes>&) {};
  // In qvMode the address is not part of the comparison, so an altered one still succeeds, whereas
  // the same change fails a Modbus write.
  const std::vector<Case> cases{
      {CommunicationModuleMode::bACNetMode, nothing, true},  {CommunicationModuleMode::bACNetMode, maxMaster, false},
      {CommunicationModuleMode::bACNetMode, instance, false}, {CommunicationModuleMode::modbusMode, maxMaster, true},
      {CommunicationModuleMode::modbusMode, instance, true},  {CommunicationModuleMode::modbusMode, address, false},
      {CommunicationModuleMode::qvMode, address, true},
  };
  for (const auto& c : cases) {
    Module module;
    module.alter = c.alter;
    CommunicationModuleSettingsHandlerImpl handler({});
    CommunicationModuleSettings s;
    s.moduleMode = c.mode;
    s.address = 20;
    s.maxMaster = 64;
    s.instanceNumber = 4000;
    auto result = test::runTask(handler.setCommunicationModuleSettings(module.configurator, s));
    EXPECT_EQ(result.isSuccess(), c.succeeds) << toString(c.mode);
    if (!c.succeeds) {
      EXPECT_EQ(errorText<GeneralDeviceCommunicationException>(result),
                "Rs485 parameters not set correctly, differ after readback!");
    }
  }
}

}  // namespace
}  // namespace halvex::usb
