#include "single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>

namespace vorn {
namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");

// A second start may come while the first is between taking the lock and
// listening; it tries for about two seconds before it gives up.
constexpr int connectAttempts = 10;
constexpr int connectWaitMs = 200;

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
  // Only the user may ask this program for anything.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::runtimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

QString SingleInstance::lockPath() const { return folder_ + QStringLiteral("/vorn-menubar.lock"); }

QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/vorn-menubar.socket"); }

bool SingleInstance::claim() {
  if (lockFd_ >= 0) return true;
  // The file is never removed: a start that opened it just before the
  // removal would lock a file no later start can see.
  const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    if (!taken) return true;
    askRunningToShow();
    return false;
  }
  lockFd_ = fd;
  serve();
  return true;
}

void SingleInstance::release() {
  server_.close();
  if (lockFd_ < 0) return;
  ::close(lockFd_);  // closing the only descriptor drops the lock
  lockFd_ = -1;
}

void SingleInstance::serve() {
  // A socket file left by a program that died is in the way; the lock says
  // no living program listens on it.
  QLocalServer::removeServer(socketPath());
  if (!server_.listen(socketPath())) return;
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      const auto read = [this, socket] {
        while (socket->canReadLine()) {
          if (socket->readLine() == showRequest) emit showRequested();
        }
      };
      connect(socket, &QLocalSocket::readyRead, this, read);
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // The request may have come, whole, before the connection was taken.
      read();
    }
  });
}

bool SingleInstance::askRunningToShow() const {
  for (int attempt = 0; attempt < connectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(connectWaitMs)) {
      socket.write(showRequest);
      const bool sent = socket.waitForBytesWritten(connectWaitMs * connectAttempts);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(connectWaitMs / 4);
  }
  return false;
}

}  // namespace vorn
