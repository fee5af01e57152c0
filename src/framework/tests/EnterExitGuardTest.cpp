/*
 * Checks that a scope guard runs its entry action on construction and its exit action on
 * destruction, including when the scope ends by an exception.
 */
#include "framework/EnterExitGuard.h"

#include <gtest/gtest.h>
#include <QObject>

#include <stdexcept>
#include <string>

namespace {

TEST(EnterExitGuard, EntryRunsAtOnceAndExitAfterTheLastStatement) {
    std::string trace;
    {
        EnterExitGuard guard([&] { trace += "enter;"; }, [&] { trace += "exit;"; });
        trace += "body;";
    }
    EXPECT_EQ(trace, "enter;body;exit;");
}

TEST(EnterExitGuard, UnblocksSignalsAfterReturnAndAfterException) {
    QObject object;
    auto blockedScope = [&](bool fail) {
        EnterExitGuard guard([&] { object.blockSignals(true); },
                             [&] { object.blockSignals(false); });
        EXPECT_TRUE(object.signalsBlocked());
        // Thrown while the guard is alive, so stack unwinding has to run the exit action.
        if (fail) throw std::runtime_error("inside the scope");
    };
    blockedScope(false);
    EXPECT_FALSE(object.signalsBlocked());
    EXPECT_THROW(blockedScope(true), std::runtime_error);
    EXPECT_FALSE(object.signalsBlocked());
}

// An object whose constructor throws is never destroyed, so an entry that failed is not followed
// by its exit.
TEST(EnterExitGuard, ThrowingEntryLeavesExitUnrun) {
    bool exited = false;
    auto make = [&] {
        EnterExitGuard guard([] { throw std::runtime_error("entry"); }, [&] { exited = true; });
    };
    EXPECT_THROW(make(), std::runtime_error);
    EXPECT_FALSE(exited);
}

TEST(EnterExitGuard, EmptyActionIsRefusedBeforeAnythingRuns) {
    bool entered = false;
    auto emptyExit = [&] { EnterExitGuard guard([&] { entered = true; }, nullptr); };
    // The exit action is checked before the entry runs; otherwise entry would happen with nothing
    // to undo it.
    EXPECT_THROW(emptyExit(), std::bad_function_call);
    EXPECT_FALSE(entered);
    auto emptyEntry = [] { EnterExitGuard guard(nullptr, [] {}); };
    EXPECT_THROW(emptyEntry(), std::bad_function_call);
}

}  // namespace
