#include "min_version_download.hpp"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "app/qt_test_registry.hpp"
#include "app_model.hpp"
#include "versiongate/in_memory_store.hpp"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Long enough never to be reached by a download that works, even under
// sanitizers on a loaded machine.
constexpr int kDownloadPatienceMs = 60'000;

QByteArray answer(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraHeaders = {}) {
  return "HTTP/1.1 " + statusLine +
         "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// An HTTP server on 127.0.0.1 that answers each request for a known path
// with fixed bytes and closes the connection; a request for any other path is
// read and never answered.
class CannedServer {
 public:
  explicit CannedServer(std::map<QByteArray, QByteArray> answers) : answers_(std::move(answers)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
      }
    });
    if (!server_.listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
  }

  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path; }
  const QList<QByteArray>& requests() const { return requests_; }

 private:
  void serve(QTcpSocket* socket) {
    QByteArray& head = pending_[socket];
    head += socket->readAll();
    if (!head.contains("\r\n\r\n")) return;
    requests_.push_back(head);
    const QByteArray path = head.split(' ').value(1);
    pending_.erase(socket);
    if (const auto it = answers_.find(path); it != answers_.end()) {
      socket->write(it->second);
      socket->disconnectFromHost();
    }
  }

  QTcpServer server_;
  std::map<QByteArray, QByteArray> answers_;
  std::map<QTcpSocket*, QByteArray> pending_;
  QList<QByteArray> requests_;
};

// Runs the download on a thread of its own, as the gate does, while this
// thread's event loop serves the requests.
std::optional<std::string> download(const std::string& url, std::chrono::milliseconds timeout) {
  auto result = std::async(std::launch::async, [url, timeout] { return MinVersionDownload::get(url, timeout); });
  [&] { QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(0s) == std::future_status::ready, kDownloadPatienceMs); }();
  return result.wait_for(0s) == std::future_status::ready ? result.get() : std::nullopt;
}

}  // namespace

class MinVersionDownloadTest : public QObject {
  Q_OBJECT

 private slots:
  void returnsTheBodyWhateverTheStatus_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("expectBody");
    QTest::addColumn<QByteArray>("body");

    const QByteArray doc = R"({"minVersion":"1.4.2","notes":"ignored"})";
    QTest::newRow("200") << answer("200 OK", doc) << true << doc;
    QTest::newRow("404 with a document") << answer("404 Not Found", doc) << true << doc;
    QTest::newRow("500 with text") << answer("500 Internal Server Error", "oops") << true << QByteArray("oops");
    QTest::newRow("204 without a body") << answer("204 No Content", "") << true << QByteArray();
    QTest::newRow("body cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"minVer") << false
        << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << false << QByteArray();
  }

  void returnsTheBodyWhateverTheStatus() {
    QFETCH(QByteArray, response);
    QFETCH(bool, expectBody);
    QFETCH(QByteArray, body);
    CannedServer server({{"/min-version.json", response}});

    const auto got = download(server.url("/min-version.json"), MinVersionDownload::defaultTimeout);

    // A broken answer may be asked for again; the client decides.
    QVERIFY(!server.requests().isEmpty());
    QVERIFY(server.requests().front().startsWith("GET /min-version.json HTTP/1.1\r\n"));
    QCOMPARE(got.has_value(), expectBody);
    if (expectBody) QCOMPARE(QByteArray::fromStdString(*got), body);
  }

  void followsARedirect() {
    const QByteArray doc = R"({"minVersion":"2.0"})";
    CannedServer server({{"/old.json", answer("301 Moved Permanently", "", "Location: /min-version.json\r\n")},
                         {"/min-version.json", answer("200 OK", doc)}});

    const auto got = download(server.url("/old.json"), MinVersionDownload::defaultTimeout);

    QVERIFY(got.has_value());
    QCOMPARE(QByteArray::fromStdString(*got), doc);
    QCOMPARE(server.requests().size(), 2);
  }

  void givesNothingWhenRefused() {
    quint16 port = 0;
    {
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost));
      port = closed.serverPort();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/min-version.json";
    QVERIFY(!download(url, MinVersionDownload::defaultTimeout).has_value());
  }

  // A server that takes the request and never answers is given up on.
  void givesNothingAfterTheTimeout() {
    CannedServer server({});
    QVERIFY(!download(server.url("/min-version.json"), 200ms).has_value());
    QCOMPARE(server.requests().size(), 1);
  }

  void givesNothingForTextThatIsNoURL() {
    for (const char* text : {"", "not a url", "http://[::1", "/min-version.json"}) {
      QVERIFY2(!MinVersionDownload::get(text, 1s).has_value(), text);
    }
  }

  // The gate decodes a document delivered with an error status and caches it;
  // the model publishes the verdict.
  void gateOverTheDownloadDecidesFromAnErrorStatusBody() {
    CannedServer server({{"/min-version.json", answer("404 Not Found", R"({"minVersion":"3.1"})")}});
    const auto store = std::make_shared<InMemoryStore>();
    const std::string url = server.url("/min-version.json");
    AppModel model(AppServices{}, VersionGate("3.0.9", store, [url] { return MinVersionDownload::get(url); }), {});
    QSignalSpy changed(&model, &AppModel::updateRequiredChanged);

    const QFuture<void> check = model.checkMinimumVersion();

    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), kDownloadPatienceMs);
    QVERIFY(model.updateRequired());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(store->string(VersionGate::cacheKey), std::optional<std::string>("3.1"));
  }
};

VORN_QT_TEST(MinVersionDownloadTest);

}  // namespace vorn

#include "min_version_download_test.moc"
