// Peak resident memory and time of `harlo --update` (also with `--split_table`, a table of three
// splits and one of every split, as large as the project's own),
// `--dump_split_table`, `--copy` and a headless Veldra run (outside programs that do nothing) on
// enciphered projects of 10, 50 and 100 MB whose size is their split table (one row a split, as
// a DOE table gives), one child process per iteration (the run on 10 MB only). A run that does not
// fit in the memory there is ends at once: its counter "refused" is 1.
//
//   harlo_project_memory_bench [--benchmark_filter=Update]
//   HARLO_BENCH_PROGRAM=/other/build/bin/harlo harlo_project_memory_bench   another build
#include "framework/FileHelpers.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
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

// The splits of each project made below.
std::map<int, qint64>& RowsOf() {
    static std::map<int, qint64> rows;
    return rows;
}

// An enciphered project of about `megabytes` MB: a one-column link and its split table.
QString Project(int megabytes) {
    static std::map<int, QString> made;
    auto found = made.find(megabytes);
    if (found != made.end()) return found->second;
    KeyFile();
    const qint64 target = qint64(megabytes) << 20;
    QString text = QStringLiteral(
        "<HARLO columns=\"1\" rows=\"1\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\" "
        "veldra_workdir=\"work\"/>\n"
        " <settings><simulation tool_scope=\"veldra\">"
        "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" value=\"32\"/></param>"
        "<param name=\"Impulse response step size\" gui_index=\"18\"><column no=\"1\" "
        "value=\"1e-12\"/></param><param name=\"RX equalisation\" gui_index=\"140\"><column "
        "no=\"1\" value=\"analytical\"/></param></simulation></settings>\n"
        " <topology name=\"link\"><component name=\"TX\" type=\"TX\" previous=\"-1\" "
        "next=\"RX\" xloc=\"40\" yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/>"
        "<component name=\"RX\" type=\"RX\" previous=\"TX\" next=\"-1\" xloc=\"200\" "
        "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/></topology>\n"
        " <variables>\n  <var_list count=\"1\" value1=\"length\"/>\n");
    text.reserve(int(target + 1024));
    qint64 rows = 0;
    for (qint64 k = 1; text.size() < target; ++k, ++rows)
        text += QStringLiteral("  <row value1=\"%1\"/>\n").arg(k);
    RowsOf()[megabytes] = rows;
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
    int exitCode = -1;
    double seconds = 0;
    double peakMb = 0;
};

ChildRun RunChild(const QStringList& arguments) {
    const QByteArray program = qEnvironmentVariableIsSet("HARLO_BENCH_PROGRAM")
                                   ? qgetenv("HARLO_BENCH_PROGRAM")
                                   : QByteArray(HARLO_PROGRAM);
    // The run's outside programs: a converter that copies the project as it is (its upgrade
    // and engine input change nothing) and an engine that ends at once. The peak of a child
    // counts its own children's too; these take a few MB, so the peak is harlo's.
    static const QString install = [] {
        const QString root = Scratch().filePath("install");
        QDir().mkpath(root + "/bin/HARLO_converter");
        QDir().mkpath(root + "/engines");
        const std::pair<QString, QByteArray> scripts[] = {
            {root + "/bin/HARLO_converter/run_HARLO_converter.sh",
             "#!/bin/sh\nwhile [ $# -gt 2 ]; do shift; done\nexec cp \"$1\" \"$2\"\n"},
            {root + "/engines/run_tarsa.py", "#!/bin/sh\nexit 0\n"},
        };
        for (const auto& script : scripts) {
            QFile file(script.first);
            if (file.open(QIODevice::WriteOnly)) file.write(script.second);
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        QFile ini(root + "/harlo.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[engines]\nveldra_scripts_dir=" + QFile::encodeName(root) + "/engines\n");
        return root;
    }();
    const QByteArray installDir = QFile::encodeName(install);
    const QByteArray settings = QFile::encodeName(install + "/harlo.ini");
    std::vector<QByteArray> texts{program};
    for (const QString& argument : arguments) texts.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HARLO_SETTINGS_FILE", settings.constData(), 1);
        ::setenv("HARLO_INSTALL_DIR", installDir.constData(), 1);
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
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.ok = run.exitCode == 0;
        run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// A run saves into its project: each run gets a fresh copy of it, with the parameters the
// pre-run checks ask for.
QString RunCopy(const QString& project) {
    const QString copy = Scratch().filePath("run_" + QFileInfo(project).fileName());
    QFile::remove(copy);
    QFile::copy(project, copy);
    return copy;
}

// A table of a second variable for the first splits; the project's splits keep theirs.
QString SmallSplitTable() {
    const QString path = Scratch().filePath("width.csv");
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write("width\n1\n2\n3\n");
    return path;
}

// A table of a second variable for every split of the project, as large as its own table.
QString FullSplitTable(int megabytes) {
    const QString path = Scratch().filePath(QStringLiteral("width_%1.csv").arg(megabytes));
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::WriteOnly)) return path;
    QByteArray text = "width";
    for (qint64 k = 1; k <= RowsOf()[megabytes]; ++k) text += '\n' + QByteArray::number(k % 97);
    file.write(text);
    return path;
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
        else if (std::string(action) == "merge")
            arguments = QStringList{"--update", "--split_table", SmallSplitTable(), project,
                                    output + ".harloe"};
        else if (std::string(action) == "merge_full")
            arguments = QStringList{"--update", "--split_table", FullSplitTable(megabytes),
                                    project, output + ".harloe"};
        else if (std::string(action) == "dump")
            arguments = QStringList{"--dump_split_table", output + ".csv", project};
        else if (std::string(action) == "copy")
            arguments = QStringList{"--copy", output + ".harloe", project};
        else
            arguments = QStringList{"--run_tool", "veldra", "--cols",        "1:1",
                                    "--splits",   "1:1",    RunCopy(project)};
        QFile::remove(output + ".harloe");
        last = RunChild(arguments);
        // A run refused for its memory ends with -1 before reading the project.
        if (!last.ok && !(std::string(action) == "run" && last.exitCode == 255)) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = last.peakMb;
    state.counters["peak_per_file"] = last.peakMb / fileMb;
    if (std::string(action) == "merge_full")
        state.counters["table_MB"] = QFileInfo(FullSplitTable(megabytes)).size() / double(1 << 20);
    if (std::string(action) == "run") state.counters["refused"] = last.ok ? 0 : 1;
}

void Update(benchmark::State& state) {
    RunAction(state, "update");
}
void UpdateWithSplitTable(benchmark::State& state) {
    RunAction(state, "merge");
}
void UpdateWithFullSplitTable(benchmark::State& state) {
    RunAction(state, "merge_full");
}
void DumpSplitTable(benchmark::State& state) {
    RunAction(state, "dump");
}
void Copy(benchmark::State& state) {
    RunAction(state, "copy");
}
void HeadlessRun(benchmark::State& state) {
    RunAction(state, "run");
}

}  // namespace

namespace {

// Projects of 10, 50 and 100 MB, one run each, timed by the child's wall clock.
void BySize(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(50)->Arg(100)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}

}  // namespace

BENCHMARK(Update)->Apply(BySize);
BENCHMARK(UpdateWithSplitTable)->Apply(BySize);
BENCHMARK(UpdateWithFullSplitTable)->Apply(BySize);
BENCHMARK(DumpSplitTable)->Apply(BySize);
BENCHMARK(Copy)->Apply(BySize);
// A run holds its project as a tree more than once: 10 MB takes some 1.3 GB, so larger ones
// would take most of a workstation (or be refused where they do not fit).
BENCHMARK(HeadlessRun)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // The cipher reads its key through the application's settings.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
