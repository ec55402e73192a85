/*
 * Checks how memory reads, memory writes and slave pool accesses are cut into bus requests, and
 * how answers are cut back to the bytes asked for. The peek and poke invokers run against a fake
 * client that records its calls, so the recorded address, parameters and attempts can be compared
 * with values worked out by hand. The factories and the extractor need no client, and their
 * results are compared directly. Addresses go out high byte first. Login requests must also keep
 * their bytes out of printed text.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// The byte counts in expected must add up to count, because the joined answer is checked against
// both.
struct PeekCase {
  int count;
  std::vector<std::pair<int64_t, int>> expected;  // address, byte count per request
};

class PeekChunking : public testing::TestWithParam<PeekCase> {};

TEST_P(PeekChunking, SplitsIntoSixByteRequestsAndJoinsTheAnswers) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest& r) {
    // Each answer holds the low address byte repeated, so the join order is visible.
    return QvResponse{Bytes(r.params[2], r.params[1])};
  };
  auto bytes = test::runTask(QvPeekInvoker(client, AddressMode::qv_3).invoke(0x1000, GetParam().count, 2));
  // Has to be fatal: the loop indexes expected by call number and could run past its end.
  ASSERT_EQ(client->calls.size(), GetParam().expected.size());
  Bytes joined;
  for (size_t i = 0; i < client->calls.size(); ++i) {
    const auto& [address, count] = GetParam().expected[i];
    const auto& call = client->calls[i];
    EXPECT_EQ(call.request.addressMode, AddressMode::qv_3);
    EXPECT_EQ(call.request.operation, PredefinedQvOperations::peek(address));
    // For the third request of the 22 byte case, at 0x100C, this is 0x10, 0x0C, 6.
    EXPECT_EQ(call.request.params, (Bytes{uint8_t(address >> 8), uint8_t(address), uint8_t(count)}));
    EXPECT_EQ(call.attempts, 2);
    joined.insert(joined.end(), count, uint8_t(address));
  }
  EXPECT_EQ(bytes, joined);
  EXPECT_EQ(bytes.size(), size_t(GetParam().count));
}

// The sizes sit on and just past the chunk limit: 7 leaves a request of one byte, 12 must not add
// an empty third one, and 22 ends with 22 - 18 = 4 bytes at 0x1000 + 18 = 0x1012.
INSTANTIATE_TEST_SUITE_P(Sizes, PeekChunking,
                         testing::Values(PeekCase{6, {{0x1000, 6}}}, PeekCase{7, {{0x1000, 6}, {0x1006, 1}}},
                                         PeekCase{12, {{0x1000, 6}, {0x1006, 6}}},
                                         PeekCase{22, {{0x1000, 6}, {0x1006, 6}, {0x100C, 6}, {0x1012, 4}}}));

// A request holds two address bytes and up to four data bytes, so five bytes need a second one at
// 0x0100 + 4 with the byte left over, unpadded.
TEST(PokeInvoker, WritesFourByteChunksAtRisingAddresses) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  test::runTask(QvPokeInvoker(client, AddressMode::pp).invoke(0x0100, {1, 2, 3, 4, 5}));
  ASSERT_EQ(client->calls.size(), 2u);
  EXPECT_EQ(client->calls[0].request.params, (Bytes{0x01, 0x00, 1, 2, 3, 4}));
  EXPECT_EQ(client->calls[0].request.operation, PredefinedQvOperations::poke(0x0100));
  EXPECT_EQ(client->calls[1].request.params, (Bytes{0x01, 0x04, 5}));
  EXPECT_EQ(client->calls[1].request.operation, PredefinedQvOperations::poke(0x0104));
  // No attempts were passed to invoke, so the client's default must arrive.
  EXPECT_EQ(client->calls[1].attempts, QvBusClient::kDefaultAttempts);
}

// The length check has to come before the first request. FAIL returns from the test body, so the
// traffic check is reached through the catch.
TEST(PokeInvoker, RefusesEmptyDataWithoutTraffic) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  try {
    test::runTask(QvPokeInvoker(client, AddressMode::pp).invoke(0x0100, {}));
    FAIL() << "expected an argument error";
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Data must not be empty");
  }
  EXPECT_TRUE(client->calls.empty());
}

TEST(PeekInvoker, ErrorsOfTheClientPropagate) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest& r) -> QvResponse {
    // Twelve bytes from address 0 make requests at 0 and 6; matching the low address byte 6 lets
    // the first succeed and the second fail.
    if (r.params[1] == 0x06) throw std::runtime_error("link down");
    return QvResponse{Bytes(6, 0)};
  };
  EXPECT_THROW(test::runTask(QvPeekInvoker(client, AddressMode::pp).invoke(0, 12)), std::runtime_error);
  EXPECT_EQ(client->calls.size(), 2u);
}

struct PoolReadCase {
  int bytes;
  size_t nextBlocks;
};
class PoolReadRequests : public testing::TestWithParam<PoolReadCase> {};

// The first request fetches up to four bytes and each later one up to seven, so the number of
// blocks is (bytes - 4) / 7 rounded up, and zero for four bytes or fewer.
TEST_P(PoolReadRequests, OneGetDataThenSevenByteBlocks) {
  auto requests = QvSlavePoolAccessReadRequestFactory::createRequests(AddressMode::qv_1, GetParam().bytes, 50003);
  ASSERT_EQ(requests.size(), 1 + GetParam().nextBlocks);
  EXPECT_EQ(requests[0].operation, PredefinedQvOperations::getData());
  // 50003 is 0xC353.
  EXPECT_EQ(requests[0].params, (Bytes{0xC3, 0x53}));
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].operation, PredefinedQvOperations::getNextBlock());
    // Blocks are numbered from 1 and carry no pool address; that is sent in the first request
    // alone.
    EXPECT_EQ(requests[i].params, (Bytes{uint8_t(i)}));
    EXPECT_EQ(requests[i].addressMode, AddressMode::qv_1);
  }
}
// 11 = 4 + 7 still fits one block, 12 needs a second, and 22 leaves 18 bytes, which take three.
INSTANTIATE_TEST_SUITE_P(Sizes, PoolReadRequests,
                         testing::Values(PoolReadCase{1, 0}, PoolReadCase{4, 0}, PoolReadCase{5, 1},
                                         PoolReadCase{11, 1}, PoolReadCase{12, 2}, PoolReadCase{22, 3}));

struct PoolWriteCase {
  size_t bytes;
  std::vector<Bytes> params;
};
class PoolWriteRequests : public testing::TestWithParam<PoolWriteCase> {};

// Two of the six bytes in the first request go to the address, leaving four for data; a later one
// gives one byte to the block number and has five left.
TEST_P(PoolWriteRequests, FourBytesFirstThenFiveByteBlocks) {
  Bytes data;
  // Rising values reveal a byte that was lost, doubled or moved.
  for (size_t i = 0; i < GetParam().bytes; ++i) data.push_back(uint8_t(0xA0 + i));
  auto requests = QvSlavePoolAccessWriteRequestFactory::createRequests(AddressMode::pp, data, 0x1234);
  ASSERT_EQ(requests.size(), GetParam().params.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].operation,
              i == 0 ? PredefinedQvOperations::setData() : PredefinedQvOperations::setNextBlock());
    EXPECT_EQ(requests[i].params, GetParam().params[i]) << "request " << i;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Sizes, PoolWriteRequests,
    testing::Values(PoolWriteCase{2, {{0x12, 0x34, 0xA0, 0xA1}}},
                    PoolWriteCase{4, {{0x12, 0x34, 0xA0, 0xA1, 0xA2, 0xA3}}},
                    PoolWriteCase{9, {{0x12, 0x34, 0xA0, 0xA1, 0xA2, 0xA3}, {1, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}}},
                    PoolWriteCase{10,
                                  {{0x12, 0x34, 0xA0, 0xA1, 0xA2, 0xA3},
                                   {1, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8},
                                   {2, 0xA9}}}));

TEST(RequestFactory, TemplateIsFilledFromTheRequestRange) {
  QvOperation op = PredefinedQvOperations::getFirmware();
  // The template of this operation yields the single byte 2, and the two zeros passed in do not
  // appear.
  EXPECT_EQ(QvRequestFactory::createRequest(AddressMode::pp, {0, 0}, op).params, (Bytes{2}));
  op.parameterTemplate = Bytes{9, 9, 9, 9};
  op.startRequestParameterBytes = 1;
  op.lengthRequestParameterBytes = 2;
  // Two request bytes are placed from index 1: 5 and 6 replace the middle nines, while 7 lies past
  // the range and is dropped.
  EXPECT_EQ(QvRequestFactory::createRequest(AddressMode::pp, {5, 6, 7}, op).params, (Bytes{9, 5, 6, 9}));
  // One byte cannot fill a range of two, so creation fails instead of leaving a template byte in
  // its place.
  EXPECT_THROW(QvRequestFactory::createRequest(AddressMode::pp, {5}, op), ArgumentError);
  op.parameterTemplate.reset();
  EXPECT_EQ(QvRequestFactory::createRequest(AddressMode::pp, {5}, op).params, (Bytes{5}));
}

TEST(RequestFactory, LoginCarriesTheConfiguredValueAndHidesItInItsText) {
  auto request = QvRequestFactory::createLoginRequest(AddressMode::qv_2);
  const auto configured = QvLoginValue::configured();
  EXPECT_EQ(request.params, Bytes(configured.begin(), configured.end()));
  EXPECT_EQ(request.operation.opCode, QvOpCode::login);
  EXPECT_EQ(request.addressMode, AddressMode::qv_2);
  EXPECT_TRUE(request.confidential);
  const auto text = request.toString();
  EXPECT_EQ(text.find(byteListText(request.params)), std::string::npos) << text;
  EXPECT_NE(text.find(kHiddenBytesText), std::string::npos);
}

TEST(LoginValue, ParsesEightHexDigitsAndRefusesOthersWithoutEchoingThem) {
  EXPECT_EQ(QvLoginValue::parse("0aFf1234"), (QvLoginValue::Bytes{0x0A, 0xFF, 0x12, 0x34}));
  for (const char* bad : {"", "0aFf123", "0aFf12345", "0aFg1234"}) {
    try {
      QvLoginValue::parse(bad);
      FAIL() << bad;
    } catch (const ArgumentError& e) {
      // Searching for an empty string finds it at position 0, so this check can only hold for
      // non-empty input.
      if (*bad) {
        EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos);
      }
    }
  }
}

TEST(PayloadExtractor, CutsTheAnswerRangeAtTheEndOfTheData) {
  QvRequest request{AddressMode::pp, PredefinedQvOperations::getData(), {}};
  // The answer range of this operation starts at 0 and is four long, so 5, 6 and 7 are cut off.
  EXPECT_EQ(QvResponsePayloadExtractor::extract(request, {{1, 2, 3, 4, 5, 6, 7}}), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(QvResponsePayloadExtractor::extract(request, {{1, 2}}), (Bytes{1, 2}));
  EXPECT_EQ(QvResponsePayloadExtractor::extract(request, {{}}), Bytes{});
  request.operation.startResponseParameterBytes = 5;
  // A start beyond the data gives an empty result, not an error.
  EXPECT_EQ(QvResponsePayloadExtractor::extract(request, {{1, 2, 3}}), Bytes{});
  request.operation.startResponseParameterBytes = 1;
  EXPECT_EQ(QvResponsePayloadExtractor::extract(request, {{1, 2, 3}}), (Bytes{2, 3}));
  EXPECT_EQ(QvResponsePayloadExtractor::extractFirst({1, 2, 3}, 2), (Bytes{1, 2}));
  EXPECT_EQ(QvResponsePayloadExtractor::extractFirst({1}, 2), (Bytes{1}));
}

TEST(Request, EqualityIgnoresTheConfidentialMarkButNotTheBytes) {
  QvRequest a{AddressMode::pp, PredefinedQvOperations::getSeriesNo(), {1}};
  QvRequest b = a;
  b.confidential = true;
  EXPECT_EQ(a, b);
  b.params = {2};
  EXPECT_NE(a, b);
  b = a;
  b.addressMode = AddressMode::qv_1;
  EXPECT_NE(a, b);
  // rfind with position 0 can match at the start only, which makes this a prefix check.
  EXPECT_EQ(a.toString().rfind("QvRequest(addressMode: AddressMode.pp, operation: QvOperation(symbolicName: QV_Get_SeriesNo", 0), 0u);
  EXPECT_NE(a.toString().find("params: [1])"), std::string::npos);
}

}  // namespace
}  // namespace halvex::usb
