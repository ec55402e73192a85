#pragma once
// Stand-ins of the registration and debug settings services, for the gallery.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <map>
#include <stdexcept>
#include <string>

#include "application/use_cases/register/registration.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"

namespace halvex::stand_ins {

// Issues a drawn captcha, or fails to when told.
class Registration final : public cloud::RegistrationService {
public:
  // The failure flag is tested before anything is drawn. Otherwise the picture is painted, encoded
  // as PNG in memory and returned with a fixed identifier, so a reload shows the same text again.
  QCoro::Task<Result<cloud::Captcha, bool>> loadCaptcha() override {
    if (failCaptcha) co_return Result<cloud::Captcha, bool>::error(true);
    QImage image(180, 60, QImage::Format_RGB32);
    image.fill(QColor("#f4f4f4"));
    QPainter painter(&image);
    painter.setFont(QFont("Inter", 26, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("7 K 4 P 2"));
    // Painting is ended explicitly so that the image is encoded with no painter still active on
    // it.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name whose suffix could tell it.
    image.save(&buffer, "PNG");
    const QByteArray bytes = buffer.data();
    // The bytes sit in a named local so that begin() and end() refer to the same array. Each char
    // is converted to an unsigned byte: where char is signed, the PNG's first byte, held as -119,
    // becomes 137.
    co_return Result<cloud::Captcha, bool>::success(
        cloud::Captcha{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "captcha-1"});
  }
  // Completes normally whatever the input, so the caller sees a registration that went through.
  QCoro::Task<void> registerUser(std::string, cloud::RegisterInput) override { co_return; }
  bool failCaptcha = false;
};

// Every debug setting in memory.
class DebugSettings final : public settings::DebugSettingsService {
public:
  // operator[] adds a missing key as false, so a setting nobody has set reads as off. Getter and
  // setter are tied together only by the key text: a differing key would compile and simply read
  // false.
  QCoro::Task<bool> getDebugMode() override { co_return values["debug"]; }
  // The setter changes the map alone; the streams emit what is added to their subjects directly.
  QCoro::Task<void> setDebugMode(bool v) override { values["debug"] = v; co_return; }
  Stream<bool> debugModeActiveStream() override { return debug.stream(); }
  QCoro::Task<bool> getLogToFiles() override { co_return values["files"]; }
  QCoro::Task<void> setLogToFiles(bool v) override { values["files"] = v; co_return; }
  QCoro::Task<bool> getLogToSystem() override { co_return values["system"]; }
  QCoro::Task<void> setLogToSystem(bool v) override { values["system"] = v; co_return; }
  QCoro::Task<bool> getShowLogOnErrors() override { co_return values["showLog"]; }
  QCoro::Task<void> setShowLogOnErrors(bool v) override { values["showLog"] = v; co_return; }
  QCoro::Task<bool> getLoadExternalProfiles() override { co_return values["external"]; }
  QCoro::Task<void> setLoadExternalProfiles(bool v) override { values["external"] = v; co_return; }
  Stream<bool> loadExternalProfilesStream() override { return external.stream(); }
  QCoro::Task<bool> getShowRawData() override { co_return values["raw"]; }
  QCoro::Task<void> setShowRawData(bool v) override { values["raw"] = v; co_return; }
  Stream<bool> showRawDataStream() override { return raw.stream(); }
  QCoro::Task<bool> getStatsForNerds() override { co_return values["stats"]; }
  QCoro::Task<void> setStatsForNerds(bool v) override { values["stats"] = v; co_return; }
  Stream<bool> statsForNerdsStream() override { return stats.stream(); }
  QCoro::Task<bool> getEnable9600Baud() override { co_return values["9600"]; }
  QCoro::Task<void> setEnable9600Baud(bool v) override { values["9600"] = v; co_return; }
  QCoro::Task<bool> getAlwaysReadAfterWrite() override { co_return values["readBack"]; }
  QCoro::Task<void> setAlwaysReadAfterWrite(bool v) override { values["readBack"] = v; co_return; }
  QCoro::Task<void> initialize() override { co_return; }

  std::map<std::string, bool> values;
  BroadcastSubject<bool> debug, external, raw, stats;
};

}  // namespace halvex::stand_ins

#include "application/report/report_service.h"

namespace halvex::stand_ins {

// A queue of a given size whose last upload failed as told.
class Reports final : public report::ReportService {
public:
  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> uploadMidReport(report::MidReportData) override {
    co_return Result<report::ReportIdentification, report::MidReportError>::error(
        report::MidReportError::of(report::CloudDownException(CorrelationId("CORVAN:gallery"))));
  }
  // Only the number of reports is kept, not their data. The empty optional means that queuing
  // raised no error.
  QCoro::Task<std::optional<report::MidReportQueuingError>> scheduleMidReportUpload(report::MidReportData) override {
    ++queued;
    co_return std::nullopt;
  }
  // Uploads nothing and leaves the queue as it is: 0 queued gives true, 1 or more gives false.
  QCoro::Task<bool> publishAndCleanupMidReportJobs(std::optional<std::string>) override { co_return queued == 0; }
  QCoro::Task<std::optional<std::vector<std::pair<CloudJob, report::MidReportData>>>> loadUnsentMidReportJobs(
      std::string) override {
    // The list is as long as the count, with default-constructed pairs: queued = 3 gives three
    // blank jobs. The count must not be negative, because it is converted to an unsigned size
    // here.
    co_return std::vector<std::pair<CloudJob, report::MidReportData>>(queued);
  }
  QCoro::Task<int> countUnsentMidReportJobs(std::string) override {
    // The exception is kept in the task and reaches the caller at its co_await. Only counting
    // fails this way; listing the jobs still works.
    if (failCount) throw std::runtime_error("database is locked");
    co_return queued;
  }
  QCoro::Task<void> deleteAllMidReportJobs(std::string, std::string) override {
    queued = 0;
    co_return;
  }
  Stream<bool> cloudJobsChangedStream() override { return changes.stream(); }
  std::vector<report::MidReportError> lastUploadExceptions() const override { return failures; }

  int queued = 0;
  bool failCount = false;
  std::vector<report::MidReportError> failures;
  BroadcastSubject<bool> changes;
};

}  // namespace halvex::stand_ins

#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"

namespace halvex::stand_ins {

// The scan settings in memory; each stream answers its listener with the value.
class ChannelConfiguration final : public usb::QvChannelConfigurationService {
public:
  // Dereferencing is valid because the subject is constructed with a value and so has one from the
  // start. The setter feeds the same subject, which keeps getter and stream in agreement.
  QCoro::Task<usb::ScanMode> getQvBusScannerMode() override { co_return *modes.valueOrNull(); }
  Stream<usb::ScanMode> getQvBusScannerModeStream() override { return modes.stream(); }
  QCoro::Task<void> setQvBusScannerMode(usb::ScanMode mode) override {
    modes.add(mode);
    co_return;
  }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return *waitTimes.valueOrNull(); }
  Stream<int> getQvBusScannerWaitTimeStream() override { return waitTimes.stream(); }
  QCoro::Task<void> setQvBusScannerWaitTime(int seconds) override {
    waitTimes.add(seconds);
    co_return;
  }
  BehaviorSubject<usb::ScanMode> modes{usb::ScanMode::ppAndQv};
  BehaviorSubject<int> waitTimes{10};
};

}  // namespace halvex::stand_ins

#include "application/services/internet/internet_connection_services.h"
#include "shared/async/completer.h"

namespace halvex::stand_ins {

// A network that is there or not; a held one never answers (a check still running).
class Internet final : public InternetConnectionServices {
public:
  QCoro::Task<bool> isConnected() override {
    if (held) {
      // Nothing in this class completes the future, so the caller stays suspended here. The future
      // is a local of the coroutine and therefore lives as long as the wait.
      auto never = pending.future();
      co_await never;
    }
    // Read after the wait, so a released check reports the connection as it is then, not as it was
    // when the call began.
    co_return connected;
  }
  bool connected = true;
  bool held = false;
  Completer<void> pending;
};

}  // namespace halvex::stand_ins
