/*
 * Keeps the coloured pane for the other levels but sends FATAL texts to a message box, shown on
 * the GUI thread.
 */
#include "widgets/LoggerToQTextEditWithFatalMessageBox.h"

#include "widgets/QMessageBoxLoggerSink.h"

#include <QApplication>
#include <QPointer>
#include <QTextEdit>
#include <QThread>

namespace harlo {

LoggerToQTextEditWithFatalMessageBox::LoggerToQTextEditWithFatalMessageBox(
    int verbosity, QTextEdit* edit, std::shared_ptr<CriticalMessagePresenter> presenter)
    : LoggerToQTextEdit(verbosity, edit) {
    // The callback may outlive the pane, and a QPointer then reads as null, so the box is shown
    // without a parent.
    QPointer<QTextEdit> pane(edit);
    auto show = [pane, presenter](const QString& title, const QString& text) {
        auto showOnGuiThread = [pane, presenter, title, text] {
            QTextEdit* target = pane.data();
            QWidget* parent =
                target ? QApplication::topLevelAt(target->mapToGlobal(QPoint(0, 0))) : nullptr;
            presenter->ShowCritical(parent, title, text);
        };
        // Widgets may only be made on the GUI thread: a worker waits there for the box instead.
        QObject* guiThreadObject = QCoreApplication::instance();
        // On the GUI thread the box is shown directly, because a blocking queued call to one's own
        // thread would deadlock.
        if (!guiThreadObject || QThread::currentThread() == guiThreadObject->thread())
            showOnGuiThread();
        else
            QMetaObject::invokeMethod(guiThreadObject, showOnGuiThread,
                                      Qt::BlockingQueuedConnection);
    };
    // Replaces the pane sink that the base constructor has put here, so FATAL texts no longer
    // reach the pane.
    levelSinks_[static_cast<int>(LogLevel::Fatal)] = std::make_shared<QMessageBoxLoggerSink>(show);
}

}  // namespace harlo
