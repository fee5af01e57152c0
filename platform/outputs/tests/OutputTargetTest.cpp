/*
 * Checks how output names are resolved, opened and refused, against real files, links, FIFOs and
 * folders made under /tmp. MakeFolder gives a test its folder and records it for removal at exit;
 * WriteText plants files, and ReadText shows afterwards whether a refused name left them alone.
 * What would change the whole process, such as a redirected standard output, a mount namespace, a
 * file-size limit or a signal handler, runs in a forked child. The child reports by exit code,
 * since a failed expectation there would not reach the parent, and leaves with _exit so that the
 * parent's folders are not deleted.
 */
#include "outputs/OutputTarget.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using outputs::TargetKind;

// nftw calls this for each entry; remove unlinks a file or a link and takes an empty folder. A
// non-zero answer, from a failed removal, stops the walk and leaves the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// The test's folders go when the test program ends.
struct MadeFolders {
    std::vector<std::string> paths;
    ~MadeFolders() {
        // FTW_DEPTH gives a folder's entries before the folder itself, which must be empty to be
        // removed. FTW_PHYS keeps the walk from following links, so a link to /dev/stdout goes and
        // what it leads to stays.
        for (const std::string& path : paths)
            ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

std::string MakeFolder() {
    static MadeFolders made;
    // mkdtemp writes the name into this array, so it must be writable and end in six X. Its answer
    // points into the array and is copied to a string before the array goes.
    char pattern[] = "/tmp/outputs-test-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    EXPECT_NE(folder, nullptr);
    // The shared /tmp is answered without being recorded, or the clean-up would remove everything
    // in it.
    if (folder == nullptr) return "/tmp";
    made.paths.push_back(folder);
    return folder;
}

// ASSERT_NE returns from this helper only: after a failed open the calling test runs on, already
// marked as failed.
void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A folder path of `length` characters, made of names of up to 200.
std::string DeepFolder(const std::string& base, size_t length) {
    // Each round adds a slash and a name. From a base of 24 characters to 3980, 19 rounds of 201
    // reach 3843, and the last adds a slash and 136 characters.
    std::string path = base;
    while (path.size() < length) {
        const size_t name = std::min<size_t>(200, length - path.size() - 1);
        // With one character left there is room for the slash but not for a name; the loop stops
        // and the length check below reports it.
        if (name == 0) break;
        path += "/" + std::string(name, 'd');
        if (::mkdir(path.c_str(), 0700) != 0) break;
    }
    EXPECT_EQ(path.size(), length);
    return path;
}

// The expected answer for one name. The descriptor is -1 unless the kind is Stream, and names is 0
// unless it is Regular. For Unusable just the kind and the problem are compared.
struct Case {
    const char* name;
    std::string path;
    TargetKind kind;
    bool link;
    bool dangling;
    int descriptor;
    unsigned long names;
    const char* problem;
};

TEST(OutputTarget, EachKindOfNameResolvesOnce) {
    const std::string dir = MakeFolder();
    WriteText(dir + "/victim.txt", "victim\n");
    WriteText(dir + "/twice.txt", "twice\n");
    // Both twice.txt and hard.txt now name one file, hence the 2 in the HardLink row.
    ASSERT_EQ(::link((dir + "/twice.txt").c_str(), (dir + "/hard.txt").c_str()), 0);
    // A relative target is looked up from the link's own folder, not from the working directory.
    ASSERT_EQ(::symlink("victim.txt", (dir + "/soft.lnk").c_str()), 0);
    ASSERT_EQ(::symlink("gone.txt", (dir + "/dangling.lnk").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/f.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/stdout", (dir + "/stdout.lnk").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/fd/1", (dir + "/fd1.lnk").c_str()), 0);
    ASSERT_EQ(::symlink("stdout.lnk", (dir + "/chain.lnk").c_str()), 0);
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
    const std::string pid = std::to_string(::getpid());
    // With a slash and a name of 150 the path comes to 3980 + 1 + 150 = 4131, over the 4096 of
    // Linux's PATH_MAX, though each name alone is short enough.
    const std::string deep = DeepFolder(dir, 3980);
    // strerror may reuse its buffer, so the text is copied; the copy must outlive the table, whose
    // rows point into it.
    const std::string tooLong = std::strerror(ENAMETOOLONG);

    const Case cases[] = {
        {"Regular", dir + "/victim.txt", TargetKind::Regular, false, false, -1, 1, ""},
        {"Missing", dir + "/new.txt", TargetKind::Missing, false, false, -1, 0, ""},
        {"Symlink", dir + "/soft.lnk", TargetKind::Regular, true, false, -1, 1, ""},
        {"HardLink", dir + "/hard.txt", TargetKind::Regular, false, false, -1, 2, ""},
        {"DanglingLink", dir + "/dangling.lnk", TargetKind::Missing, true, true, -1, 0, ""},
        {"Fifo", dir + "/f.fifo", TargetKind::Fifo, false, false, -1, 0, ""},
        {"Folder", dir + "/folder", TargetKind::Folder, false, false, -1, 0, ""},
        {"Dash", "-", TargetKind::Stream, false, false, 1, 0, ""},
        {"DevStdout", "/dev/stdout", TargetKind::Stream, true, false, 1, 0, ""},
        {"DevStderr", "/dev/stderr", TargetKind::Stream, true, false, 2, 0, ""},
        {"DevFd", "/dev/fd/2", TargetKind::Stream, false, false, 2, 0, ""},
        {"ProcOwnPid", "/proc/" + pid + "/fd/1", TargetKind::Stream, true, false, 1, 0, ""},
        {"LinkToDevStdout", dir + "/stdout.lnk", TargetKind::Stream, true, false, 1, 0, ""},
        {"LinkToProcSelfFd1", dir + "/fd1.lnk", TargetKind::Stream, true, false, 1, 0, ""},
        {"ChainOfLinks", dir + "/chain.lnk", TargetKind::Stream, true, false, 1, 0, ""},
        {"NameTooLong", dir + "/" + std::string(300, 'n'), TargetKind::Unusable, false, false, -1,
         0, tooLong.c_str()},
        {"LongPathMissing", deep + "/" + std::string(150, 'f'), TargetKind::Unusable, false, false,
         -1, 0, tooLong.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const outputs::OutputTarget t = outputs::ResolveOutputTarget(c.path);
        EXPECT_EQ(t.kind, c.kind);
        if (c.kind == TargetKind::Unusable) {
            EXPECT_EQ(t.problem, c.problem);
            continue;
        }
        // /dev/stdout may itself be a link or the magic link of /proc: only the own links count.
        if (std::string(c.path).rfind(dir, 0) == 0) {
            // rfind from position 0 answers 0 only for a path that begins with dir, so the link
            // value in rows such as DevStdout is not compared.
            EXPECT_EQ(t.link, c.link);
        }
        EXPECT_EQ(t.dangling, c.dangling);
        EXPECT_EQ(t.descriptor, c.descriptor);
        EXPECT_EQ(t.names, c.names);
    }
    // Nothing was touched on the way.
    EXPECT_EQ(ReadText(dir + "/victim.txt"), "victim\n");
}

// Through a link, the file standard output goes to is that stream; by its own name it is a file.
TEST(OutputTarget, LinkToTheFileStandardOutputGoesToIsTheStream) {
    const std::string dir = MakeFolder();
    WriteText(dir + "/cap.txt", "earlier\n");
    ASSERT_EQ(::symlink("cap.txt", (dir + "/cap.lnk").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Appending, as a shell's >> does, keeps the earlier text. dup2 then makes this file the
        // child's standard output, which ResolveOutputTarget has to recognise behind cap.lnk.
        const int fd = ::open((dir + "/cap.txt").c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(10);
        const outputs::OutputTarget linked = outputs::ResolveOutputTarget(dir + "/cap.lnk");
        const outputs::OutputTarget named = outputs::ResolveOutputTarget(dir + "/cap.txt");
        // Each check has its own exit code, so the number the parent prints tells which one
        // failed.
        if (linked.kind != TargetKind::Stream || linked.descriptor != 1) ::_exit(11);
        if (named.kind != TargetKind::Regular) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code has a meaning only for a child that exited, so this is asserted before the code
    // is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OutputTarget, CreationProblemNamesTheRealReason) {
    const std::string dir = MakeFolder();
    WriteText(dir + "/file.txt", "x\n");
    // Mode 0500 lets the owner list and enter the folder but not make files in it. It serves
    // twice: as a folder standing where the file should go, and as a parent that refuses a new
    // file.
    ASSERT_EQ(::mkdir((dir + "/locked").c_str(), 0500), 0);
    const std::string deep = DeepFolder(dir, 3980);
    struct Row {
        const char* name;
        std::string path;
        int error;  // 0: no problem
    };
    // The folders a and b do not exist, and that alone must not count as a problem. A name of 256
    // is one over the usual limit of 255. In the deep folder 4131 characters do not fit, while
    // 3982 do.
    const Row rows[] = {
        {"NewFile", dir + "/new.txt", 0},
        {"MissingFoldersAreMade", dir + "/a/b/c.txt", 0},
        {"FolderInThePlace", dir + "/locked", EISDIR},
        {"FileOnTheWay", dir + "/file.txt/x.txt", ENOTDIR},
        {"NameTooLong", dir + "/" + std::string(256, 'n'), ENAMETOOLONG},
        // The folder passes; the file's whole path does not fit.
        {"WholePathTooLong", deep + "/" + std::string(150, 'f'), ENAMETOOLONG},
        {"ShortNameInLongFolder", deep + "/f", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(outputs::CreationProblem(r.path), r.error == 0 ? "" : std::strerror(r.error));
    }
    // The superuser writes into any folder.
    if (::geteuid() != 0) {
        EXPECT_EQ(outputs::CreationProblem(dir + "/locked/x.txt"), std::strerror(EACCES));
    }
}

// Where a private mount of a read-only file system can be made (the superuser, or a user
// namespace), a new file in it is refused with that reason, not as a matter of permission.
TEST(OutputTarget, ReadOnlyFileSystemIsNamedAsSuch) {
    const std::string dir = MakeFolder();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mount namespace alone needs privilege; the second try gains it through a new user
        // namespace, which the kernel grants only to a single-threaded process, as a forked child
        // is. Code 77 makes the parent skip instead of fail.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        // The mounts are made private first, so that the tmpfs does not spread to the parent's
        // namespace; it goes away with the child's.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", dir.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        // In the second path the folder a is missing as well, yet the read-only file system has to
        // be the reason given.
        const bool named = outputs::CreationProblem(dir + "/new.txt") == std::strerror(EROFS) &&
                           outputs::CreationProblem(dir + "/a/b.txt") == std::strerror(EROFS);
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private read-only mount can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// One name and the answer expected from OpenInPlace. The reason is matched by its start, so the
// rest of the wording is left open.
struct InPlace {
    const char* name;
    const char* target;  // what is made under the name
    const char* reason;  // start of the refusal; empty when the open succeeds
};

// A log written as the run goes never reaches another file through a name.
TEST(OutputTarget, InPlaceOpenTakesOnlyAFileOfItsOwn) {
    const InPlace cases[] = {
        {"Missing", "", ""},
        {"Regular", "file", ""},
        {"Symlink", "symlink", "it is a symbolic link"},
        {"DanglingLink", "dangling", "it is a symbolic link"},
        {"LinkToStdout", "stdout", "it is a symbolic link"},
        {"HardLink", "hardlink", "it is a file with 2 names, hard links"},
        {"FifoWithoutReader", "fifo", "it is a FIFO"},
        {"FifoWithReader", "fifo-read", "it is a FIFO"},
        {"Folder", "folder", std::strerror(EISDIR)},
    };
    for (const InPlace& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row plants something else under the same name, so each needs a fresh folder.
        const std::string dir = MakeFolder();
        const std::string path = dir + "/run.log";
        const std::string kind = c.target;
        WriteText(dir + "/victim.txt", "victim\n");
        int reader = -1;
        if (kind == "file") WriteText(path, "old\n");
        if (kind == "symlink") {
            ASSERT_EQ(::symlink("victim.txt", path.c_str()), 0);
        }
        if (kind == "dangling") {
            ASSERT_EQ(::symlink("gone.txt", path.c_str()), 0);
        }
        if (kind == "stdout") {
            ASSERT_EQ(::symlink("/dev/stdout", path.c_str()), 0);
        }
        if (kind == "hardlink") {
            ASSERT_EQ(::link((dir + "/victim.txt").c_str(), path.c_str()), 0);
        }
        if (kind == "fifo" || kind == "fifo-read") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        // O_NONBLOCK lets this open return without a writer. With a reader present a non-blocking
        // open for writing would succeed, so the refusal has to come from the kind of file and not
        // from a failed open.
        if (kind == "fifo-read") reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (kind == "folder") {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        }
        std::string reason;
        const int opened = outputs::OpenInPlace(path, &reason);
        if (reader >= 0) ::close(reader);
        if (*c.reason == '\0') {
            EXPECT_GE(opened, 0) << reason;
            // The descriptor must be a blocking one by the time it is handed over. After a failed
            // open fcntl answers -1, which has every bit set, so this check fails too.
            EXPECT_EQ(::fcntl(opened, F_GETFL) & O_NONBLOCK, 0);
        } else {
            EXPECT_EQ(opened, -1);
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        }
        if (opened >= 0) ::close(opened);
        // victim.txt lies behind both the symbolic and the hard link; its text shows that the
        // refused open did not empty it.
        EXPECT_EQ(ReadText(dir + "/victim.txt"), "victim\n");
    }
}

// The stream form keeps fopen's modes: "w" empties, "a" appends, "w+" reads back what it
// wrote; a link is refused in each (a debug file named by the user is appended through it).
TEST(OutputTarget, InPlaceFileKeepsTheModesAndRefusesLinks) {
    struct Mode {
        const char* mode;
        const char* after;
    };
    // The file starts as "old": "w" and "w+" leave just "new", while "a" leaves both lines.
    for (const Mode& m : {Mode{"w", "new\n"}, Mode{"a", "old\nnew\n"}, Mode{"w+", "new\n"}}) {
        SCOPED_TRACE(m.mode);
        const std::string dir = MakeFolder();
        const std::string path = dir + "/trace.m";
        WriteText(path, "old\n");
        FILE* file = outputs::OpenFileInPlace(path, nullptr, m.mode);
        ASSERT_NE(file, nullptr);
        std::fputs("new\n", file);
        // In a one-letter mode index 1 is the closing zero, so the read-back runs for "w+" alone.
        if (m.mode[1] == '+') {
            // C requires a reposition or a flush between writing and reading one stream; rewind
            // does it and goes back to the start.
            std::rewind(file);
            char line[8] = {};
            EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
            EXPECT_STREQ(line, "new\n");
        }
        // The text may still be in the stream's buffer; closing writes it out before ReadText
        // opens the file anew.
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_EQ(ReadText(path), m.after);
        WriteText(dir + "/victim.txt", "victim\n");
        ASSERT_EQ(::symlink("victim.txt", (dir + "/link.m").c_str()), 0);
        std::string reason;
        EXPECT_EQ(outputs::OpenFileInPlace(dir + "/link.m", &reason, m.mode), nullptr);
        EXPECT_EQ(reason.rfind("it is a symbolic link", 0), 0u) << reason;
        EXPECT_EQ(ReadText(dir + "/victim.txt"), "victim\n");
    }
}

TEST(OutputTarget, WriteErrorTextNamesTheFileSizeLimit) {
    EXPECT_EQ(outputs::WriteErrorText(ENOSPC), std::strerror(ENOSPC));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both the soft and the hard limit drop to 4096. An ordinary process cannot raise the hard
        // one again, so this is done in a child.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text = outputs::WriteErrorText(EFBIG);
        const std::string expected =
            std::string(std::strerror(EFBIG)) + ": the file-size limit (ulimit -f) is 4096 bytes";
        ::_exit(text == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A closed pipe fails the write instead of ending the process; the caught signal does not
// reach a program started from here.
TEST(OutputTarget, ReaderThatWentAwayFailsTheWrite) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        outputs::FailWritesInsteadOfEnding();
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(10);
        ::close(fds[0]);
        // With the reading end closed this write raises SIGPIPE, which by default would kill the
        // child. Once it is caught, write answers -1 with EPIPE and the child exits with 0.
        const ssize_t n = ::write(fds[1], "x", 1);
        ::_exit(n < 0 && errno == EPIPE ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the signal ended the child, there would be no exit code, and the message names the
    // signal instead.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OutputTarget, EndingSignalsHoldTheTimersAndUserSignalsButNotPipeOrFileSize) {
    const std::vector<int>& s = outputs::EndingSignals();
    auto has = [&](int n) { return std::find(s.begin(), s.end(), n) != s.end(); };
    // SIGRTMIN and SIGRTMAX stand for the ends of the realtime range; the signals between them are
    // not checked here.
    for (const int n :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV, SIGRTMIN, SIGRTMAX})
        EXPECT_TRUE(has(n)) << n;
    // SIGKILL and SIGSTOP cannot be caught, and SIGCHLD does not end a process by default.
    for (const int n : {SIGPIPE, SIGXFSZ, SIGKILL, SIGSTOP, SIGCHLD}) EXPECT_FALSE(has(n)) << n;
}

}  // namespace

// A file written whole takes its name only as a file of its own or a stream; the refusals are
// the in-place open's words, and nothing is made on the way.
TEST(OutputTarget, WholeFileTakesAFileOfItsOwnOrAStream) {
    // Unlike the in-place table, the whole problem text is compared here, not just its start.
    const struct {
        const char* name;
        const char* plant;  // what is made at "out.txt"
        std::string problem;
        bool stream;
    } cases[] = {
        {"Missing", "", "", false},
        {"Regular", "file", "", false},
        {"Symlink", "symlink", "it is a symbolic link; it is written only as a file of its own",
         false},
        {"DanglingLink", "dangling", "it is a symbolic link; it is written only as a file of its own",
         false},
        {"LinkToFolder", "folder-link",
         "it is a symbolic link; it is written only as a file of its own", false},
        {"LinkToStdout", "stdout", "", true},
        {"HardLink", "hardlink",
         "it is a file with 2 names, hard links; writing it would change the other names too",
         false},
        {"Folder", "folder", std::strerror(EISDIR), false},
        {"EndsInSlash", "slash", std::strerror(EISDIR), false},
        {"Fifo", "fifo", "it is a FIFO, not a regular file", false},
        {"Empty", "empty", "the name is empty", false},
        {"FolderMissingOnTheWay", "deep", "", false},
        {"NotAFolderOnTheWay", "under-file", std::strerror(ENOTDIR), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeFolder();
        // The default name; the rows "slash", "empty", "deep" and "under-file" replace it below,
        // and the others plant something at it.
        std::string path = dir + "/out.txt";
        const std::string plant = c.plant;
        WriteText(dir + "/victim.txt", "victim\n");
        ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
        if (plant == "file") WriteText(path, "old\n");
        if (plant == "symlink") ASSERT_EQ(::symlink("victim.txt", path.c_str()), 0);
        if (plant == "dangling") ASSERT_EQ(::symlink("gone.txt", path.c_str()), 0);
        if (plant == "folder-link") ASSERT_EQ(::symlink("sub", path.c_str()), 0);
        // The one link that is accepted, because it leads to a stream; OpenInPlace refuses the
        // same link.
        if (plant == "stdout") ASSERT_EQ(::symlink("/dev/stdout", path.c_str()), 0);
        if (plant == "hardlink") ASSERT_EQ(::link((dir + "/victim.txt").c_str(), path.c_str()), 0);
        if (plant == "folder") ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        // Nothing exists at this name, but the closing slash alone makes it a folder's name,
        // refused with EISDIR.
        if (plant == "slash") path = dir + "/new-folder/";
        if (plant == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        if (plant == "empty") path.clear();
        if (plant == "deep") path = dir + "/a/b/out.txt";
        if (plant == "under-file") path = dir + "/victim.txt/out.txt";
        const outputs::WholeFileTarget whole = outputs::ResolveWholeFile(path);
        EXPECT_EQ(whole.problem, c.problem);
        // A refused name and a file of its own both leave stream at -1; the problem text tells
        // them apart.
        EXPECT_EQ(whole.stream >= 0, c.stream);
        EXPECT_EQ(ReadText(dir + "/victim.txt"), "victim\n");
    }
    for (const char* device : {"/dev/null", "/dev/full"})
        EXPECT_EQ(outputs::ResolveWholeFile(device).problem,
                  "it is a special file, not a regular file");
    // A /proc/self/fd name counts as the stream whatever descriptor 1 is connected to, so this
    // holds under a terminal, a pipe or a file.
    EXPECT_EQ(outputs::ResolveWholeFile("/proc/self/fd/1").stream, 1);
}
