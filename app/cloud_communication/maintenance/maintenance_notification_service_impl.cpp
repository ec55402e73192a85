/*
 * Polls the backend for the cloud's maintenance status on a worker of its own and passes what it
 * learns to subscribers in the main context. `initialize` spawns the worker with a copied
 * `PollerStart`; the worker answers first with its command port and then with statuses. Everything
 * reaches subscribers through the main port's listener, which feeds `messages_`. Changes of the
 * cloud connection setting travel the other way over the command port, and `forwardSetting` holds
 * them back until that port has arrived.
 */
#include "cloud_communication/maintenance/maintenance_notification_service_impl.h"

#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "application/cloud_communication/halvex_http_exception.h"
#include "application/env/cloud_configuration.h"
#include "application/env/env.h"
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "shared/async/post.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {
namespace {

bool isHttpsAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  return url.isValid() && url.scheme() == "https" && !url.host().isEmpty();
}

// Everything the worker needs, copied into its entry function, so the worker never reaches into
// the service object. `allowed` is only the starting value; later changes arrive as commands.
struct PollerStart {
  SendPort reply;
  logging::WorkerLoggerInitializer logInitializer;
  bool allowed = false;
  std::shared_ptr<InternetConnectionServices> internet;
  std::string bffBaseUrl;
  std::string defaultStatusPage;
  std::chrono::milliseconds period;
};

// State of the running worker, shared by the timer, the command listener and polls in progress.
// Its own `allowed` is the current one; `start.allowed` keeps the value from the spawn.
struct Poller {
  PollerStart start;
  std::shared_ptr<ReceivePort> commands;
  bool allowed = false;
  std::unique_ptr<MaintenanceNotificationApi> api;
  logging::LoggerPtr logger;
};

// Takes the shared pointer by value so that the poller outlives each suspension. One poll sends at
// most one message: up when not allowed, unknown when offline or after an HTTP failure, otherwise
// the status received.
QCoro::Task<void> pollOnce(std::shared_ptr<Poller> poller) {
  const MaintenanceNotification unknown{CloudStatus::unknown, poller->start.defaultStatusPage};
  const bool online = co_await poller->start.internet->isConnected();
  // Read after the await, so a command handled while the connection was being checked already
  // counts for this poll. With the cloud switched off there is no request, and up is reported even
  // when offline.
  if (!poller->allowed) {
    poller->start.reply.send(MaintenanceNotificationMessage(MaintenanceNotification{CloudStatus::up, poller->start.defaultStatusPage}));
    co_return;
  }
  if (!online) {
    poller->start.reply.send(MaintenanceNotificationMessage(unknown));
    co_return;
  }
  try {
    MaintenanceNotification notification = co_await poller->api->getMaintenanceNotificationStatus();
    poller->logger->debug("Received maintenance notification: {Status}", {cloudStatusWireText(notification.status)});
    poller->start.reply.send(MaintenanceNotificationMessage(notification));
  } catch (const HalvexHttpException& e) {
    // An HTTP failure tells subscribers that the status is unknown. Other exceptions, such as
    // malformed JSON or an unrecognised status, are only logged below, so no new status is sent
    // for that poll.
    poller->start.reply.send(MaintenanceNotificationMessage(unknown));
    poller->logger->error("Received maintenance notification error: {Error}", {e.toString()});
  } catch (const std::exception& e) {
    poller->logger->error("Error while checking for maintenance notification: {Error}", {e.what()});
  }
}

// Runs on the worker. The logger initializer comes before the first logger is fetched, and the
// command listener is in place before its port is handed out.
void pollerEntry(PollerStart start) {
  start.logInitializer.run();
  auto poller = std::make_shared<Poller>();
  poller->start = start;
  poller->allowed = start.allowed;
  poller->logger = logging::LoggerFactoryInstance::getLoggerByName("MaintenanceNotificationService");
  poller->commands = std::make_shared<ReceivePort>();
  // The poller owns the port and the port holds this listener, so a strong pointer here would form
  // a cycle that never frees either.
  std::weak_ptr<Poller> weak = poller;
  poller->commands->listen([weak](Message message) {
    auto p = weak.lock();
    if (auto* enabled = std::any_cast<bool>(&message); p && enabled) p->allowed = *enabled;
  });
  auto client = std::make_shared<DefaultHttpClient>(start.bffBaseUrl,
                                                    InterceptorList{std::make_shared<LoggingHttpInterceptor>()});
  poller->api = std::make_unique<MaintenanceNotificationApi>(std::move(client), start.defaultStatusPage);
  // Sent before the first poll starts, so the service has the command port before any status
  // arrives.
  start.reply.send(MaintenanceNotificationMessage(MaintenanceNotificationInitial{poller->commands->sendPort()}));
  // The timer belongs to this worker's loop and ends with it; it keeps the poller alive.
  auto* timer = new QTimer(currentThreadContext());
  QObject::connect(timer, &QTimer::timeout, [poller] { fireAndForget(pollOnce(poller)); });
  timer->start(start.period);
  // A QTimer fires for the first time only after a full period; this extra poll gives a status
  // right at the start.
  fireAndForget(pollOnce(poller));
}

}  // namespace

// Throws when the body is no JSON, "status" is missing or no text, or its value is unrecognised. A
// bad "url" is milder: with 7 or an http address there, the status still counts and the default
// page is used.
QCoro::Task<MaintenanceNotification> MaintenanceNotificationApi::getMaintenanceNotificationStatus() {
  std::string path = "api/base/v1/cloudstatus";
  HalvexHttpResponse response = co_await client_->get(std::move(path));
  const auto json = nlohmann::json::parse(response.body);
  const std::string text = json.at("status").get<std::string>();
  const auto status = cloudStatusFromString(text);
  // An explicit unknown from the backend is refused too; that value is kept for failures found on
  // this side.
  if (!status || *status == CloudStatus::unknown) throw std::runtime_error("Unknown cloud status " + text);
  std::string page = defaultStatusPage_;
  if (json.contains("url") && json["url"].is_string() && isHttpsAddress(json["url"].get<std::string>()))
    page = json["url"].get<std::string>();
  co_return MaintenanceNotification{*status, page};
}

MaintenanceNotificationServiceImpl::MaintenanceNotificationServiceImpl(
    std::shared_ptr<settings::GeneralSettingsServices> settings, std::shared_ptr<CloudCommunicationGuard> guard,
    std::shared_ptr<InternetConnectionServices> internet, std::chrono::milliseconds period, logging::LoggerPtr logger)
    : settings_(std::move(settings)),
      guard_(std::move(guard)),
      internet_(std::move(internet)),
      period_(period),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("MaintenanceNotificationService")),
      mainPort_(std::make_unique<ReceivePort>()) {
  // The first message of interest is the initial one, which unlocks `forwardSetting`. It is not
  // held back: subscribers receive it like any status and must handle both alternatives of the
  // message.
  mainPort_->listen([this](Message message) {
    auto* notification = std::any_cast<MaintenanceNotificationMessage>(&message);
    if (!notification) return;
    if (auto* initial = std::get_if<MaintenanceNotificationInitial>(notification)) {
      commandPort_ = initial->commandPort;
      // Completed at most once, even if another initial message should come in.
      if (!pollerReady_.isCompleted()) pollerReady_.complete();
    }
    messages_.add(*notification);
  });
}

MaintenanceNotificationServiceImpl::~MaintenanceNotificationServiceImpl() { dispose(); }

Subscription MaintenanceNotificationServiceImpl::maintenanceNotificationStreamSubscription(
    std::function<void(const MaintenanceNotificationMessage&)> callback) {
  return messages_.stream().listen(std::move(callback));
}

// The guard is asked first because its answer travels in `PollerStart`. The error port must exist
// before the spawn, which takes its send port, and setting changes are followed only once the
// worker has been started.
QCoro::Task<void> MaintenanceNotificationServiceImpl::initialize() {
  const bool allowed = co_await guard_->isAllowed();
  errorPort_ = std::make_unique<ReceivePort>();
  errorPort_->listen([logger = logger_](Message message) {
    if (auto* error = std::any_cast<WorkerError>(&message))
      logger->error("Error in maintenance notification isolate: {Error}, stacktrace:\n{Trace}",
                    {error->message, error->stackTrace});
  });
  const auto configuration = env::CloudConfiguration::current();
  PollerStart start{mainPort_->sendPort(), logging::LoggerContextInstance::getWorkerLoggerInitializer(), allowed,
                    internet_, configuration.bffBaseUrl, env::HalvexUrls::cloudMaintenanceStatusUrl(), period_};
  poller_ = Worker::spawn("MaintenanceNotification", [start] { pollerEntry(start); }, errorPort_->sendPort());
  settingSubscription_ = settings_->cloudConnectionEnabledStream().listen(
      [this](bool enabled) { fireAndForget(forwardSetting(enabled)); });
}

QCoro::Task<void> MaintenanceNotificationServiceImpl::forwardSetting(bool enabled) {
  // A change before the poller is ready waits for it, so no command is lost.
  auto ready = pollerReady_.future();
  co_await ready;
  // Switching off reports up at once instead of at the next poll. Switching on only changes the
  // poller's flag, so the next status comes with the next timer tick, up to 15 minutes later with
  // the default period.
  if (!enabled)
    mainPort_->sendPort().send(MaintenanceNotificationMessage(
        MaintenanceNotification{CloudStatus::up, env::HalvexUrls::cloudMaintenanceStatusUrl()}));
  commandPort_.send(enabled);
}

// Also run by the destructor, so it may run twice; `poller_` is then already empty. Without
// `initialize` there is neither a worker nor an error port, hence the null checks. Setting changes
// are cut off before the worker they would be sent to is stopped.
void MaintenanceNotificationServiceImpl::dispose() {
  settingSubscription_.cancel();
  if (poller_) poller_->stop();
  poller_.reset();
  if (mainPort_) mainPort_->close();
  if (errorPort_) errorPort_->close();
}

// Registers one shared service with the default period and logger. Polling does not begin here; it
// needs a call to `initialize`.
ioc::ServiceCollection& addMaintenanceNotificationService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<MaintenanceNotificationService>([](ioc::ServiceProvider& provider) {
    return std::make_shared<MaintenanceNotificationServiceImpl>(provider.get<settings::GeneralSettingsServices>(),
                                                                std::make_shared<CloudCommunicationGuard>(),
                                                                provider.get<InternetConnectionServices>());
  });
}

}  // namespace halvex::cloud
