#include "hosts/desktop/instance_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include "platform/xdg_dirs.h"

namespace halvex::host {
namespace {
constexpr char kRaise[] = "raise\n";
}

QString InstanceChannel::socketPath(const std::string& instanceName) {
  // Where the lock is; without a runtime folder the lock fails first and no socket is used.
  const auto runtime = platform::runtimeDirectory();
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(instanceName), QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
  return QDir(QString::fromStdString(runtime ? runtime->string() : std::string())).filePath("halvex/" + QString::fromLatin1(hash) + ".sock");
}

bool InstanceChannel::listen(const QString& path, std::function<void()> onRaise) {
  QLocalServer::removeServer(path);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) return false;
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onRaise] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QLocalSocket::readyRead, client, [client, onRaise] {
        // One short request; anything else is ignored.
        if (client->canReadLine() && client->readLine(64) == kRaise) onRaise();
        client->disconnectFromServer();
      });
    }
  });
  return true;
}

bool InstanceChannel::askToRaise(const QString& path, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRaise);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running program closes the connection once it has read the request; one that hangs
  // leaves it open (the system took the connection and the bytes for it), and did not answer.
  return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}

}  // namespace halvex::host
