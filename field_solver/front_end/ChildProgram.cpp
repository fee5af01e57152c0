/*
 * Starts a program as a child process with fork and execv and turns each way it can end into a
 * status number and a short phrase. The name is looked up and checked before the fork, so a
 * missing program is reported in words, without a child. The child then changes its own output and
 * environment and becomes the program, while the parent waits for it.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string programInPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // With PATH "/bin:/opt" the entries end at 4 and at 9, the full length; start then becomes 10
    // and the loop stops.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // Only absolute folders: an empty or relative entry would be the current folder, where
        // a file of the program's name is the user's data, not the program.
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

int runChildProgram(const ChildProgram& program, std::string* failure) {
    auto failed = [failure](const std::string& how, int status) {
        if (failure != nullptr) *failure = how;
        return status;
    };
    if (program.argv.empty() || program.argv[0].empty()) return failed("is not named", -1);
    const std::string executable = programInPath(program.argv[0]);
    if (executable.empty()) return failed("was not found", -1);
    if (access(executable.c_str(), X_OK) != 0)
        return failed(errno == ENOENT ? "was not found" : "cannot be run", -1);
    // The pointers lead into program.argv, which must stay unchanged until execv, and execv needs
    // the closing null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return failed("could not be started", -1);
    if (pid == 0) {
        if (program.quiet) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                close(null);
            }
        }
        // Set after the fork, so the parent's own environment stays as it was.
        if (!program.libraryPath.empty()) setenv("LD_LIBRARY_PATH", program.libraryPath.c_str(), 1);
        execv(executable.c_str(), argv.data());
        // _exit skips the stdio flush, which would write the parent's buffered output a second
        // time.
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait while the child still runs, so EINTR just waits again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return failed("was lost while it ran", -1);
    if (WIFSIGNALED(status))
        return failed("ended on signal " + std::to_string(WTERMSIG(status)), -1);
    if (!WIFEXITED(status)) return failed("did not end normally", -1);
    // The child's own exit status 127 is where execv failed.
    const int code = WEXITSTATUS(status);
    // Called for the message alone; the code itself is returned below.
    if (code != 0) failed("ended with exit status " + std::to_string(code), code);
    return code;
}
