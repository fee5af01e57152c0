/*
 * Starts one outside program with posix_spawn and waits for it to end. The child's environment and
 * argument texts are first built as vectors of strings, then turned into the null-ended pointer
 * arrays the spawn call takes, so those vectors must outlive the call. Redirection and the change
 * of folder are file actions, which run in the child only and leave this process's folder and
 * standard error alone. Every failure on the way gives -1.
 */
#include "ScriptRun.h"

#include "outputs/OutputTarget.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

extern char** environ;

namespace {

// Owns the spawn attributes' file actions.
class FileActions {
public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an extra "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHEXT=1" in place.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// The pointers reach into texts, which must be neither changed nor destroyed while they are in
// use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(&t[0]);
    out.push_back(nullptr);
    return out;
}

}  // namespace

int runScript(const std::string& program, const std::vector<std::string>& args,
              const std::string& workDir, const std::vector<std::string>& extraEnvironment,
              const std::string& errorPath) {
    FileActions actions;
    if (!actions.ok()) return -1;
    // The error file is opened here, before the change of folder, so its path may be relative.
    const std::unique_ptr<FILE, int (*)(FILE*)> errors(outputs::OpenFileInPlace(errorPath),
                                                       std::fclose);
    if (!errors ||
        posix_spawn_file_actions_adddup2(actions.get(), fileno(errors.get()), STDERR_FILENO) != 0 ||
        posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str()) != 0)
        return -1;
    std::vector<std::string> argv = args;
    std::vector<std::string> envp = childEnvironment(extraEnvironment);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(envp);
    // Flushes this process's output streams, so text buffered before the call comes ahead of what
    // the child writes to the same output.
    std::fflush(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argvPointers.data(),
                    envPointers.data()) != 0)
        return -1;
    int status = 0;
    // A signal handled here can interrupt the wait; it is then repeated, since the child is still
    // running.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
