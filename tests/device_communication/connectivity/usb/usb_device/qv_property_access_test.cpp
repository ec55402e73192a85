/*
 * Checks how data points are turned into bus requests and bus answers back into values, first for
 * single properties and then for whole batches. A fake client plays the device: each test sets its
 * answer function and afterwards inspects the recorded requests. Values go through a simple
 * recording decoder, so the tests see exactly which bytes the reader put together. The
 * single-property tests cover splitting into blocks and the choice between pool and operation; the
 * batch tests cover order, cancellation, login, metrics and what a failure leaves behind.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_reader.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// Decodes as a big-endian unsigned number; records what it was given.
struct RecordingDecoder {
  // A shared pointer, so the test sees what the decoder function records even though that function
  // holds its own copy of the pointer.
  std::shared_ptr<std::vector<Bytes>> seen = std::make_shared<std::vector<Bytes>>();
  PropertyValueDecoder decoder() const {
    return [seen = seen](const Bytes& bytes, const DeviceProperty&) {
      seen->push_back(bytes);
      double v = 0;
      // Each byte shifts the value by 256: {1, 2} gives 1 * 256 + 2 = 258. An empty list gives 0.
      for (auto b : bytes) v = v * 256 + b;
      return DevicePropertyValue(NumberPropertyValue{v});
    };
  }
};

DeviceProperty poolProperty(std::string name, int64_t pool, int64_t bytes) {
  DeviceProperty p;
  p.name = std::move(name);
  p.poolId = pool;
  p.numberOfBytes = bytes;
  p.type = PropertyType::integer;
  return p;
}

// Leaves poolId unset, so the reader has to go through the operations. A missing write operation
// makes the point read-only.
DeviceProperty operationProperty(std::string name, QvOperation read, std::optional<QvOperation> write, int64_t bytes) {
  DeviceProperty p;
  p.name = std::move(name);
  p.readOperation = std::move(read);
  p.writeOperation = std::move(write);
  p.numberOfBytes = bytes;
  p.type = PropertyType::integer;
  return p;
}

QvOperation operation(std::string name, int64_t opCode, std::optional<int64_t> address = std::nullopt) {
  QvOperation op;
  op.symbolicName = std::move(name);
  op.opCode = opCode;
  op.address = address;
  // The longest answer the operation gives in one go. The memory test relies on it: 8 bytes have
  // to be fetched as 6 and then 2.
  op.lengthResponseParameterBytes = 6;
  return op;
}

DevicePropertyValue number(double v) { return NumberPropertyValue{v}; }
SerialNumber serial() { return SerialNumber(1, 2, 3, 4, 5, 6, 7, 8); }

// The reader is built from the client and the decoder, so both must be declared before it.
struct Device {
  std::shared_ptr<test::FakeQvBusClient> client = std::make_shared<test::FakeQvBusClient>();
  RecordingDecoder decoder;
  std::shared_ptr<QvBusPropertyReader> reader =
      QvBusPropertyReader::fromQvBusClient(client, AddressMode::qv_3, serial(), decoder.decoder());
};

TEST(QvBusPropertyReader, ReadsAPoolInBlocksEvenWhenTheDataPointHasAnOperation) {
  Device d;
  d.client->answer = [](const QvRequest& r) -> QvResponse {
    if (r.operation.opCode == QvOpCode::getData) return {{1, 2, 3, 4}};
    return {{5, 6, 7, 8, 9, 10, 11}};
  };
  auto property = poolProperty("Flow", 1234, 6);
  // The pool must take precedence. Were this operation used, its request would show up in the call
  // count below.
  property.readOperation = operation("Other", 90);
  auto value = test::runTask(d.reader->read(property));
  // The first block gives 4 bytes and the next one 7, of which only 5 and 6 are still needed for
  // the 6-byte value. The rest is dropped.
  EXPECT_EQ(value, number(0x010203040506));
  ASSERT_EQ(d.client->calls.size(), 2u);
  // The pool number travels high byte first: 1234 = 0x04D2.
  EXPECT_EQ(d.client->calls[0].request.params, (Bytes{0x04, 0xD2}));
  EXPECT_EQ(d.client->calls[0].request.addressMode, AddressMode::qv_3);
}

TEST(QvBusPropertyReader, APoolBlockAnsweredWithABusErrorFailsTheDataPoint) {
  Device d;
  d.client->answer = [](const QvRequest& r) -> QvResponse {
    if (r.operation.opCode == QvOpCode::getNextBlock) throw GeneralUsbDeviceCommunicationException::forQvErrorCode(17);
    return {{1, 2, 3, 4}};
  };
  try {
    // 11 bytes are one block of 4 and one of 7, so the read needs the second block, which is the
    // one refused.
    test::runTask(d.reader->read(poolProperty("Flow", 7, 11)));
    FAIL() << "a missing block must not read as zero bytes";
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(e.errorCode(), QvErrorCode::illegalBlockNumber);
  }
  // The decoder must not run at all: the 4 bytes that did arrive are not a value.
  EXPECT_TRUE(d.decoder.seen->empty());
}

TEST(QvBusPropertyReader, RefusesDataPointsWithoutAnAccessPath) {
  Device d;
  // Neither a pool nor an operation is set, so reading and writing each have to fail, with a
  // message naming the path they looked for.
  DeviceProperty p;
  p.name = "Nowhere";
  try {
    test::runTask(d.reader->read(p));
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Both poolId and readOperation are missing on property Nowhere");
  }
  try {
    test::runTask(d.reader->write(p, number(1)));
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Both poolId and writeOperation are missing on property Nowhere");
  }
}

TEST(QvSlaveDevice, ReadsByOperation) {
  Device d;
  d.client->answer = [](const QvRequest& r) -> QvResponse {
    if (r.operation.opCode == QvOpCode::getQvAddress) return {{busCode(AddressMode::qv_9)}};
    // The third parameter is the number of bytes asked for, after two address bytes, so the answer
    // is as long as the request wants.
    if (r.operation.opCode == QvOpCode::peek) return {Bytes(r.params[2], 0x11)};
    return {{0xAA, 0xBB, 0xCC}};
  };
  auto address = operationProperty("DeviceQvAddress", operation("QV_Get_QV_Address", QvOpCode::getQvAddress), std::nullopt, 1);
  // Position 9 holds 109 instead of 9, so the result shows that the answered address is translated
  // through this list and not returned as a plain number.
  address.possibleValues = std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 109, 10};
  EXPECT_EQ(test::runTask(d.reader->read(address)), number(109));

  auto peek = operationProperty("Memory", operation("QV_Peek", QvOpCode::peek, 0x2000), std::nullopt, 8);
  // The number is beyond the 53 bits a double holds exactly. The comparison still works: the first
  // seven bytes fit exactly, so only the last addition rounds, to the same double as the literal.
  EXPECT_EQ(test::runTask(d.reader->read(peek)), number(0x1111111111111111));
  // The second request starts 6 bytes further on, at 0x2006, and asks for the remaining 2.
  EXPECT_EQ(d.client->calls.back().request.params, (Bytes{0x20, 0x06, 2}));

  auto templated = operation("Qv_Get_Status", 77);
  templated.parameterTemplate = Bytes{9, 8};
  templated.lengthResponseParameterBytes = 2;
  // The device answers three bytes, but the operation declares two, so 0xCC is not part of the
  // value.
  EXPECT_EQ(test::runTask(d.reader->read(operationProperty("Status", templated, std::nullopt, 2))), number(0xAABB));
  EXPECT_EQ(d.client->calls.back().request.params, (Bytes{9, 8}));

  try {
    // This operation has no address, and peeking must then be refused instead of reading from some
    // default place.
    test::runTask(d.reader->read(operationProperty("Memory", operation("QV_Peek", QvOpCode::peek), std::nullopt, 2)));
    FAIL();
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(*e.message(), "QV Peek without address is not allowed");
  }
}

TEST(QvSlaveDevice, WritesByOperation) {
  Device d;
  d.client->answer = [](const QvRequest& r) -> QvResponse {
    // The broadcast gets no reply, and the write of the address must count as done all the same.
    if (r.addressMode == AddressMode::broadcast) throw ConnectionToDeviceLostException();
    return {};
  };
  auto address = operationProperty("DeviceQvAddress", operation("QV_Get_QV_Address", QvOpCode::getQvAddress),
                                   operation("QV_Set_QV_Address", QvOpCode::setQvAddress), 1);
  address.possibleValues = std::vector<int64_t>{0, 1, 2, 3, 4, 5};
  test::runTask(d.reader->write(address, number(4)));
  const auto serialBytes = SerialNumberSerializer::serialize(serial());
  ASSERT_EQ(d.client->calls.size(), 1u);
  EXPECT_EQ(d.client->calls[0].request.addressMode, AddressMode::broadcast);
  // The receiver is named by serial bytes 0 to 3 and 6, skipping 4 and 5. The new bus code comes
  // last.
  EXPECT_EQ(d.client->calls[0].request.params, (Bytes{serialBytes[0], serialBytes[1], serialBytes[2], serialBytes[3],
                                                      serialBytes[6], busCode(AddressMode::qv_4)}));

  d.client->calls.clear();
  auto memory = operationProperty("Memory", operation("QV_Peek", QvOpCode::peek, 0x10), operation("QV_Poke", QvOpCode::poke, 0x10), 8);
  // The expected bytes come from the serialiser itself, so this test fixes how they are split and
  // addressed, not their order.
  const auto bytes = DevicePropertySerializeExtension::serialize(memory, number(0x0102030405060708));
  test::runTask(d.reader->write(memory, number(0x0102030405060708)));
  ASSERT_EQ(d.client->calls.size(), 2u);
  // Eight bytes go out in two writes of four, so the second address is 0x10 + 4 = 0x14.
  Bytes first{0x00, 0x10}, second{0x00, 0x14};
  first.insert(first.end(), bytes.begin(), bytes.begin() + 4);
  second.insert(second.end(), bytes.begin() + 4, bytes.end());
  EXPECT_EQ(d.client->calls[0].request.params, first);
  EXPECT_EQ(d.client->calls[1].request.params, second);

  d.client->calls.clear();
  test::runTask(d.reader->write(poolProperty("Setpoint", 300, 8), number(0x0102030405060708)));
  ASSERT_EQ(d.client->calls.size(), 2u);
  EXPECT_EQ(d.client->calls[0].request.operation.opCode, QvOpCode::setData);
  // Six parameters are two bytes of pool number and four of data. The second request carries the
  // other four data bytes and one more byte.
  EXPECT_EQ(d.client->calls[0].request.params.size(), 6u);
  EXPECT_EQ(d.client->calls[1].request.params.size(), 5u);
}

// The confidential mark has to be set for a pool read and for an operation read alike, while an
// ordinary point such as Flow stays unmarked.
TEST(QvBusPropertyReader, IdentificationCodesTravelAsConfidentialRequests) {
  Device d;
  d.client->answer = [](const QvRequest&) { return QvResponse{{1, 2, 3, 4}}; };
  test::runTask(d.reader->read(poolProperty("NfcSecurityIdentificationCode", 60, 4)));
  test::runTask(d.reader->read(operationProperty("NfcChipIdentification", operation("Qv_Get_Chip", 88), std::nullopt, 4)));
  test::runTask(d.reader->read(poolProperty("Flow", 61, 4)));
  ASSERT_EQ(d.client->calls.size(), 3u);
  EXPECT_TRUE(d.client->calls[0].request.confidential);
  EXPECT_TRUE(d.client->calls[1].request.confidential);
  EXPECT_FALSE(d.client->calls[2].request.confidential);
}

// Sets up a batch reader with a cancellation check that counts its calls. The readers it makes
// hold a pointer to this object through that check, so it must outlive them and stay in place.
struct Batch {
  std::shared_ptr<test::FakeQvBusClient> client = std::make_shared<test::FakeQvBusClient>();
  RecordingDecoder decoder;
  int cancelAfter = 1000;
  int checks = 0;
  std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics =
      std::make_shared<logging::PerformanceMetricsLoggerProvider>();
  QvBatchPropertyReader reader(BaudRate rate, bool login) {
    // Cancels once the count exceeds the limit: with cancelAfter = 1 the first check passes and
    // the second cancels. The default of 1000 is out of reach for these short lists.
    return QvBatchPropertyReader(client, AddressMode::qv_1, serial(),
                                 {rate, login, [this] { return ++checks > cancelAfter; }, decoder.decoder(), metrics});
  }
};

TEST(QvBatchPropertyReader, ReadsInOrderAndLogsTheMetricOfTheSpeed) {
  Batch b;
  // Echoes the low byte of the pool number as the first data byte, so each value reveals which
  // pool it came from.
  b.client->answer = [](const QvRequest& r) { return QvResponse{{r.params[1], 0, 0, 0}}; };
  auto reader = b.reader(BaudRate::cbr_9600, false);
  auto values = test::runTask(reader.read({poolProperty("A", 1, 1), poolProperty("B", 2, 1)}));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.keys()[0].name, "A");
  EXPECT_EQ(*values.get(poolProperty("B", 2, 1)), number(2));
  auto metric = b.metrics->lastLogger()->getLastLoggedMetric();
  ASSERT_TRUE(metric);
  EXPECT_EQ(metric->metric, logging::PerformanceMetric::usbRead9600Baud);
  EXPECT_EQ(metric->numberOfDataPoints, 2);

  // An empty list is a valid read: it gives an empty map and still logs a metric, with 0 data
  // points.
  auto empty = test::runTask(reader.read({}));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(b.metrics->lastLogger()->getLastLoggedMetric()->numberOfDataPoints, 0);
}

// A pool the device refuses costs that data point its value only; a refused operation or a lost
// device still ends the read.
TEST(QvBatchPropertyReader, ARefusedPoolLeavesOnlyItsDataPointWithoutAValue) {
  const auto refused = operationProperty("Refused", operation("Own", 90), std::nullopt, 1);
  struct Case {
    const char* name;
    DeviceProperty middle;
    std::function<QvResponse()> answer;  // the middle data point's answer
    bool readOn;
  };
  const Case cases[] = {
      {"bus error answer to a pool", poolProperty("B", 2, 1),
       [] () -> QvResponse { throw GeneralUsbDeviceCommunicationException::forQvErrorCode(15); }, true},
      {"bus error answer to an operation", refused,
       [] () -> QvResponse { throw GeneralUsbDeviceCommunicationException::forQvErrorCode(15); }, false},
      {"no answer to a pool", poolProperty("B", 2, 1), [] () -> QvResponse { throw ConnectionToDeviceLostException(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b;
    b.client->answer = [&](const QvRequest& r) -> QvResponse {
      // Recognises the middle data point by its operation code or by pool number 2. The size check
      // comes first, so a request with fewer parameters is not indexed here.
      const bool middle = r.operation.opCode == 90 || (r.params.size() == 2 && r.params[1] == 2);
      if (middle) return c.answer();
      return QvResponse{{r.params[1], 0, 0, 0}};
    };
    auto reader = b.reader(BaudRate::cbr_1200, false);
    const std::vector<DeviceProperty> list{poolProperty("A", 1, 1), c.middle, poolProperty("C", 3, 1)};
    if (!c.readOn) {
      // The two cases that end the read throw different exception types, so any exception is
      // accepted.
      EXPECT_ANY_THROW(test::runTask(reader.read(list)));
      continue;
    }
    auto values = test::runTask(reader.read(list));
    EXPECT_EQ(values.get(poolProperty("A", 1, 1)), number(1));
    EXPECT_FALSE(values.contains(c.middle)) << "no made-up value";
    EXPECT_EQ(values.get(poolProperty("C", 3, 1)), number(3)) << "read on after the refused pool";
  }
}

TEST(QvBatchPropertyReader, CancellationIsCheckedBeforeEachDataPoint) {
  Batch b;
  b.cancelAfter = 1;
  b.client->answer = [](const QvRequest&) { return QvResponse{{0, 0, 0, 0}}; };
  auto reader = b.reader(BaudRate::cbr_38400, false);
  try {
    test::runTask(reader.read({poolProperty("A", 1, 1), poolProperty("B", 2, 1)}));
    FAIL();
  } catch (const UserCanceledCommunicationException& e) {
    // A cancellation carries no message.
    EXPECT_FALSE(e.message());
  }
  // A was requested after the first check. The second check cancelled before any request for B.
  EXPECT_EQ(b.client->calls.size(), 1u);
}

TEST(QvBatchPropertyReader, WritesAfterTheLoginAndStopsWhenTheDeviceFallsSilent) {
  Batch b;
  int writes = 0;
  b.client->answer = [&](const QvRequest& r) -> QvResponse {
    // The counter goes up only for setData, as && skips it for the login. The second data point,
    // B, is therefore the one that meets silence.
    if (r.operation.opCode == QvOpCode::setData && ++writes == 2) throw ConnectionToDeviceLostException();
    return {};
  };
  auto reader = b.reader(BaudRate::cbr_1200, true);
  PropertyToValueMap values{{poolProperty("A", 1, 2), number(1)}, {poolProperty("B", 2, 2), number(2)},
                            {poolProperty("C", 3, 2), number(3)}};
  try {
    test::runTask(reader.write(values));
    FAIL();
  } catch (const NotAllValuesCouldBeWrittenToDeviceException& e) {
    ASSERT_TRUE(e.rootCause());
    // The original exception is kept inside the general one, so a caller can still tell a lost
    // device from other causes.
    EXPECT_THROW(std::rethrow_exception(e.rootCause()), ConnectionToDeviceLostException);
  }
  // Login, A and B make three. C must not be tried once the device has stopped answering.
  ASSERT_EQ(b.client->calls.size(), 3u);
  EXPECT_EQ(b.client->calls[0].request.operation.opCode, QvOpCode::login);
  EXPECT_TRUE(b.client->calls[0].request.confidential);
  EXPECT_EQ(b.client->calls[0].request.addressMode, AddressMode::qv_1);
  // A write that broke off logs no metric, as its time would say nothing about a full write.
  EXPECT_EQ(b.metrics->lastLogger()->getLastLoggedMetric(), std::nullopt);
}

}  // namespace
}  // namespace halvex::usb
