#pragma once

#include <functional>

// Runs an entry action at construction and an exit action when the scope ends, also on an
// exception; mostly used to block signals around a change and unblock them afterwards.
class EnterExitGuard {
public:
    // Both actions must hold a callable. An empty one is refused with std::bad_function_call
    // before the entry action runs, so the exit action is never left to fail in the destructor.
    EnterExitGuard(std::function<void()> enter, std::function<void()> exit);
    ~EnterExitGuard();

    EnterExitGuard(const EnterExitGuard&) = delete;
    EnterExitGuard& operator=(const EnterExitGuard&) = delete;
    EnterExitGuard(EnterExitGuard&&) = delete;
    EnterExitGuard& operator=(EnterExitGuard&&) = delete;

private:
    std::function<void()> enter_;
    std::function<void()> exit_;
};
