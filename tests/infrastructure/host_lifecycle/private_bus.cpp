/*
 * Starts a dbus-daemon for a test and plays the desktop services on it. The PrivateBus constructor
 * writes a configuration, launches the daemon and waits for the address it prints; a non-empty
 * address is the sign of success, and every connection is opened from it. FakeLogind owns its
 * service names on one such connection, answers session lookups there and sends all its signals
 * from it, which keeps them in order for a receiving connection. It has to be destroyed before the
 * PrivateBus, as its destructor still uses the connection.
 */
#include "infrastructure/host_lifecycle/private_bus.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QVariantMap>

namespace halvex::test {

PrivateBus::PrivateBus() {
  const QString config = folder_.filePath("bus.conf");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) {
    failure_ = "cannot write the bus configuration";
    return;
  }
  // With unix:dir the daemon picks the socket's name itself, so the address must be read from its
  // output. The policy lets any connection own any name, which the fake needs to act as
  // org.freedesktop.login1.
  file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                 .arg(folder_.path())
                 .toUtf8());
  // Closing flushes the text, so the daemon finds the complete configuration when it starts.
  file.close();
  // Without --nofork the daemon would leave the process that QProcess started, and terminate()
  // would no longer reach it.
  daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
  if (!daemon_.waitForStarted(30000)) {
    failure_ = "dbus-daemon did not start: " + daemon_.errorString();
    return;
  }
  // Output may arrive in pieces, so this waits for a whole line, up to 30 seconds for each piece.
  // An address cut short would be unusable.
  while (!daemon_.canReadLine()) {
    if (!daemon_.waitForReadyRead(30000)) {
      failure_ = "dbus-daemon printed no address";
      return;
    }
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  // Qt would otherwise keep these connections beyond the object's life, still under their names.
  for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    // Asks politely first and kills after ten seconds; the second wait collects the killed
    // process.
    if (!daemon_.waitForFinished(10000)) daemon_.kill();
    daemon_.waitForFinished(10000);
  }
}

// The name must be new to the whole process, because Qt returns the existing connection for one
// already in use.
QDBusConnection PrivateBus::connect(const QString& name) {
  names_.append(name);
  return QDBusConnection::connectToBus(address_, name);
}

FakeLogind::FakeLogind(QDBusConnection bus, QString path) : sessionPath(std::move(path)), bus_(std::move(bus)) {
  bus_.registerService("org.freedesktop.login1");
  bus_.registerService("org.freedesktop.UPower");
  bus_.registerService("org.gnome.Mutter.DisplayConfig");
  bus_.registerVirtualObject("/org/freedesktop/login1", this, QDBusConnection::SingleNode);
}

FakeLogind::~FakeLogind() {
  bus_.unregisterObject("/org/freedesktop/login1");
  bus_.unregisterService("org.gnome.Mutter.DisplayConfig");
  bus_.unregisterService("org.freedesktop.UPower");
  bus_.unregisterService("org.freedesktop.login1");
}

// Returning false leaves any other call to Qt, which answers it with an error. Lookups are
// recorded before they are answered, so a refused one shows in calls too, as
// "GetSessionByPID(1234)" for process 1234. The answerByPid switch does not affect GetSession.
bool FakeLogind::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  if (member == "GetSessionByPID" || member == "GetSession") {
    const QString argument = message.arguments().value(0).toString();
    calls.append(member + "(" + argument + ")");
    if (member == "GetSessionByPID" && !answerByPid) {
      connection.send(message.createErrorReply("org.freedesktop.login1.NoSessionForPID", "no session"));
    } else {
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
    }
    return true;
  }
  return false;
}

void FakeLogind::prepareForSleep(bool start) {
  auto signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
  signal << start;
  bus_.send(signal);
}

void FakeLogind::sessionSignal(const QString& name, const QString& path) {
  // An empty path means the fake's own session; another one lets a test play a foreign session.
  bus_.send(QDBusMessage::createSignal(path.isEmpty() ? sessionPath : path, "org.freedesktop.login1.Session", name));
}

void FakeLogind::lockedHint(bool locked) {
  auto signal = QDBusMessage::createSignal(sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
  // PropertiesChanged carries the interface, the changed values and the names of invalidated ones.
  // The empty list must be sent as well, or the signature would not match.
  signal << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{"LockedHint", locked}} << QStringList();
  bus_.send(signal);
}

void FakeLogind::onBattery(bool battery) {
  auto signal = QDBusMessage::createSignal("/org/freedesktop/UPower", "org.freedesktop.DBus.Properties", "PropertiesChanged");
  signal << QStringLiteral("org.freedesktop.UPower") << QVariantMap{{"OnBattery", battery}} << QStringList();
  bus_.send(signal);
}

void FakeLogind::screenSaverActive(bool active, const QString& interface) {
  auto signal = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver", interface, "ActiveChanged");
  signal << active;
  bus_.send(signal);
}

}  // namespace halvex::test

namespace halvex::test {

void FakeLogind::powerSaveMode(int mode) {
  auto signal = QDBusMessage::createSignal("/org/gnome/Mutter/DisplayConfig", "org.freedesktop.DBus.Properties",
                                           "PropertiesChanged");
  signal << QStringLiteral("org.gnome.Mutter.DisplayConfig") << QVariantMap{{"PowerSaveMode", mode}} << QStringList();
  bus_.send(signal);
}

}  // namespace halvex::test
