#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

namespace vorn {

// Runs work() on a thread of pool and hands its result to apply() on the
// main thread, through the event loop, so that nothing slow (a child process,
// a database that another program holds) runs on the thread that draws and
// answers the user. apply is called only while receiver still exists; work
// never touches it. The result is moved from one thread to the other.
template <class Work, class Apply>
void inBackground(QThreadPool& pool, QObject* receiver, Work work, Apply apply) {
  pool.start([guard = QPointer<QObject>(receiver), work = std::move(work), apply = std::move(apply)]() mutable {
    auto result = work();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = std::move(guard), apply = std::move(apply), result = std::move(result)]() mutable {
          if (guard) apply(std::move(result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace vorn
