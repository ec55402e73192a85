#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace halvex::test {

// A D-Bus daemon of the test's own, on a socket in a temporary folder; ended with the object.
class PrivateBus {
public:
  PrivateBus();
  ~PrivateBus();
  bool running() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  const QString& failure() const { return failure_; }
  // A new connection under a name of this bus's own.
  QDBusConnection connect(const QString& name);

private:
  QTemporaryDir folder_;
  QProcess daemon_;
  QString address_;
  QString failure_;
  QStringList names_;
};

// logind as far as a program asks it (the session of a process, by process id or "auto"), and
// the other services whose signals the program follows.
class FakeLogind final : public QDBusVirtualObject {
public:
  explicit FakeLogind(QDBusConnection bus, QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31"));
  ~FakeLogind() override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString&) const override { return {}; }

  // Signals as logind, UPower and a screen saver send them.
  void prepareForSleep(bool start);
  void sessionSignal(const QString& name, const QString& path = {});  // "Lock" or "Unlock"
  void lockedHint(bool locked);
  void onBattery(bool onBattery);
  void screenSaverActive(bool active, const QString& interface = QStringLiteral("org.freedesktop.ScreenSaver"));
  void powerSaveMode(int mode);  // GNOME's display power: 0 on, 3 off

  const QString sessionPath;
  bool answerByPid = true;  // false: a process outside any session
  QStringList calls;

private:
  QDBusConnection bus_;
};

}  // namespace halvex::test
