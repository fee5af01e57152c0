#include "engine_runs/BlockingRuns.h"

#include "engine_runs/ExternalProcess.h"
#include "framework/EnterExitGuard.h"
#include "framework/RunPreparation.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <future>
#include <thread>
#include <vector>

namespace harlo {

namespace {

// Connections that live only as long as one wait, so a process that outlives the call never
// reaches into its finished frame.
class ScopedConnections {
public:
    ScopedConnections() = default;
    ScopedConnections(const ScopedConnections&) = delete;
    ScopedConnections& operator=(const ScopedConnections&) = delete;
    ~ScopedConnections() {
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
    }
    void add(QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); }

private:
    std::vector<QMetaObject::Connection> connections_;
};

bool ChildRunning(const ExternalProcess* process) {
    return process->child() && process->child()->state() == QProcess::Running;
}

}  // namespace

int ExternalProcess::RunAndWait(int pollMs) {
    return RunProcessAndWait(this, pollMs, [] { return askAbortProcessing(); });
}

int RunProcessAndWait(ExternalProcess* process, int tickMs, std::function<bool()> abort) {
    if (!process) return -1;
    if (!abort) throw std::bad_function_call();

    // Declared first, so it is destroyed last: the process it may own goes after the
    // connections and the loop are gone.
    QObject holder;
    if (!process->parent() && process->deletesWhenFinished()) {
        process->setParent(&holder);
        process->setDeleteWhenFinished(false);
    }

    // The owner of a reused process may be deleted while the loop runs (a window closed).
    const QPointer<ExternalProcess> alive(process);
    int result = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    {
        ScopedConnections connections;
        connections.add(
            QObject::connect(process, &ExternalProcess::finished,
                             [&result](int exitCode, QProcess::ExitStatus) { result = exitCode; }));
        connections.add(
            QObject::connect(process, &ExternalProcess::finished, &loop, &QEventLoop::quit));
        connections.add(QObject::connect(&timer, &QTimer::timeout, [&loop] { loop.quit(); }));

        if (!process->Start()) {
            // A child that failed to start has already reported exit code 1; a refusal
            // before any child was made reported nothing.
            timer.stop();
            return result != 0 ? result : -1;
        }
        while (ChildRunning(process)) {
            timer.start(tickMs);
            loop.exec();
            if (!alive) return -1;
            if (timer.isActive()) {
                timer.stop();
                break;
            }
            if (abort() && ChildRunning(process)) {
                process->Stop();
                result = -1;
                break;
            }
        }
    }
    timer.stop();
    return result;
}

bool RunTaskWithEventLoop(std::function<bool()> task) {
    if (!task) throw std::bad_function_call();
    QEventLoop loop;
    std::promise<bool> promise;
    std::future<bool> future = promise.get_future();
    std::thread worker([&loop, &promise, &task] {
        // A queued quit waits in the loop's queue, so it is not lost when the task ends before
        // the loop has started.
        EnterExitGuard guard([] {},
                             [&loop] {
                                 QMetaObject::invokeMethod(
                                     &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
                             });
        promise.set_value(task());
    });
    loop.exec();
    worker.join();
    return future.get();
}

}  // namespace harlo
