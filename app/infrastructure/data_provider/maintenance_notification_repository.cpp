/*
 * Stores the maintenance notice and a time stamp as strings under three keys, through the stored::
 * helpers. Reading has two kinds of failure: a missing value gives none, while an address or time
 * that does not parse throws FormatException. Writing does no checks, so a bad address shows up at
 * the next read.
 */
#include "infrastructure/data_provider/maintenance_notification_repository.h"

#include <QDateTime>
#include <QUrl>

#include "application/repositories/setting_keys.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/extensions/date_time_extension.h"
#include "shared/ioc/service_provider.h"

namespace halvex::settings {

namespace {
// A stored value that does not parse: the caller stored something it should not have.
class FormatException : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
}  // namespace

QCoro::Task<std::optional<cloud::MaintenanceNotification>> MaintenanceNotificationRepositoryImpl::getMaintenanceNotification() {
  auto status = cloud::cloudStatusFromString(co_await stored::readString(keys::cloudStatus));
  auto url = co_await stored::readString(keys::maintenanceUrl);
  // A notice needs both parts: an unknown status or a missing address alone already means there is
  // none.
  if (!status || !url) co_return std::nullopt;
  // Strict mode refuses malformed addresses instead of repairing them. An empty address is not
  // valid for QUrl either and throws.
  QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
  if (!parsed.isValid()) throw FormatException("Invalid status page address: " + *url);
  co_return cloud::MaintenanceNotification{*status, parsed.toString().toStdString()};
}

QCoro::Task<void> MaintenanceNotificationRepositoryImpl::setMaintenanceNotification(
    cloud::MaintenanceNotification notification) {
  // Two separate writes: if the second fails, the new status stays stored beside the old address.
  co_await stored::writeString(keys::cloudStatus, cloud::cloudStatusWireText(notification.status));
  co_await stored::writeString(keys::maintenanceUrl, notification.statusPageUrl);
}

QCoro::Task<std::optional<MaintenanceNotificationRepository::TimePoint>>
MaintenanceNotificationRepositoryImpl::getTimeSinceLive() {
  auto text = co_await stored::readString(keys::timeToLive);
  if (!text) co_return std::nullopt;
  auto parsed = parseIso8601(*text);
  if (!parsed) throw FormatException("Invalid date and time: " + *text);
  co_return *parsed;
}

QCoro::Task<void> MaintenanceNotificationRepositoryImpl::setTimeSinceLive(TimePoint time) {
  // Precision below a millisecond is dropped. In UTC, 1500 ms after the epoch is stored as
  // "1970-01-01T00:00:01.500Z", so the text does not depend on the local time zone.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  auto text = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
  co_await stored::writeString(keys::timeToLive, text);
}

void addMaintenanceNotificationRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<MaintenanceNotificationRepository>(
      [] { return std::make_shared<MaintenanceNotificationRepositoryImpl>(); });
}

}  // namespace halvex::settings
