/*
 * Connects D-Bus signals to slots that turn them into lifecycle codes for the send callback.
 * Registration connects the fixed matches at once and asks logind for the login session
 * asynchronously, so the lock signals are connected later, when the reply comes. Accepted matches
 * are kept in a list that unregistering walks to disconnect them, and a generation counter voids
 * replies meant for an earlier registration. The lock, screen-saver and display slots remember the
 * last state and drop repeats. The wrapper at the end joins the source to the stream handler,
 * whose subscriptions start and stop it.
 */
#include "infrastructure/host_lifecycle/dbus_lifecycle_event_source.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::host_lifecycle {

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogin1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
// Desktops announce their screen saver under one of these; any sender and path.
const QStringList kScreenSaverInterfaces = {QStringLiteral("org.freedesktop.ScreenSaver"),
                                            QStringLiteral("org.gnome.ScreenSaver"),
                                            QStringLiteral("org.mate.ScreenSaver"),
                                            QStringLiteral("org.cinnamon.ScreenSaver")};
const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kDisplayConfigPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// Applies to each look-up call separately: with the fallback, up to 10 seconds can pass before the
// warning that no session was found.
constexpr int kSessionLookupTimeoutMs = 5000;
}  // namespace

DbusLifecycleEventSource::DbusLifecycleEventSource(QDBusConnection system, QDBusConnection session, Send send,
                                                   logging::LoggerPtr logger)
    : system_(std::move(system)),
      session_(std::move(session)),
      send_(std::move(send)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("DbusLifecycleEventSource")) {}

DbusLifecycleEventSource::~DbusLifecycleEventSource() { unregisterLifecycleNotifications(); }

// Records a match only after the bus accepted it, so matches_ holds just what unregistering has to
// disconnect. A bus that is not connected gives false, which callers with optional signals ignore.
bool DbusLifecycleEventSource::connectMatch(Match match) {
  QDBusConnection& bus = match.onSystemBus ? system_ : session_;
  if (!bus.isConnected()) return false;
  if (!bus.connect(match.service, match.path, match.interface, match.name, this, match.slot)) return false;
  matches_.push_back(std::move(match));
  return true;
}

bool DbusLifecycleEventSource::registerLifecycleNotifications() {
  if (registered_) return false;
  // Suspend and resume: without them there is nothing to register.
  if (!connectMatch({true, kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForSleep"),
                     SLOT(onPrepareForSleep(bool))})) {
    logger_->warning("No system bus to take the power and session notifications from");
    unregisterLifecycleNotifications();
    return false;
  }
  // Set before the look-up starts, because its reply handler gives up when registered_ is false.
  // From here on the result no longer depends on the connections: power source, screen saver and
  // display are optional.
  registered_ = true;
  connectMatch({true, kUPower, kUPowerPath, kProperties, QStringLiteral("PropertiesChanged"),
                SLOT(onPowerPropertiesChanged(QString, QVariantMap, QStringList))});
  for (const QString& interface : kScreenSaverInterfaces) {
    connectMatch({false, QString(), QString(), interface, QStringLiteral("ActiveChanged"),
                  SLOT(onScreenSaverActiveChanged(bool))});
  }
  connectMatch({false, kDisplayConfig, kDisplayConfigPath, kProperties, QStringLiteral("PropertiesChanged"),
                SLOT(onDisplayPropertiesChanged(QString, QVariantMap, QStringList))});
  // Returning true does not mean the lock signals are connected yet; that waits for logind's
  // reply, and sessionPath_ stays empty until then.
  lookUpSession(0, generation_);
  return true;
}

// Which login session this process belongs to; the lock signals are that session's object's.
void DbusLifecycleEventSource::lookUpSession(std::size_t attempt, unsigned generation) {
  QDBusMessage call;
  if (attempt == 0) {
    call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("GetSessionByPID"));
    call << static_cast<uint>(::getpid());
  } else {
    // A process outside any session (started by a service manager) follows the user's display session.
    call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
  }
  // The source is the watcher's parent and also the context of the connection, so destroying the
  // source drops a pending reply instead of running the lambda on a dead object.
  auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call, kSessionLookupTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, attempt, generation] {
    // Deferred deletion, since the watcher is still emitting the signal that runs this lambda.
    watcher->deleteLater();
    // Checking registered_ alone is not enough. A look-up started in generation 0, then an
    // unregister (generation 1) and a new registration, finds registered_ true again, but 0 != 1
    // drops the old reply and the lock signals are not connected twice.
    if (generation != generation_ || !registered_) return;
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
      // Only the first attempt falls back, so there are at most two calls before giving up. The
      // other notifications stay registered even if both fail.
      if (attempt == 0) {
        lookUpSession(1, generation);
        return;
      }
      logger_->warning("No login session found; locking the screen will not pause the program: {Error}",
                       {reply.error().name().toStdString()});
      return;
    }
    const QString path = reply.value().path();
    // The three results are stored separately rather than chained with &&, so one refused match
    // does not keep the others from being tried.
    const bool lock = connectMatch({true, kLogin1, path, kLogin1Session, QStringLiteral("Lock"), SLOT(onSessionLock())});
    const bool unlock = connectMatch({true, kLogin1, path, kLogin1Session, QStringLiteral("Unlock"), SLOT(onSessionUnlock())});
    const bool hint = connectMatch({true, kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"),
                                    SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList))});
    // The path is published only when all three matches stand. Those accepted in a partial success
    // still deliver and are still in matches_ for unregistering.
    if (lock && unlock && hint) sessionPath_ = path;
  });
}

// Can be called with nothing registered, as the destructor may do: the loop then has no matches to
// disconnect. Clearing locked_ and displayOn_ makes the first lock or display report after the
// next registration go out, whatever was sent last.
void DbusLifecycleEventSource::unregisterLifecycleNotifications() {
  for (const Match& match : matches_) {
    QDBusConnection& bus = match.onSystemBus ? system_ : session_;
    bus.disconnect(match.service, match.path, match.interface, match.name, this, match.slot);
  }
  matches_.clear();
  ++generation_;
  registered_ = false;
  sessionPath_.clear();
  locked_.reset();
  displayOn_.reset();
}

// logind sends true before sleeping and false after waking. The signal does not say what woke the
// machine, so a resume is reported as automatic.
void DbusLifecycleEventSource::onPrepareForSleep(bool start) {
  send_(start ? HostLifecycleCode::systemSuspend : HostLifecycleCode::resumedAutomatically);
}

void DbusLifecycleEventSource::onSessionLock() { setLocked(true); }
void DbusLifecycleEventSource::onSessionUnlock() { setLocked(false); }

// Lockers announce the lock twice (the request and the hint); the program hears it once.
void DbusLifecycleEventSource::setLocked(bool locked) {
  // An empty optional equals neither true nor false, so the first report is sent even if it is an
  // unlock. After that, Lock sends sessionLocked, a LockedHint of true is dropped as equal, and
  // Unlock sends sessionUnlocked.
  if (locked_ == locked) return;
  locked_ = locked;
  send_(locked ? HostLifecycleCode::sessionLocked : HostLifecycleCode::sessionUnlocked);
}

void DbusLifecycleEventSource::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                          const QStringList&) {
  // PropertiesChanged is shared by the interfaces of an object and names the one concerned in its
  // first argument, hence the filter.
  if (interface != kLogin1Session) return;
  const auto hint = changed.constFind(QStringLiteral("LockedHint"));
  // The map carries only changed properties, so a missing LockedHint means no news, not unlocked.
  if (hint != changed.constEnd()) setLocked(hint->toBool());
}

void DbusLifecycleEventSource::onPowerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                        const QStringList&) {
  // Only the presence of OnBattery counts: the code says that the power source changed, not to
  // which one, and repeats are not filtered.
  if (interface == kUPower && changed.contains(QStringLiteral("OnBattery"))) send_(HostLifecycleCode::powerStatusChanged);
}

void DbusLifecycleEventSource::onScreenSaverActiveChanged(bool active) {
  // Also merges desktops that announce one change under several of the interfaces. Starting from
  // false, an initial report of an inactive screen saver sends nothing.
  if (active == screenSaverRunning_) return;
  screenSaverRunning_ = active;
  send_(active ? HostLifecycleCode::screenSaverStarted : HostLifecycleCode::screenSaverStopped);
}

// PowerSaveMode: 0 on, 1 standby, 2 suspend, 3 off; the three saving modes are the display off.
void DbusLifecycleEventSource::onDisplayPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                          const QStringList&) {
  if (interface != kDisplayConfig) return;
  const auto mode = changed.constFind(QStringLiteral("PowerSaveMode"));
  if (mode == changed.constEnd()) return;
  const bool on = mode->toInt() == 0;
  // Going from standby (1) to off (3) gives on == false both times, so displayOff is sent once; a
  // return to 0 sends displayOn.
  if (displayOn_ == on) return;
  displayOn_ = on;
  send_(on ? HostLifecycleCode::displayOn : HostLifecycleCode::displayOff);
}

DesktopLifecycleEvents::DesktopLifecycleEvents(engine::BinaryMessenger& hostMessenger)
    : DesktopLifecycleEvents(hostMessenger, QDBusConnection::systemBus(), QDBusConnection::sessionBus()) {}

// Source and handler need each other: the handler takes the source, and the source's callback
// needs the handler. The callback therefore goes through handlerForSend_, null until both exist.
// Keep the member order: handler_ is declared last and so destroyed first, while the source its
// destructor may call is still alive.
DesktopLifecycleEvents::DesktopLifecycleEvents(engine::BinaryMessenger& hostMessenger, QDBusConnection system,
                                               QDBusConnection session)
    : source_(std::make_unique<DbusLifecycleEventSource>(std::move(system), std::move(session),
                                                         [this](HostLifecycleCode code) {
                                                           if (handlerForSend_ != nullptr) handlerForSend_->send(code);
                                                         })),
      handler_(std::make_unique<LifecycleStreamHandler>(*source_)) {
  // Set before attaching, so that a subscription finds the callback already able to reach the
  // handler.
  handlerForSend_ = handler_.get();
  handler_->attach(hostMessenger);
}

}  // namespace halvex::host_lifecycle
