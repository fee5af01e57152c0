#pragma once
// A test that moves the process-id counter (so that an unrelated program takes a given number)
// runs in a process-id namespace of its own: there the counter, /proc/sys/kernel/ns_last_pid,
// is the namespace's, and no program elsewhere gets a recently freed number meanwhile. The
// test program runs again inside, on that one test: a fresh process, the second of the
// namespace (the first reaps its orphans as init does, and its end ends whatever is left),
// with the namespace's own /proc mounted in a mount namespace of its own, so that the numbers
// /proc shows the workbench are the namespace's too. Root makes the namespaces directly; any
// other user inside a user namespace of its own, where the system allows one; where neither
// can be made the test is skipped with the reason.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace harlo::test {

// Names, for the copy inside, the process-id namespace the test was started in.
constexpr const char* kOuterPidNamespace = "HARLO_TEST_OUTER_PID_NAMESPACE";

inline QByteArray PidNamespaceOfThisProcess() {
    char link[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return length > 0 ? QByteArray(link, static_cast<int>(length)) : QByteArray();
}

// Whether this process runs in the namespace a test made for itself, not in the one the test
// was started in.
inline bool InTestsOwnPidNamespace() {
    const QByteArray outer = qgetenv(kOuterPidNamespace);
    const QByteArray own = PidNamespaceOfThisProcess();
    return !outer.isEmpty() && !own.isEmpty() && own != outer;
}

namespace pid_namespace_detail {

// The status with which the namespace's first processes report that none could be made; the
// test program itself ends with 0 or 1.
constexpr int kNoNamespace = 125;
constexpr char kNoNamespaceMark[] = "no process-id namespace: ";

// Between fork and exec only system calls: the test program has threads.
inline void Say(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t put = ::write(STDERR_FILENO, text, left);
        if (put <= 0) return;
        text += put;
        left -= static_cast<std::size_t>(put);
    }
}

inline void SayError(int error) {
    const char* text = ::strerrordesc_np(error);
    Say(text != nullptr ? text : "unknown error");
}

[[noreturn]] inline void Refuse(const char* what, int error) {
    Say(kNoNamespaceMark);
    Say(what);
    Say(" (");
    SayError(error);
    Say(")\n");
    ::_exit(kNoNamespace);
}

inline bool WriteWhole(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t length = std::strlen(text);
    const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
    return ::close(fd) == 0 && written;
}

inline int StatusCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The namespace's first process: a private /proc of the namespace, then the test program as
// its child; reaps every orphan until that child ends, and ends with its status (the kernel
// then kills what is left of the namespace).
[[noreturn]] inline void RunAsInit(const char* program, char* const* arguments,
                                   char* const* environment) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Mounts made here must not reach the mount namespace outside.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Refuse("the mounts cannot be made private", errno);
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        Refuse("the namespace's /proc cannot be mounted", errno);
    const pid_t test = ::fork();
    if (test < 0) Refuse("the test program cannot be started", errno);
    if (test == 0) {
        ::execve(program, arguments, environment);
        Say("the test program cannot be run again\n");
        ::_exit(127);
    }
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == test) ::_exit(StatusCode(status));
        if (ended < 0 && errno != EINTR) ::_exit(126);
    }
}

// The namespaces for the next child: directly as root, else inside a user namespace in which
// this user is root (no other user is mapped).
inline void MakeNamespaces(const char* uidMap, const char* gidMap) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) return;
    const int direct = errno;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0) {
        const int user = errno;
        Say(kNoNamespaceMark);
        Say("this user may not make one (");
        SayError(direct);
        Say(") nor a user namespace to make it in (");
        SayError(user);
        Say(")\n");
        ::_exit(kNoNamespace);
    }
    if (!WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", uidMap) ||
        !WriteWhole("/proc/self/gid_map", gidMap))
        Refuse("the user namespace's ids cannot be mapped", errno);
}

struct Copy {
    int status = -1;
    std::string output;
};

// Runs the test program on the current test in a namespace of its own; the copy's standard
// output and error together.
inline Copy RunCopy() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).data();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> environment;
    const std::string mark = std::string(kOuterPidNamespace) + "=";
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, mark.c_str(), mark.size()) != 0) environment.emplace_back(*entry);
    environment.push_back(mark + PidNamespaceOfThisProcess().constData());
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(&entry[0]);
    environmentPointers.push_back(nullptr);
    std::string programArgument = program;
    std::string filterArgument = filter;
    char* arguments[] = {&programArgument[0], &filterArgument[0], nullptr};
    const std::string uidMap = "0 " + std::to_string(::geteuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getegid()) + " 1";

    Copy copy;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        copy.output = std::string("no pipe: ") + std::strerror(errno);
        return copy;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        MakeNamespaces(uidMap.c_str(), gidMap.c_str());
        const pid_t init = ::fork();
        if (init < 0) Refuse("its first process cannot be started", errno);
        if (init == 0) RunAsInit(program.c_str(), arguments, environmentPointers.data());
        int status = 0;
        while (::waitpid(init, &status, 0) < 0)
            if (errno != EINTR) ::_exit(126);
        ::_exit(StatusCode(status));
    }
    ::close(ends[1]);
    if (first < 0) {
        ::close(ends[0]);
        copy.output = std::string("no fork: ") + std::strerror(errno);
        return copy;
    }
    // The end of file comes when the namespace is gone: its last process held the pipe.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            copy.output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    copy.status = StatusCode(status);
    return copy;
}

}  // namespace pid_namespace_detail

namespace pid_namespace_detail {

inline void TakeResultOf(const Copy& copy) {
    if (copy.status == kNoNamespace && copy.output.rfind(kNoNamespaceMark, 0) == 0)
        GTEST_SKIP() << copy.output;
    std::cout << "---- in a process-id namespace of its own ----\n"
              << copy.output << "---- end of the namespace ----" << std::endl;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (copy.status == 0 && copy.output.find("[  SKIPPED ] " + name) != std::string::npos)
        GTEST_SKIP() << "skipped in its own process-id namespace (above)";
    if (copy.status != 0)
        ADD_FAILURE() << "failed in its own process-id namespace (above), status " << copy.status;
    else if (copy.output.find("[       OK ] " + name) == std::string::npos)
        ADD_FAILURE() << "did not pass in its own process-id namespace (above)";
}

}  // namespace pid_namespace_detail

// In the namespace's copy, true: the test goes on there. Outside, runs the copy and answers
// false once the test has taken the copy's result (passed, failed with its output, or skipped
// with the reason); the test then returns:
//
//     if (!test::RunsInOwnPidNamespace()) return;
inline bool RunsInOwnPidNamespace() {
    if (InTestsOwnPidNamespace()) return true;
    pid_namespace_detail::TakeResultOf(pid_namespace_detail::RunCopy());
    return false;
}

}  // namespace harlo::test
