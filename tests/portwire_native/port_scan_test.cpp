/*
 * Tests how USB serial ports are matched against filters and reported through the C functions for
 * scanning and notification. The matching tests work directly on recorded device properties. The
 * others install a RecordedDeviceSource, plug and unplug recorded devices in it, and look at what
 * the scan returns or the callback receives. Callback records arrive on other threads and are
 * gathered in a global guarded by a mutex, which the test reads after closing the session.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/utf16.h"
#include "portwire_native/port_matching.h"
#include "support/recorded_device_source.h"

extern "C" {
// The returned array belongs to the caller and goes back through UsbSerialPortScanFree. A null
// result means the query was refused, with the reason in the last argument.
PortNotificationDataArray* UsbSerialPortScanQuery(uint32_t, PortNotificationFilter*, int32_t*);
void UsbSerialPortScanFree(PortNotificationDataArray*);
void* UsbSerialPortNotificationCreateCallbackSession(uint32_t, PortNotificationFilter*, PortNotificationCallback, int32_t,
                                                     int32_t*);
void UsbSerialPortNotificationCloseSession(void*);
}

namespace halvex::portwire {
namespace {

using test::udevFixture;

// The whole hardware id has to be equal, letter case included. A pattern that is only a prefix of
// the id, or that extends it with a revision, does not match.
TEST(PortMatching, HardwareIdsMatchExactlyAndCaseSensitively) {
  const DeviceProperties ykn = udevFixture("ykn_gateway");
  const DeviceProperties zuzidud = udevFixture("zuzidud");
  EXPECT_EQ(hardwareIds(ykn), std::vector<std::string>{"FTDIBUS\\COMPORT&VID_0403&PID_6001"});
  struct Case {
    const char* name;
    std::string pattern;
    // Holds a reference, so the two fixtures above have to outlive the table.
    const DeviceProperties& device;
    bool matches;
  } cases[] = {
      {"ftdi kind 1", hardwareIdPattern("0403", "6001", 1), ykn, true},
      {"ftdi lower case", hardwareIdPattern("0403", "6001", 1).replace(0, 7, "ftdibus"), ykn, false},
      {"ftdi filter of other kind", hardwareIdPattern("0403", "6001", 0), ykn, false},
      {"composite first interface", hardwareIdPattern("16D0", "0F3B", 0), zuzidud, true},
      {"composite lower-case product id", hardwareIdPattern("16D0", "0f3b", 0), zuzidud, false},
      {"without interface", "USB\\VID_16D0&PID_0F3B", zuzidud, false},
      {"longer id", "USB\\VID_16D0&PID_0F3B&MI_00&REV_0100", zuzidud, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tag 7 is arbitrary, as only the presence of a result is compared here. Which tag comes
    // back is checked after the loop.
    EXPECT_EQ(matchTag({{c.pattern, 7}}, c.device).has_value(), c.matches);
  }
  // Two matching filters: the first one's tag.
  EXPECT_EQ(matchTag({{"no match", 1}, {hardwareIdPattern("16D0", "0F3B", 0), 2}, {hardwareIdPattern("16D0", "0F3B", 0), 3}},
                     zuzidud),
            2);
}

// With two plus signs, the part runs from after the first one to the next backslash or the end:
// VID_0403+PID_6001+A10KZ3QB\0000 gives PID_6001+A10KZ3QB. With fewer, the id is returned whole.
TEST(PortMatching, DeviceIdPartAndRecords) {
  const std::pair<std::string, std::string> parts[] = {
      {"FTDIBUS\\VID_0403+PID_6001+A10KZ3QB\\0000", "PID_6001+A10KZ3QB"},
      {"FTDIBUS\\VID_0403+PID_6001+A10KZ3QB", "PID_6001+A10KZ3QB"},
      {"USB\\VID_16D0&PID_0F3B&MI_00\\6&1A2B+0", "USB\\VID_16D0&PID_0F3B&MI_00\\6&1A2B+0"},  // one "+": whole id
  };
  for (const auto& [id, part] : parts) EXPECT_EQ(deviceIdPart(id), part) << id;

  // The arguments are arrival or removal, the filter's tag, and the device. They come back as
  // event 1 or 0 and as the tag.
  const PortRecord arrival = makeRecord(true, 0, udevFixture("ykn_gateway"));
  EXPECT_EQ(arrival.event, 1);
  EXPECT_EQ(arrival.portName, "/dev/ttyUSB0");
  EXPECT_EQ(arrival.friendlyName, "HALVEX YKN (/dev/ttyUSB0)");
  EXPECT_EQ(arrival.deviceIdPart, "PID_6001+A10KZ3QB");
  // A removal carries the port name but leaves the friendly name and the id part empty, so a
  // receiver has to recognize the port by its name.
  const PortRecord removal = makeRecord(false, 1, udevFixture("zuzidud"));
  EXPECT_EQ(removal.event, 0);
  EXPECT_EQ(removal.tag, 1);
  EXPECT_EQ(removal.portName, "/dev/ttyACM0");
  EXPECT_EQ(removal.friendlyName, "");
  EXPECT_EQ(removal.deviceIdPart, "");
}

class PortScanTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The C functions take no source argument, so the recorded one must be installed before any of
    // them is called.
    source = std::make_shared<test::RecordedDeviceSource>();
    setDeviceSource(source);
    // The filters store raw pointers into the string members, which must not be changed or
    // destroyed while the filters are in use. The third value is the kind, as in
    // hardwareIdPattern, and the fourth the tag reported for a match.
    filters = {{yknVendor.c_str(), yknProduct.c_str(), 1, 0}, {zdVendor.c_str(), zdProduct.c_str(), 0, 1}};
  }
  void TearDown() override { setDeviceSource(nullptr); }

  std::shared_ptr<test::RecordedDeviceSource> source;
  std::u16string yknVendor = u"0403", yknProduct = u"6001", zdVendor = u"16D0", zdProduct = u"0F3B";
  std::vector<PortNotificationFilter> filters;
};

// A refused call and an empty result are different outcomes: no filters or a null filter list give
// a null pointer, while a scan that matches nothing gives a real array.
TEST_F(PortScanTest, ScanQueryReportsMatchingPortsOnly) {
  int32_t error = -1;
  EXPECT_EQ(UsbSerialPortScanQuery(0, filters.data(), &error), nullptr);
  EXPECT_EQ(error, 87);
  EXPECT_EQ(UsbSerialPortScanQuery(2, nullptr, &error), nullptr);

  source->plug(udevFixture("other_adapter"));
  PortNotificationDataArray* none = UsbSerialPortScanQuery(2, filters.data(), &error);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 0u);
  // An empty result has no entries to read, but the array itself still has to be freed.
  EXPECT_EQ(none->entries, nullptr);
  EXPECT_EQ(error, 0);
  UsbSerialPortScanFree(none);

  source->plug(udevFixture("ykn_gateway"));
  source->plug(udevFixture("zuzidud"));
  PortNotificationDataArray* found = UsbSerialPortScanQuery(2, filters.data(), &error);
  // Three devices are plugged by now, and the adapter that fits no filter is left out of the
  // count.
  ASSERT_EQ(found->count, 2u);
  EXPECT_EQ(found->entries[0].tag, 0);
  EXPECT_EQ(platform::utf16ToUtf8(found->entries[0].portName), "/dev/ttyUSB0");
  EXPECT_EQ(found->entries[1].tag, 1);
  EXPECT_EQ(platform::utf16ToUtf8(found->entries[1].friendlyName), "USB Serial Device (/dev/ttyACM0)");
  // A port that is merely present is reported with event 1, the same as an arrival.
  EXPECT_EQ(found->entries[1].event, 1);
  UsbSerialPortScanFree(found);
  UsbSerialPortScanFree(nullptr);
}

// The mutex is needed because the callback may add records on the scan's thread while the test
// reads them.
struct Collected {
  std::mutex mutex;
  std::vector<PortRecord> records;
};
// Global because the callback is a plain function and its only argument is the port data, so there
// is nowhere to pass a pointer to the test.
Collected gCollected;

// Converts the strings to its own UTF-8 copies, so the records do not depend on the callback's
// data after it returns.
void collect(const PortNotificationData* data) {
  std::lock_guard lock(gCollected.mutex);
  gCollected.records.push_back({data->event, data->tag, platform::utf16ToUtf8(data->portName),
                                platform::utf16ToUtf8(data->friendlyName), platform::utf16ToUtf8(data->deviceIdPart)});
}

TEST_F(PortScanTest, CallbackSessionReportsPresentPortsThenArrivalsAndRemovals) {
  // No lock is needed here, since this test has no session open yet.
  gCollected.records.clear();
  source->plug(udevFixture("ykn_gateway"));
  int32_t error = -1;
  void* session = UsbSerialPortNotificationCreateCallbackSession(2, filters.data(), &collect, 1, &error);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(error, 0);
  // The initial scan runs on its own thread; wait for its report of the present gateway.
  for (int i = 0; i < 200; ++i) {
    {
      // The lock is confined to this inner block so that it is released before the sleep;
      // otherwise the callback could not add the awaited record meanwhile. The wait ends after
      // about 2 seconds at most, 200 rounds of 10 ms.
      std::lock_guard lock(gCollected.mutex);
      if (!gCollected.records.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  source->plug(udevFixture("other_adapter"));  // not a gateway: not reported
  source->plug(udevFixture("zuzidud"));
  source->unplug(udevFixture("ykn_gateway"));
  // Closing waits for the initial scan: everything is in once it returns, nothing comes later.
  UsbSerialPortNotificationCloseSession(session);
  // Closing must also have removed the session's watch from the source.
  EXPECT_EQ(source->watchCount(), 0u);
  // A report of this plug would be a fourth record, or a second arrival of ttyUSB0, and fail the
  // counts below.
  source->plug(udevFixture("ykn_gateway"));

  std::lock_guard lock(gCollected.mutex);
  std::vector<std::tuple<int, int, std::string>> seen;
  for (const auto& r : gCollected.records) seen.emplace_back(r.event, r.tag, r.portName);
  // The total together with one match for each expected tuple proves that there are no duplicates
  // or extras, without fixing the order in which the records came.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_tuple(1, 0, std::string("/dev/ttyUSB0"))), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_tuple(1, 1, std::string("/dev/ttyACM0"))), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_tuple(0, 0, std::string("/dev/ttyUSB0"))), 1);
}

// An empty filter count gives no session even though the filter pointer is valid, and sets the
// same error as the scan does. Closing a null session must be harmless, so callers can close
// without checking.
TEST_F(PortScanTest, SessionWithoutFiltersIsRefused) {
  int32_t error = -1;
  EXPECT_EQ(UsbSerialPortNotificationCreateCallbackSession(0, filters.data(), &collect, 0, &error), nullptr);
  EXPECT_EQ(error, 87);
  UsbSerialPortNotificationCloseSession(nullptr);
}

}  // namespace
}  // namespace halvex::portwire
