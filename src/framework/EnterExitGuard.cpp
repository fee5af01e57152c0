#include "framework/EnterExitGuard.h"

EnterExitGuard::EnterExitGuard(std::function<void()> enter, std::function<void()> exit)
    : enter_(std::move(enter)), exit_(std::move(exit)) {
    if (!enter_ || !exit_) throw std::bad_function_call();
    // A throwing entry action leaves the guard unconstructed: the exit action does not run.
    enter_();
}

EnterExitGuard::~EnterExitGuard() {
    exit_();
}
