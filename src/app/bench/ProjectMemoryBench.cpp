// Peak resident memory and time of `harlo --update`, `--dump_split_table` and `--copy` on
// enciphered projects of 10, 50 and 100 MB whose size is their split table (one row a split, as
// a DOE table gives), one child process per iteration.
//
//   harlo_project_memory_bench [--benchmark_filter=Update]
//   HARLO_BENCH_PROGRAM=/other/build/bin/harlo harlo_project_memory_bench   another build
#include "framework/FileHelpers.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A throw-away key file for the projects and the child: key and IV as hex, a printable token.
QString KeyFile() {
    static const QString path = [] {
        const QString file = Scratch().filePath("bench.key");
        std::mt19937 random(88);
        const char hex[] = "0123456789abcdef";
        std::string text;
        for (int line = 0; line < 2; ++line) {
            for (int i = 0; i < 64; ++i) text += hex[random() % 16];
            text += '\n';
        }
        for (int i = 0; i < 80; ++i) text += char('A' + random() % 26);
        text += '\n';
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(text.data(), qint64(text.size()));
        qputenv("HARLO_KEY_FILE", QFile::encodeName(file));
        return file;
    }();
    return path;
}

// An enciphered project of about `megabytes` MB: a one-column link and its split table.
QString Project(int megabytes) {
    static std::map<int, QString> made;
    auto found = made.find(megabytes);
    if (found != made.end()) return found->second;
    KeyFile();
    const qint64 target = qint64(megabytes) << 20;
    QString text = QStringLiteral(
        "<HARLO columns=\"1\" rows=\"1\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n"
        " <variables>\n  <var_list count=\"1\" value1=\"length\"/>\n");
    text.reserve(int(target + 1024));
    for (qint64 k = 1; text.size() < target; ++k)
        text += QStringLiteral("  <row value1=\"%1\"/>\n").arg(k);
    text += QStringLiteral(" </variables>\n</HARLO>\n");
    const QString path = Scratch().filePath(QStringLiteral("p%1.harloe").arg(megabytes));
    if (!harlo::SaveStringToFileMaybeEncrypted(text, path, std::make_shared<harlo::DevNullLogger>(),
                                               true))
        return QString();
    made[megabytes] = path;
    return path;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

ChildRun RunChild(const QStringList& arguments) {
    const QByteArray program = qEnvironmentVariableIsSet("HARLO_BENCH_PROGRAM")
                                   ? qgetenv("HARLO_BENCH_PROGRAM")
                                   : QByteArray(HARLO_PROGRAM);
    std::vector<QByteArray> texts{program};
    for (const QString& argument : arguments) texts.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HARLO_SETTINGS_FILE", "/nonexistent/harlo-bench.ini", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

void RunAction(benchmark::State& state, const char* action) {
    const int megabytes = int(state.range(0));
    const QString project = Project(megabytes);
    if (project.isEmpty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const double fileMb = QFileInfo(project).size() / double(1 << 20);
    const QString output = Scratch().filePath(QStringLiteral("out_%1").arg(megabytes));
    ChildRun last;
    for (auto _ : state) {
        QFile::remove(output);
        QStringList arguments;
        if (std::string(action) == "update")
            arguments = QStringList{"--update", project, output + ".harloe"};
        else if (std::string(action) == "dump")
            arguments = QStringList{"--dump_split_table", output + ".csv", project};
        else
            arguments = QStringList{"--copy", output + ".harloe", project};
        QFile::remove(output + ".harloe");
        last = RunChild(arguments);
        if (!last.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = last.peakMb;
    state.counters["peak_per_file"] = last.peakMb / fileMb;
}

void Update(benchmark::State& state) {
    RunAction(state, "update");
}
void DumpSplitTable(benchmark::State& state) {
    RunAction(state, "dump");
}
void Copy(benchmark::State& state) {
    RunAction(state, "copy");
}

}  // namespace

BENCHMARK(Update)->Arg(10)->Arg(50)->Arg(100)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kSecond);
BENCHMARK(DumpSplitTable)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(Copy)->Arg(10)->Arg(50)->Arg(100)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kSecond);

int main(int argc, char** argv) {
    // The cipher reads its key through the application's settings.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
