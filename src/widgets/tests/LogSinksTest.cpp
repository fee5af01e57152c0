/*
 * Checks how log messages reach a text pane and how fatal ones go to a message box instead. A
 * logger offers one sink per level. Text written on the GUI thread appears at once, while text
 * from a worker waits until the event loop runs, so tests with workers process events before they
 * look at the result. A recorder takes the place of the real box. Loggers must also cope with a
 * pane that is deleted before them.
 */
#include "widgets/GuiObject.h"
#include "widgets/LoggerToQTextEdit.h"
#include "widgets/LoggerToQTextEditWithFatalMessageBox.h"
#include "widgets/QMessageBoxLoggerSink.h"
#include "widgets/QTextEditLoggerSink.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QWidget>

#include "QStringPrinter.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace harlo {
namespace {

struct Fragment {
    QString text;
    QColor colour;
};

// The pane's text split into runs of one colour.
std::vector<Fragment> Fragments(const QTextEdit& edit) {
    std::vector<Fragment> result;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // Qt joins neighbouring text of the same format into one fragment, so two writes in one
        // colour come back as a single run. A line break starts a new block and with it a new run,
        // and an empty block yields none.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            result.push_back({fragment.text(), fragment.charFormat().foreground().color()});
        }
    }
    return result;
}

// Gives up after 5000 ms without reporting a failure, so the caller must check the outcome itself.
// It has to run on the GUI thread, since that is where texts queued by workers are delivered.
void ProcessEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents();
}

// A real modal box would hold up the test until somebody closed it. The three lists grow together,
// so entry n of each belongs to the same call.
class RecordingPresenter : public CriticalMessagePresenter {
public:
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override {
        parents.push_back(parent);
        titles << title;
        texts << text;
    }
    std::vector<QWidget*> parents;
    QStringList titles;
    QStringList texts;
};

TEST(LoggerToQTextEdit, EachLevelWritesInItsColour) {
    QTextEdit edit;
    // At verbosity 5 even trace messages are written, so all six levels take part.
    LoggerToQTextEdit logger(5, &edit);
    logger.fatal()->Write("f");
    logger.error()->Write("e");
    logger.warning()->Write("w");
    logger.info()->Write("i");
    logger.debug()->Write("d");
    logger.trace()->Write("t");
    const auto fragments = Fragments(edit);
    // Fatal shares red with error, and debug shares black with trace. As no line break separates
    // them, the six writes merge into four runs.
    const std::vector<std::pair<QString, QColor>> expected = {
        {"fe", Qt::red}, {"w", Qt::darkBlue}, {"i", Qt::darkGreen}, {"dt", Qt::black}};
    ASSERT_EQ(fragments.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(fragments[n].text, expected[n].first);
        EXPECT_EQ(fragments[n].colour, expected[n].second) << n;
    }
}

TEST(LoggerToQTextEdit, LinesAreAppendedAtTheEndAndTheUsersColourIsRestored) {
    QTextEdit edit;
    edit.setPlainText("first\n");
    // With the cursor at the start and a colour of the user's own, a write must first move to the
    // end and afterwards put the colour back.
    edit.moveCursor(QTextCursor::Start);
    edit.setTextColor(Qt::blue);
    LoggerToQTextEdit logger(3, &edit);
    logger.info()->Write("Loaded.\n");
    logger.debug()->Write("hidden\n");  // above verbosity 3
    EXPECT_EQ(edit.toPlainText(), "first\nLoaded.\n");
    EXPECT_EQ(edit.textColor(), QColor(Qt::blue));
    // The final line break leaves an empty block without a fragment, so the last run is still the
    // logged line, green although the current colour is blue again.
    EXPECT_EQ(Fragments(edit).back().colour, QColor(Qt::darkGreen));
    EXPECT_TRUE(edit.textCursor().atEnd());
}

TEST(LoggerToQTextEdit, WorkerThreadLinesArriveThroughTheEventLoop) {
    QTextEdit edit;
    LoggerToQTextEdit logger(3, &edit);
    std::thread worker([&logger] {
        logger.error()->Write("worker 1\n");
        logger.warning()->Write("worker 2\n");
    });
    // Joining before any event is processed shows that these writes do not wait for the GUI
    // thread; if they did, the test would hang here.
    worker.join();
    EXPECT_EQ(edit.toPlainText(), "");  // queued, not yet printed
    ProcessEventsUntil([&edit] { return edit.toPlainText().count('\n') == 2; });
    EXPECT_EQ(edit.toPlainText(), "worker 1\nworker 2\n");
    const auto fragments = Fragments(edit);
    ASSERT_FALSE(fragments.empty());
    EXPECT_EQ(fragments.front().colour, QColor(Qt::red));
    EXPECT_EQ(fragments.back().colour, QColor(Qt::darkBlue));
}

TEST(LoggerToQTextEdit, NullPaneIsRefused) {
    for (const auto& make : std::vector<std::function<void()>>{
             [] { LoggerToQTextEdit(3, nullptr); },
             [] { LoggerToQTextEditWithFatalMessageBox(3, nullptr); },
             [] { QTextEditLoggerSink::Make(nullptr, Qt::red); },
             [] { QTextEditLoggerSink(nullptr); }}) {
        try {
            make();
            // Unlike FAIL, this does not leave the test, so the remaining constructors are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "QTextEditLoggerSink() nullptr argument is not permitted.");
        }
    }
}

TEST(LoggerToQTextEdit, PaneOwnsOneGuiObjectPerLevelAndOutlivedSinksDropTexts) {
    auto edit = std::make_unique<QTextEdit>();
    LoggerToQTextEdit logger(5, edit.get());
    // These objects are children of the pane and are deleted with it, while the sinks live on in
    // the logger.
    EXPECT_EQ(edit->findChildren<GuiObject*>().size(), Logger::kLevelCount);
    edit.reset();
    // The logger may be shared beyond its pane; writing then must not reach freed memory.
    logger.error()->Write("after the pane\n");
    // The same from a worker, whose text would go through the event queue. Processing events
    // afterwards gives a stale delivery the chance to show itself.
    std::thread worker([&logger] { logger.info()->Write("late\n"); });
    worker.join();
    QCoreApplication::processEvents();
}

TEST(QMessageBoxLoggerSink, SplitsTitleAtTheFirstSeparator) {
    struct Case {
        QString message, title, text;
    };
    // Only the first separator counts, so "A::b::c" gives the title "A" and the text "b::c". When
    // nothing follows it, the whole message becomes the text, which keeps the box from being
    // empty. Without a separator the title is empty.
    const Case cases[] = {
        {"Converter Run Error::HARLO converter failed to run.", "Converter Run Error",
         "HARLO converter failed to run."},
        {"no separator here", "", "no separator here"},
        {"A::b::c", "A", "b::c"},
        {"Ends with::", "Ends with", "Ends with::"},
        {"::only text", "", "only text"},
    };
    for (const Case& c : cases) {
        QString title, text;
        QMessageBoxLoggerSink sink([&](const QString& t, const QString& x) {
            title = t;
            text = x;
        });
        sink.Write(c.message);
        EXPECT_EQ(title, c.title) << c.message.toStdString();
        EXPECT_EQ(text, c.text) << c.message.toStdString();
    }
}

TEST(LoggerToQTextEditWithFatalMessageBox, FatalGoesToTheBoxNotThePane) {
    QTextEdit edit;
    auto presenter = std::make_shared<RecordingPresenter>();
    LoggerToQTextEditWithFatalMessageBox logger(3, &edit, presenter);
    logger.fatal()->Write("Converter Run Error::HARLO converter failed to run.");
    logger.error()->Write("E\n");
    EXPECT_EQ(presenter->titles, QStringList{"Converter Run Error"});
    EXPECT_EQ(presenter->texts, QStringList{"HARLO converter failed to run."});
    EXPECT_EQ(edit.toPlainText(), "E\n");
}

TEST(LoggerToQTextEditWithFatalMessageBox, BoxBelongsToTheWindowUnderThePane) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* edit = new QTextEdit(&window);
    edit->setGeometry(10, 10, 200, 100);
    window.show();
    auto presenter = std::make_shared<RecordingPresenter>();
    LoggerToQTextEditWithFatalMessageBox logger(3, edit, presenter);
    logger.fatal()->Write("T::x");
    ASSERT_EQ(presenter->parents.size(), 1u);
    // The parent must be the enclosing window, not the pane that the logger was given.
    EXPECT_EQ(presenter->parents.front(), &window);
}

TEST(LoggerToQTextEditWithFatalMessageBox, WorkerThreadFatalIsShownOnTheGuiThread) {
    QTextEdit edit;
    struct ThreadRecorder : RecordingPresenter {
        void ShowCritical(QWidget* parent, const QString& title, const QString& text) override {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            RecordingPresenter::ShowCritical(parent, title, text);
        }
        // Starts as false, so a box that never appears fails the check as well.
        std::atomic<bool> onGuiThread{false};
    };
    auto presenter = std::make_shared<ThreadRecorder>();
    LoggerToQTextEditWithFatalMessageBox logger(3, &edit, presenter);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        logger.fatal()->Write("Run::failed");
        finished = true;
    });
    // No events are processed after this loop, so the box must have been shown by the time the
    // write returns: a fatal message from a worker waits for the GUI thread. Joining the worker
    // first would leave both threads waiting for each other.
    ProcessEventsUntil([&finished] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(presenter->onGuiThread);
    EXPECT_EQ(presenter->texts, QStringList{"failed"});
}

}  // namespace
}  // namespace harlo
