/*
 * Checks how a blocking run of a child process ends, once by the child's own exit and once by an
 * answered abort question. A test installs a counting prompt object before the run, and the run
 * puts its question to that object when the time limit passes.
 */
#include "engine_runs/ExternalProcess.h"
#include "framework/RunPrompts.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace harlo {
namespace {

// Answers the "wait or abort" question from a count and remembers how often it was asked.
class AbortAfter : public RunPrompts {
public:
    explicit AbortAfter(int questions) : abortAt_(questions) {}
    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString&) override {
        return EmptySplitAnswer::Yes;
    }
    bool AskRegisterVariable(QWidget*, const QString&) override { return false; }
    bool ShowDontShowAgain(QWidget*, const QString&, const QString&) override { return true; }
    // Just the question numbered abortAt_ gets true. With 2, the first answer is false, so waiting
    // goes on, and the second is true.
    bool AskAbortProcessing() override { return ++asked == abortAt_; }
    int asked = 0;

private:
    int abortAt_;
};

class RunAndWaitTest : public ::testing::Test {
protected:
    // The prompt objects are locals of the test bodies and already destroyed here, so the shared
    // pointer must be cleared.
    void TearDown() override { SetRunPrompts(nullptr); }
    static ExternalProcess* Shell(const QString& script, QObject* parent = nullptr) {
        auto* process = new ExternalProcess(parent);
        process->setProgram("/bin/sh");
        process->setArguments({"-c", script});
        return process;
    }
};

TEST_F(RunAndWaitTest, ReturnsExitCodeWithoutAsking) {
    AbortAfter prompts(1);
    SetRunPrompts(&prompts);
    QPointer<ExternalProcess> process = Shell("exit 5");
    EXPECT_EQ(process->RunAndWait(130000), 5);
    EXPECT_EQ(prompts.asked, 0);
    EXPECT_TRUE(process.isNull()) << "a one-shot process ends inside the call";
}

TEST_F(RunAndWaitTest, AbortAnswerStopsTheChild) {
    AbortAfter prompts(2);
    SetRunPrompts(&prompts);
    QObject owner;
    // With exec the shell becomes sleep, so stopping the child stops the sleep itself.
    ExternalProcess* process = Shell("exec sleep 30", &owner);
    EXPECT_EQ(process->RunAndWait(50), -1);
    EXPECT_EQ(prompts.asked, 2) << "Wait Completion once, then Abort Processing";
}

}  // namespace
}  // namespace harlo
