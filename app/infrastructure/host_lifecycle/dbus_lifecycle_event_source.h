#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "halvex_logging/logger.h"
#include "infrastructure/host_lifecycle/lifecycle_stream_handler.h"

class QDBusPendingCallWatcher;

namespace halvex::host_lifecycle {

// The desktop's power, session and screen-saver notifications from D-Bus: suspend and resume from
// logind's PrepareForSleep, lock and unlock of this login session (its Lock/Unlock signals and
// its LockedHint), the power source from UPower's OnBattery, the screen saver from ActiveChanged
// and the display's power from GNOME's PowerSaveMode on the session bus. Registering needs the
// system bus; the session bus is used when there is one.
class DbusLifecycleEventSource final : public QObject, public LifecycleEventSource {
  Q_OBJECT
public:
  using Send = std::function<void(HostLifecycleCode)>;
  DbusLifecycleEventSource(QDBusConnection system, QDBusConnection session, Send send,
                           logging::LoggerPtr logger = nullptr);
  ~DbusLifecycleEventSource() override;

  bool registerLifecycleNotifications() override;
  void unregisterLifecycleNotifications() override;

  // The object path of this process's login session once logind named it; empty before.
  QString sessionPath() const { return sessionPath_; }

private Q_SLOTS:
  void onPrepareForSleep(bool start);
  void onSessionLock();
  void onSessionUnlock();
  void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void onPowerPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void onScreenSaverActiveChanged(bool active);
  void onDisplayPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
  struct Match {
    bool onSystemBus;
    QString service, path, interface, name;
    const char* slot;
  };
  bool connectMatch(Match match);
  void lookUpSession(std::size_t attempt, unsigned generation);
  void setLocked(bool locked);

  QDBusConnection system_;
  QDBusConnection session_;
  Send send_;
  logging::LoggerPtr logger_;
  bool registered_ = false;
  unsigned generation_ = 0;  // stale session look-ups are ignored after an unregister
  std::vector<Match> matches_;
  QString sessionPath_;
  std::optional<bool> locked_;
  bool screenSaverRunning_ = false;
  std::optional<bool> displayOn_;
};

// The host's lifecycle events on the engine's host messenger, from the desktop's buses.
class DesktopLifecycleEvents {
public:
  explicit DesktopLifecycleEvents(engine::BinaryMessenger& hostMessenger);
  DesktopLifecycleEvents(engine::BinaryMessenger& hostMessenger, QDBusConnection system, QDBusConnection session);
  ~DesktopLifecycleEvents() { handlerForSend_ = nullptr; }
  DbusLifecycleEventSource& source() { return *source_; }
  LifecycleStreamHandler& handler() { return *handler_; }

private:
  LifecycleStreamHandler* handlerForSend_ = nullptr;
  std::unique_ptr<DbusLifecycleEventSource> source_;
  std::unique_ptr<LifecycleStreamHandler> handler_;
};

}  // namespace halvex::host_lifecycle
