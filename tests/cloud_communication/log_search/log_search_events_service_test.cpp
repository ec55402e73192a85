#include "cloud_communication/log_search/log_search_events_service.h"

#include <gtest/gtest.h>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "device_communication/connectivity/nfc/connector/nfc_ble_device_metadata.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex::test {
namespace {

using namespace std::chrono;
using cloud::LogSearchEventsServiceImpl;

// The queue as the events service sees it: every created and submitted event, sending as told.
class RecordingJobs final : public cloud::LogSearchJobService {
public:
  QCoro::Task<std::optional<std::int64_t>> create(LogSearchEventDto event) override {
    created.push_back(event);
    // Ids count up from 1 in the order of storing, so the id passed to submit tells which stored
    // event is meant.
    co_return static_cast<std::int64_t>(created.size());
  }
  QCoro::Task<bool> submit(LogSearchEventDto event, std::optional<std::int64_t> jobId) override {
    submitted.emplace_back(std::move(event), jobId);
    co_return sendSucceeds;
  }
  QCoro::Task<bool> publishAndSubmitUnsentEvents() override { co_return true; }

  bool sendSucceeds = true;
  std::vector<LogSearchEventDto> created;
  std::vector<std::pair<LogSearchEventDto, std::optional<std::int64_t>>> submitted;
};

// Covers the two things the service leaves to others: whether it may act at all, and the request
// for a later upload, which is counted here and not carried out.
class Policy final : public CloudUploadPolicy {
public:
  QCoro::Task<bool> isCloudCommunicationAllowed() override { co_return allowed; }
  QCoro::Task<void> scheduleUploadJob() override {
    ++schedules;
    co_return;
  }
  bool allowed = true;
  int schedules = 0;
};

// Gives manufacturer and model alone. The missing operating system entry lets a test see that a
// gap becomes an empty string.
class FixedPlatform final : public PlatformInformationProvider {
public:
  QCoro::Task<std::map<PlatformAttribute, std::string>> infos() override {
    co_return std::map<PlatformAttribute, std::string>{{PlatformAttribute::manufacturer, "Maker"},
                                                       {PlatformAttribute::model, "Model 7"}};
  }
};

// The service joins these parts as version, plus sign and build number, then a dot and the
// revision if there is one: 2.4.0+88 or 2.4.0+88.a874f9e.
class FixedVersion final : public platform_information::AppVersionProvider {
public:
  QCoro::Task<std::string> version() override { co_return std::string("2.4.0"); }
  QCoro::Task<std::string> buildNumber() override { co_return std::string("88"); }
  QCoro::Task<std::string> packageName() override { co_return std::string("ovrella"); }
  QCoro::Task<std::string> sourceRevision() override { co_return revision; }
  std::string revision;  // none by default, as a build without a source revision
};

class LogSearchEventsServiceTest : public ::testing::Test {
protected:
  LogSearchEventsServiceTest() {
    cloud::LogSearchEventsServiceParts parts;
    parts.jobs = jobs;
    parts.platform = std::make_shared<FixedPlatform>();
    parts.versions = versions;
    // Without a co_ keyword this lambda is no coroutine: it throws at the call itself, before
    // there is a task to await. The service has to cope with that as well as with a failing task.
    parts.debugMode = []() -> QCoro::Task<bool> { throw std::runtime_error("no debug settings"); };
    parts.policy = policy;
    service = std::make_shared<LogSearchEventsServiceImpl>(std::move(parts), logger);
  }

  // Events show the two version numbers in hexadecimal: header version 1 becomes 0x1 and data
  // version 0x105 stays 0x105.
  static DeviceMetadataPtr metadata() {
    return std::make_shared<DeviceMetadata>("QVA 42", SerialNumber::fromString("01234-05678-123-045"), true,
                                            DeviceProfileOrigin::externalStorage, DeviceVersion(1, 0x105),
                                            std::nullopt);
  }

  // The service shares these objects, so a test may set `revision`, `allowed` or `sendSucceeds`
  // after construction and still see the effect in the next call.
  std::shared_ptr<FixedVersion> versions = std::make_shared<FixedVersion>();
  std::shared_ptr<RecordingJobs> jobs = std::make_shared<RecordingJobs>();
  std::shared_ptr<Policy> policy = std::make_shared<Policy>();
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
  std::shared_ptr<LogSearchEventsServiceImpl> service;
};

TEST_F(LogSearchEventsServiceTest, AnOperationCarriesTheCommonFieldsAndIsQueuedThenSent) {
  // Lies an hour in the past, so the check on eventTimestamp can tell the caller's time from the
  // time of submission.
  const auto when = system_clock::now() - hours(1);
  runTask(service->submitSuccessfulOperation("READ_FLOW", CorrelationId("c-1"), metadata(), HalvexDeviceOperation::write,
                                             milliseconds(1200), when, HalvexDeviceTransferType::nfc));
  ASSERT_EQ(jobs->created.size(), 1u);
  ASSERT_EQ(jobs->submitted.size(), 1u);
  // The id 1 that create returned comes back in submit, which shows that the event was stored
  // before it was sent.
  EXPECT_EQ(jobs->submitted[0].second, std::optional<std::int64_t>(1));
  const auto& e = jobs->created[0];
  EXPECT_EQ(e.eventId, "NFC_WRITE");
  EXPECT_EQ(e.success, true);
  EXPECT_EQ(e.correlationId, "c-1");
  EXPECT_EQ(e.context, "READ_FLOW");
  EXPECT_EQ(e.deviceType, "QVA 42");
  EXPECT_EQ(e.deviceHeaderVersion, "0x1");
  EXPECT_EQ(e.deviceDataVersion, "0x105");
  EXPECT_EQ(e.deviceProfileSource, DeviceProfileSource::externalStorage);
  EXPECT_EQ(e.eventDuration, milliseconds(1200));
  EXPECT_EQ(e.eventTimestamp->time, when);
  EXPECT_EQ(e.manufacturer, "Maker");
  EXPECT_EQ(e.osVersion, "");  // missing from the platform information
  EXPECT_EQ(e.appVersion, "2.4.0+88");
  // The debug mode could not be read: the event goes without it, and the reason is logged.
  EXPECT_FALSE(e.debugMode.has_value());
  EXPECT_EQ(logger->texts(logging::LogLevel::warning).size(), 1u);
  EXPECT_EQ(policy->schedules, 0);
}

// An event of a device reached over NFC names the tag chip and the tunnel as the connection found
// them; one over another link names none. A build with a source revision appends it to the version.
TEST_F(LogSearchEventsServiceTest, NfcEventsCarryTheTunnelAndTheVersionItsRevision) {
  // Set after the service was built, yet expected in the events, so the service must not read the
  // version in its constructor.
  versions->revision = "a874f9e";
  // Builds on the plain metadata, so the two events below describe the same device and differ in
  // the NFC part.
  const auto nfc = std::make_shared<nfc::NfcBleDeviceMetadata>(
      *metadata(), nfc::NfcBleDeviceMetadata::Nfc{DeviceChipType::nxp, QvTunnelState::locked, 3, "04A1B2"});
  runTask(service->submitWorkflowStarted(CorrelationId("c"), nfc, "MID_ACTIVATION", std::nullopt));
  runTask(service->submitWorkflowStarted(CorrelationId("c"), metadata(), "MID_ACTIVATION", std::nullopt));
  ASSERT_EQ(jobs->created.size(), 2u);
  const auto& overNfc = jobs->created[0];
  EXPECT_EQ(overNfc.nfcType, NfcType::nxp);
  EXPECT_EQ(overNfc.qvTunnelState, QvTunnelState::locked);
  EXPECT_EQ(overNfc.nfcProtocolVersion, std::optional<std::int64_t>(3));
  EXPECT_EQ(overNfc.appVersion, "2.4.0+88.a874f9e");
  const auto& overBus = jobs->created[1];
  // Outside NFC the fields stay empty optionals and get no default, so a missing protocol version
  // cannot be mistaken for version 0.
  EXPECT_FALSE(overBus.nfcType.has_value());
  EXPECT_FALSE(overBus.qvTunnelState.has_value());
  EXPECT_FALSE(overBus.nfcProtocolVersion.has_value());
}

TEST_F(LogSearchEventsServiceTest, WithTheCloudOffNothingIsStoredOrSent) {
  policy->allowed = false;
  runTask(service->submitWorkflowStarted(CorrelationId("c"), metadata(), "MID_ACTIVATION", std::nullopt));
  runTask(service->submitRemoteLogout({"https://cloud/api/v3/user", HalvexHttpStatusCode::unauthorized}));
  // A database error bypasses the queue, but not the permission check. The three calls must leave
  // three identical debug lines and no other debug text.
  runTask(service->submitDbRuntimeError("AppVersion: 1", "SqliteException(26)", "detail", "message", ""));
  EXPECT_TRUE(jobs->created.empty());
  EXPECT_TRUE(jobs->submitted.empty());
  EXPECT_EQ(logger->texts(logging::LogLevel::debug),
            std::vector<std::string>(3, "Not submitting event due to disabled cloud connection"));
}

TEST_F(LogSearchEventsServiceTest, AFailedSendAsksForTheBackgroundUploadAndADatabaseErrorIsNeverQueued) {
  jobs->sendSucceeds = false;
  // The workflow name gets the suffix _CANCELLED. The event is stored, its send fails, and so one
  // background upload is requested.
  runTask(service->submitWorkflowCancelled("WARNING_SCREEN", CorrelationId("c"), metadata(), "DISABLE_NFC"));
  EXPECT_EQ(jobs->created.at(0).eventId, "DISABLE_NFC_CANCELLED");
  EXPECT_EQ(jobs->created.at(0).context, "WARNING_SCREEN");
  EXPECT_EQ(policy->schedules, 1);

  // This send fails too, but the schedule count stays at 1: an event that was not stored leaves
  // nothing for a later upload. `created` stays at 1 while `submitted` grows to 2, the second
  // entry without a job id.
  runTask(service->submitDbRuntimeError("AppVersion: 1", "SqliteException(26)", "detail", "message", ""));
  EXPECT_EQ(jobs->created.size(), 1u);
  ASSERT_EQ(jobs->submitted.size(), 2u);
  EXPECT_EQ(jobs->submitted[1].second, std::nullopt);
  EXPECT_EQ(jobs->submitted[1].first.eventId, "RUNTIME_ERROR");
  EXPECT_EQ(jobs->submitted[1].first.context, "AppVersion: 1");
  EXPECT_EQ(jobs->submitted[1].first.logMessage, "detail");
  EXPECT_EQ(policy->schedules, 1);
}

TEST_F(LogSearchEventsServiceTest, UploadFailuresAreRecordedOnlyWhenTheyTellSomething) {
  const auto notAuthorized = std::make_exception_ptr(cloud::NotAuthorizedException(HalvexHttpStatusCode::unauthorized));
  const auto forbidden = std::make_exception_ptr(cloud::ForbiddenException(HalvexHttpStatusCode::forbidden));
  const auto busy = std::make_exception_ptr(cloud::GeneralHalvexCloudException(HalvexHttpStatusCode::tooManyRequests));
  const auto badRequest = std::make_exception_ptr(cloud::GeneralHalvexCloudException(HalvexHttpStatusCode::badRequest));
  const auto offline = std::make_exception_ptr(cloud::NoConnectionException());
  // Whether a failure is recorded depends on the error and the retry count. Offline is left out
  // even at retry 25. A missing authorization is recorded at 20 but not at 19, too many requests
  // at 21 but not at 1. Forbidden and bad request are recorded at retry 1 and no longer at 2.
  struct Case {
    std::exception_ptr error;
    int retryCount;
    bool recorded;
  } cases[] = {
      {offline, 1, false},      {offline, 25, false},     {notAuthorized, 1, false}, {notAuthorized, 19, false},
      {notAuthorized, 20, true}, {forbidden, 1, true},     {forbidden, 2, false},     {busy, 1, false},
      {busy, 21, true},          {badRequest, 1, true},    {badRequest, 2, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogSearchEventsServiceImpl::shouldRecordUploadError(c.error, c.retryCount), c.recorded)
        << describeThrown(c.error) << " at retry " << c.retryCount;

  // Takes one recorded row, forbidden at retry 1, through the whole service. The serial number in
  // the event must be the one from `info`, not the different one in metadata().
  device_data::DeviceInfoDto info;
  info.serialNumber = "AB-123456";
  CloudJob job;
  job.retryCount = 1;
  job.status = CloudJobStatus::authenticationError;
  job.httpErrorCode = 403;
  runTask(service->submitUploadErrorRequestLog(job, CorrelationId("c"), info, metadata(), forbidden, "{\"a\":1}"));
  ASSERT_EQ(jobs->created.size(), 1u);
  const auto& e = jobs->created[0];
  EXPECT_EQ(e.eventId, "CLOUD_UPLOAD");
  EXPECT_EQ(e.serialNumber, "AB-123456");
  EXPECT_EQ(e.httpStatus, 403);
  EXPECT_EQ(e.exceptionClass, "ForbiddenException");
  // The job has a status code but no error message, so the text shows 403 and null. The payload is
  // put in unchanged.
  EXPECT_EQ(e.exceptionMessage, "CloudUpload request failed (httpErrorCode: 403 - errorMessage: null). Payload:({\"a\":1})");
}

TEST_F(LogSearchEventsServiceTest, OnlyUnsentDeletedJobsAreRecorded) {
  device_data::DeviceInfoDto info;
  info.serialNumber = "AB-1";
  CloudJob sent;
  sent.status = CloudJobStatus::sent;
  // A job that was already sent has lost nothing by being deleted, so no event is made for it.
  runTask(service->submitDeletedRequestLog(sent, "cleanup", info, "{}"));
  EXPECT_TRUE(jobs->created.empty());

  CloudJob failed;
  failed.status = CloudJobStatus::httpError;
  runTask(service->submitDeletedRequestLog(failed, "reduceSize", info, "{}"));
  ASSERT_EQ(jobs->created.size(), 1u);
  EXPECT_EQ(jobs->created[0].eventId, "CLOUD_REQUEST_DELETED");
  EXPECT_EQ(jobs->created[0].context, "reduceSize");
  EXPECT_EQ(jobs->created[0].exceptionMessage,
            "CloudUpload request deleted (httpErrorCode: null - errorMessage: null. Payload:({})");
  // With no error code on the job the text prints null, while httpStatus stays empty instead of
  // becoming 0.
  EXPECT_FALSE(jobs->created[0].httpStatus.has_value());
}

TEST_F(LogSearchEventsServiceTest, LogsAreOneLinePerEventWithoutCommonFields) {
  // An empty list ends without an event, so the queue gets no LOGS entry without content.
  runTask(service->submitLogs({}, std::nullopt));
  EXPECT_TRUE(jobs->created.empty());

  std::vector<logging::LogEvent> events;
  for (const char* text : {"first", "second"})
    events.push_back(logging::LogEvent::internal(logging::LogLevel::info, "Start", text));
  // Two log events become one queued event. Its logMessage holds a line for each, and the last
  // line ends in a newline too, hence the count of 2 below.
  runTask(service->submitLogs(events, CorrelationId("run-1")));
  ASSERT_EQ(jobs->created.size(), 1u);
  const auto& e = jobs->created[0];
  EXPECT_EQ(e.eventId, "LOGS");
  EXPECT_EQ(e.correlationId, "run-1");
  // The operation test finds timestamp and version filled; a LOGS event leaves both empty.
  EXPECT_FALSE(e.eventTimestamp.has_value());
  EXPECT_FALSE(e.appVersion.has_value());
  const std::string text = e.logMessage.value_or("");
  // Searching instead of comparing leaves open what stands before the text on its line.
  EXPECT_NE(text.find("Start : first\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Start : second\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Goes through the four pairs of operation and transfer type. The id puts the transfer type first,
// so read over nfc gives NFC_READ.
TEST(LogSearchEventIdTest, OperationsAndTransferTypesGiveTheirEventIds) {
  using cloud::LogSearchEventIdFactory::fromOperationAndTransferType;
  const auto text = [](HalvexDeviceOperation o, HalvexDeviceTransferType t) {
    return cloud::logSearchEventIdText(fromOperationAndTransferType(o, t));
  };
  EXPECT_EQ(text(HalvexDeviceOperation::read, HalvexDeviceTransferType::wired), "WIRED_READ");
  EXPECT_EQ(text(HalvexDeviceOperation::read, HalvexDeviceTransferType::nfc), "NFC_READ");
  EXPECT_EQ(text(HalvexDeviceOperation::write, HalvexDeviceTransferType::wired), "WIRED_WRITE");
  EXPECT_EQ(text(HalvexDeviceOperation::write, HalvexDeviceTransferType::nfc), "NFC_WRITE");
  // The cast makes an operation that is neither read nor write. It must be refused with an
  // exception, not mapped to one of the four ids.
  EXPECT_THROW(fromOperationAndTransferType(static_cast<HalvexDeviceOperation>(7), HalvexDeviceTransferType::nfc),
               std::invalid_argument);
}

}  // namespace
}  // namespace halvex::test
