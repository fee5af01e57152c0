#include "OrlaRun.h"

#include "CommandLine.h"
#include "ErrorText.h"
#include "FamilyOps.h"
#include "ImpReader.h"
#include "InputFile.h"
#include "LcfWriter.h"
#include "LineModelRun.h"
#include "MemoryBudget.h"
#include "ModelDataLog.h"
#include "OrlaHelpers.h"
#include "OutputDispatch.h"
#include "PendingFile.h"
#include "PostProcess.h"
#include "RunConductorCheck.h"
#include "RunFiles.h"
#include "RunInputCheck.h"
#include "RunRecords.h"
#include "SessionOps.h"
#include "SolveProgress.h"
#include "outputs/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Records of one run, freed on every path out of the road.
struct RunRecordsOwner {
    ModelSettings* settings = nullptr;
    StackRecord* stack = nullptr;
    ConductorRecord* conductors = nullptr;
    int conductorCount = 0;
    MeshLayerList meshLayers{};
    orlaGCDataContainer gc{};

    ~RunRecordsOwner() {
        gcModelVectorFree(&gc);
        std::free(meshLayers.layers);
        freeStackRecord(stack);
        freeSettingsRecord(settings);
        freeConductorArray(conductors, conductorCount);
    }
};

// The run's .log. It is opened at once, without truncating it, so that an unwritable place is
// refused before the read; what the run says is held in memory until its outputs are known not
// to be its inputs, then the file is emptied and takes it, and later lines go straight to it.
class RunLog {
public:
    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog() {
        if (!kept_) settle();
        // A run that ends another way still says that its log is incomplete.
        tellWriteFailure();
        if (held_ != nullptr) std::fclose(held_);
        std::free(heldText_);
        if (file_ != nullptr && file_ != held_) std::fclose(file_);
        if (fd_ >= 0) close(fd_);
    }

    // Only a file of its own: a link, another name of a file, a FIFO or a device in its place
    // would carry the log into what the name leads to, or hold the run.
    bool open(const std::string& path, std::string* reason) {
        path_ = path;
        fd_ = outputs::OpenInPlace(path, reason);
        if (fd_ < 0) return false;
        held_ = open_memstream(&heldText_, &heldSize_);
        if (held_ == nullptr) return false;
        file_ = held_;
        return true;
    }
    FILE* file() const { return file_; }
    // Empties the file and gives it what was held.
    void settle() {
        if (file_ != held_ || fd_ < 0) return;
        std::fflush(held_);
        channel_.fd = fd_;
        FILE* real = ftruncate(fd_, 0) == 0 ? openWriteChannel(&channel_, "w") : nullptr;
        if (real == nullptr) {
            channel_.fd = -1;
            return;
        }
        fd_ = -1;
        std::fwrite(heldText_, 1, heldSize_, real);
        std::fflush(real);
        file_ = real;
    }
    // The log's name is one of the run's inputs: the file stays as it was.
    void keepFile() { kept_ = true; }
    // The system's reason when a write into the file failed (a full disk); empty when none did.
    std::string writeFailure() {
        if (file_ != nullptr && file_ != held_) std::fflush(file_);
        return channel_.error != 0 ? writeErrorText(channel_.error) : std::string();
    }
    // Says so on standard error once; true when the log is incomplete.
    bool tellWriteFailure() {
        const std::string reason = writeFailure();
        if (reason.empty() || told_) return !reason.empty();
        told_ = true;
        std::fprintf(stderr, "ORLA output error: the log file %s could not be written (%s)\n",
                     path_.c_str(), reason.c_str());
        return true;
    }

private:
    int fd_ = -1;
    FILE* held_ = nullptr;
    char* heldText_ = nullptr;
    size_t heldSize_ = 0;
    FILE* file_ = nullptr;
    WriteChannel channel_;
    std::string path_;
    bool kept_ = false;
    bool told_ = false;
};

class RunConsole {
public:
    explicit RunConsole(bool verbose) : verbose_(verbose) {}
    void openLog(const RunLog* log) { log_ = log; }

    // Reports a code: its text on standard error and in the .log file; the run ends with -1.
    int report(int code) {
        std::string text = errorText(code);
        // A memory message names the sizes after its own text.
        if (std::strstr(errorMessage(code), "allocate") != nullptr)
            text.insert(text.size() - 1, ": " + orlaMemorySizeText());
        std::fprintf(stderr, "%s\n", text.c_str());
        if (FILE* log = logFile()) {
            std::fprintf(log, "%s\n", text.c_str());
            std::fflush(log);
        }
        return -1;
    }
    // An input check's own line, then its code.
    int reject(const std::string& message, int code) {
        fail(message.c_str());
        return report(code);
    }
    int fail(const char* message) {
        std::fprintf(stderr, "%s", message);
        if (FILE* log = logFile()) std::fprintf(log, "%s", message);
        return -1;
    }
    // Progress: standard output unless quiet, always the .log file.
    void progress(const char* text) {
        if (verbose_) std::printf("%s", text);
        if (FILE* log = logFile()) {
            std::fprintf(log, "%s", text);
            std::fflush(log);
        }
    }

private:
    FILE* logFile() const { return log_ != nullptr ? log_->file() : nullptr; }

    bool verbose_;
    const RunLog* log_ = nullptr;
};

// The run's console for notes of the model writers (the run has one console at a time).
RunConsole* gNoteConsole = nullptr;

void noteToRun(const char* text) {
    if (gNoteConsole != nullptr) gNoteConsole->progress(text);
}

void failToRun(const char* text) {
    if (gNoteConsole != nullptr) gNoteConsole->fail(text);
}

// "3 h 12 min", "12 min" or "45 s".
std::string durationText(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[64];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %ld min", s / 3600, s % 3600 / 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min", s / 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

// Once points are done, a sweep that has a minute or more to go says how long, at the pace of
// the points so far (a count of a million points runs for hours).
void printSweepPoint(int index, int count, double frequencyHz) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start;
    if (index == 0) start = Clock::now();
    std::string left;
    if (index > 0) {
        const double done = std::chrono::duration<double>(Clock::now() - start).count();
        const double remaining = done / index * (count - index);
        if (remaining >= 60) left = ", about " + durationText(remaining) + " left";
    }
    std::printf("  frequency %d of %d: %e Hz%s\n", index + 1, count, frequencyHz, left.c_str());
}

void printSolveStep(const char* what, int index, int count) {
    std::printf("    %s %d of %d\n", what, index, count);
}

// From this many conductors on, the checks before the solve say what they do.
constexpr int kManyConductors = 200;

int16_t familyAtEntry(const char* solver) {
    if (solver[0] == ' ') return gSolverFamily;
    if (std::strcmp(solver, "FDEV") == 0) return kFamilyFdev;
    if (std::strncmp(solver, "EFEM", 4) == 0) return kFamilyEfem;
    if (std::strncmp(solver, "INDUCT:DRANVEX", 14) == 0 ||
        std::strncmp(solver, "INDUCT:KEBO", 11) == 0 ||
        std::strncmp(solver, "POLYIND:DRANVEX", 15) == 0)
        return kFamilyInduct;
    if (std::strncmp(solver, "INDUCT:SFEM", 11) == 0 ||
        std::strncmp(solver, "POLYIND:SFEM", 12) == 0)
        return kFamilySfem;
    return kFamilyInduct;
}

int outputKind(const char* format, int meshDisplay) {
    if (meshDisplay) return kOutputMeshDisplay;
    if (gSolverFamily == kFamilyEfem) return kOutputCiti;
    if (std::strcmp(format, "CITI") == 0) return kOutputCiti;
    if (std::strcmp(format, "RLC") == 0) return kOutputRlc;
    if (std::strcmp(format, "TAB") == 0) return kOutputTab;
    if (std::strcmp(format, "SP") == 0) return kOutputSp;
    return kOutputLcf;
}

bool isListedCode(int code) {
    for (int row = 0; row < errorTableSize(); ++row)
        if (errorTableCode(row) == code) return true;
    return false;
}

// Why an -f base names no file of its own: ".", "..", "/", "out/", an existing folder, blanks.
std::string baseProblem(const std::string& name) {
    if (name.empty()) return {};
    if (name.back() == '/' || name.back() == '\\') return "names a folder";
    const size_t slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") return "names a folder";
    if (last.find_first_not_of(" \t") == std::string::npos) return "names no file: blanks only";
    struct stat info {};
    if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "names a folder";
    return {};
}

void upperCase(char* text) {
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}


// A standard descriptor the caller closed (orlaRun m.imp >&- 2>&-) would be taken by the
// first file the run opens, its .log, and the console lines would land in it: each closed one
// reads and writes /dev/null instead.
void fillClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

}  // namespace

int orlaRunMain(int argc, char** argv) {
    fillClosedStandardDescriptors();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    timespec runStart{};
    clock_gettime(CLOCK_REALTIME, &runStart);
    double cpuStart = 0;
    processCpuSeconds(&cpuStart);
    cpuStart = 0;

    // The run's temporary folder goes on every way out, failures included.
    struct TemporaryFolderGuard {
        ~TemporaryFolderGuard() { removeTemporaryFiles(); }
    } temporaries;
    OptionRecord options{};
    options.verbose = 1;
    RunConsole console(true);
    // "--" before an input whose name begins with '-': the options follow the input.
    std::vector<char*> args(argv, argv + argc);
    const bool dashesOnly = argc == 2 && std::strcmp(argv[1], "--") == 0;
    const bool dashedInput = argc > 2 && std::strcmp(argv[1], "--") == 0;
    if (dashedInput) args.erase(args.begin() + 1);
    if (dashesOnly) {
        console.fail("ORLA input error: -- is followed by no input file (orlaRun -- inputFile "
                     "[options], for an input whose name begins with '-')\n");
        return console.report(-2300);
    }
    if (args.size() > 9)
        console.fail(("ORLA input error: " + std::to_string(args.size() - 1) +
                      " arguments after orlaRun: it takes one to eight (the input file, the "
                      "options and their values)\n")
                         .c_str());
    if (args.size() < 2 || args.size() > 9) return console.report(-2300);
    // Any path the system can open is taken: the files of the run are named from its last
    // component only.
    const std::string inputPath = args[1];
    std::vector<char*> optionArgs = args;
    // The options are read as after any input: the dashed name is not taken for one.
    static char inputPlace[] = "input";
    if (dashedInput) optionArgs[1] = inputPlace;

    const int parseCode =
        parseCommandLine(static_cast<int>(optionArgs.size()), optionArgs.data(), &options);
    if (parseCode == 0 && options.endAction == kOptionHelp) {
        printBanner(stdout);
        return 0;
    }
    if (parseCode == 0 && options.endAction == kOptionVersion) {
        std::printf("\n%s\n\n", writeModelDataLog(1));
        return -1;
    }
    // An option in the input's place would be read as one, and the run would go on without
    // an input or with the wrong one.
    if (!dashedInput && inputPath[0] == '-') {
        console.fail(("ORLA input error: the first argument names the input file, but " +
                      inputPath +
                      " is an option there (orlaRun inputFile.imp [options]; a file whose name "
                      "begins with '-': orlaRun -- " +
                      inputPath + " [options])\n")
                         .c_str());
        return console.report(parseCode != 0 ? parseCode : -2304);
    }
    if (parseCode != 0) return console.report(parseCode);
    console = RunConsole(options.verbose != 0);
    if (options.verbose) printBanner(stdout);

    std::vector<char> baseBuffer(std::max<size_t>(inputPath.size(), 256) + 1, '\0');
    char* base = baseBuffer.data();
    if (const std::string problem = baseProblem(options.outputName); !problem.empty()) {
        const std::string given = options.outputName;
        const std::string folder = problem == "names a folder"
                                       ? (given.back() == '/' || given.back() == '\\' ? given
                                                                                     : given + "/")
                                       : std::string();
        return console.reject("ORLA input error: -f " + given + " " + problem +
                                  "; -f takes the base name of the run's files (-f " + folder +
                                  "line gives " + folder + "line.log and " + folder +
                                  "line.lcf)\n",
                              -2310);
    }
    if (options.outputName[0] != '\0') {
        // (The option's length was checked with the option.)
        std::snprintf(base, baseBuffer.size(), "%s", options.outputName);
    } else {
        std::snprintf(base, baseBuffer.size(), "%s", inputPath.c_str());
        if (const int code = deriveOutputName(base)) return console.report(code);
    }
    if (const int code = checkOutputName(base, options.outputName[0] == '\0'))
        return console.report(code);

    // Only a regular file is read, and the open never waits (a FIFO without a writer).
    std::string inputKind;
    FilePtr input(openRegularFile(inputPath, "r", &inputKind));
    if (!input) {
        if (!inputKind.empty())
            return console.reject("ORLA input error: " + inputPath + " is " + inputKind +
                                      ", not a .imp file: only files are read\n",
                                  -2312);
        std::fprintf(stderr, "Can't open file %s to read (%s)\n", inputPath.c_str(),
                     std::strerror(errno));
        return -1;
    }
    const std::string logPath = std::string(base) + ".log";
    RunLog log;
    if (std::string reason; !log.open(logPath, &reason)) {
        std::fprintf(stderr, "Can't open file %s to write (%s)\n", logPath.c_str(), reason.c_str());
        return -1;
    }
    console.openLog(&log);
    printBanner(log.file());
    // The reader works on a copy held in memory, taken with bounds on size and line length.
    std::string inputText;
    {
        std::string message;
        if (const int code = loadInputFile(inputPath, &inputText, &message))
            return console.reject(message, code);
    }
    input.reset(fmemopen(inputText.data(), inputText.size(), "r"));
    if (!input) return console.report(-2314);

    const std::string solverTypeGiven = options.solverType;
    if (options.solverType[0] == '\0') std::strcpy(options.solverType, "STATIC");
    upperCase(options.solverType);
    const bool fullWave = std::strcmp(options.solverType, "FULLWAVE") == 0;
    if (!fullWave && std::strcmp(options.solverType, "STATIC") != 0)
        return console.fail(("ORLA input error: -s " + solverTypeGiven +
                             ": Unknown solver type (-s takes STATIC or FULLWAVE)\n")
                                .c_str());

    RunRecordsOwner run;
    run.settings = static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
    run.stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
    run.stack->topPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    run.stack->backPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    run.stack->substrate = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));

    run.settings->geomFile[0] = '\0';
    run.settings->solvMode = 'L';
    double meshSize = 0, lengthUnit = 0;
    setImpReaderLog(log.file());
    const int readCode =
        readImpFile(input.get(), options.format, run.settings, run.stack, &run.conductors,
                    &run.conductorCount, &run.meshLayers, &meshSize, &lengthUnit, &run.gc);
    setImpReaderLog(nullptr);
    if (readCode == kOrlaExitStatusOne) return 1;
    if (readCode == kOrlaExitStatusMinusOne) return -1;
    if (readCode == kOrlaAbnormalEnd) return kOrlaAbnormalEnd;
    if (readCode != 0) return console.report(readCode);

    if (options.format[0] == '\0') std::strcpy(options.format, "lcf");
    // The format word becomes part of a file name: only the known formats pass.
    if (!isKnownOutputFormat(options.format)) {
        const int line = impWordLine("OUTPUT");
        const std::string where =
            line > 0 ? "line " + std::to_string(line) + ": OUTPUT " : std::string("the format ");
        return console.reject("ORLA input error: " + where + options.format +
                                  " is no output format (LCF, RLC, TAB, SP or CITI)\n",
                              -2310);
    }
    const std::string modelPath = std::string(base) + "." + options.format;
    if (options.modelName[0] != '\0')
        std::snprintf(run.settings->model, kOrlaTextSize, "%s", options.modelName);
    // The model name becomes the model-data log's file name: a plain name only.
    if (run.settings->model[0] != '\0' && !isPlainFileComponent(run.settings->model)) {
        const int line = impWordLine("NAME");
        const std::string where = options.modelName[0] != '\0' || line <= 0
                                      ? std::string("the model name (-m) ")
                                      : "line " + std::to_string(line) + ": NAME ";
        return console.reject("ORLA input error: " + where + run.settings->model +
                                  " is no plain file name (it names the model-data log; no "
                                  "folder, no . or ..)\n",
                              -2310);
    }

    // The files the input names are read only when they are files: a FIFO would hold the run.
    {
        std::string message;
        const ModelSettings& s = *run.settings;
        if (const int code = checkInputsAreRegularFiles(
                {{s.processFile, "the process file", impWordLine("STACK")},
                 {s.geomFile, "the geometry file", impWordLine("GEOMFILE")},
                 {s.freqMaterialFile, "the frequency table", impWordLine("GROUNDPLANE")}},
                &message))
            return console.reject(message, code);
    }
    // Nothing the run writes may stand over what it reads, under any name.
    RunOutputChoice choice;
    choice.logPath = logPath;
    choice.modelPath = modelPath;
    choice.sfemFamily = familyAtEntry(run.settings->solver) == kFamilySfem;
    choice.meshDisplay = options.meshDisplay != 0;
    choice.geometryOnly = options.geometryOnly != 0;
    choice.conductorCount = run.conductorCount;
    const std::vector<RunOutput> outputs = runOutputFiles(choice, *run.settings);
    const std::vector<std::string> inputs = runInputFiles(inputPath, *run.settings);
    {
        std::string message;
        if (const int code = checkOutputsAreNotInputs(inputs, outputs, &message)) {
            for (const std::string& read : inputs)
                if (isSameFile(read, logPath)) log.keepFile();
            return console.reject(message, code);
        }
    }
    // Every file of the list is a file of its own or a new one, checked before any is written.
    {
        std::string message;
        if (checkOutputsCanBeWritten(outputs, &message) != 0)
            return console.fail(message.c_str());
    }
    log.settle();
    // Notes and failure lines of the writers and the stack flow reach the console and the log.
    struct RunSinks {
        explicit RunSinks(RunConsole* console) {
            gNoteConsole = console;
            setLineModelNote(noteToRun);
            setRunMessage(failToRun);
        }
        ~RunSinks() {
            setSolveProgress(nullptr);
            setLineLengthAdvice(nullptr);
            setModelFileWarning("");
            setRunMessage(nullptr);
            setLineModelNote(nullptr);
            gNoteConsole = nullptr;
        }
    } sinks(&console);
    // What an earlier run of this model ended by SIGKILL left half-written.
    {
        std::vector<std::string> finals;
        for (const RunOutput& output : outputs) finals.push_back(output.path);
        removeStalePendingFiles(finals, runStart);
    }
    // The writers put the model file in place only when it is complete; this probe refuses an
    // unwritable place (a folder of that name too) before any solve.
    if (PendingFile probe(modelPath); !probe.isValid()) {
        if (isFolder(modelPath))
            console.fail(
                ("ORLA input error: the model file " + modelPath + " is a folder\n").c_str());
        console.fail(
            ("Can't open file " + modelPath + " to write (" + probe.failure() + ")\n").c_str());
        return -1;
    }

    gSolverFamily = familyAtEntry(run.settings->solver);
    if (const int code = sessionCreateRelease(0)) return console.report(code);
    // The session points into the run's records: it goes first, on every way out.
    struct SessionGuard {
        ~SessionGuard() {
            if (gSessionRoot != nullptr) sessionCreateRelease(1);
        }
    } session;
    gSessionRoot->gcContainer = &run.gc;
    gSessionRoot->gcItems = run.gc.items;

    std::snprintf(run.settings->rlgcfile, kOrlaTextSize, "%s", modelPath.c_str());

    if (run.settings->solver[0] == '\0')
        std::strcpy(run.settings->solver, fullWave ? "FDEV" : "INDUCT:CUBE");
    // The checks of many conductors take minutes: they say what they do, as the sweep does.
    if (options.verbose) setSolveProgress(printSolveStep);
    {
        std::string notes;
        snapToLayerBoundaries(run.settings, run.stack, run.conductors, run.conductorCount,
                              lengthUnit, &notes);
        if (!notes.empty()) console.progress(notes.c_str());
    }
    {
        std::string message;
        if (const int code = checkRunGeometry(run.settings, run.stack, run.conductors,
                                              run.conductorCount, &message))
            return console.reject(message, code);
        if (const int code = checkConductorsCarryCurrent(run.settings, run.stack, run.conductors,
                                                         run.conductorCount, &message))
            return console.reject(message, code);
        std::string warning;
        markNegligibleFilms(run.settings, run.stack, run.conductors, run.conductorCount, &warning);
        if (!warning.empty()) {
            console.fail(("ORLA warning: " + warning + "\n").c_str());
            setModelFileWarning(warning);
        }
    }
    // What only a solve needs; -u and -g stop before it.
    if (!options.stackOnly && !options.geometryOnly) {
        std::string message;
        if (const int code = checkSfemDomain(run.settings, run.stack, run.conductors,
                                             run.conductorCount, lengthUnit, &message))
            return console.reject(message, code);
        // MODE 1 under SFEM takes R and L from the 2-D solver, which knows no line length.
        const bool twoDimensionalRL =
            gSolverFamily == kFamilySfem && (run.settings->mode == 1 || run.settings->mode >= 20);
        std::string warning;
        // Its loops grow as the square of the conductors: with hundreds it takes minutes.
        if (run.conductorCount >= kManyConductors) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Checking LENGTH against the current loops of %d conductors\n",
                          run.conductorCount);
            console.progress(text);
        }
        if (const int code =
                checkLineLength(run.settings, run.stack, run.conductors, run.conductorCount,
                                lengthUnit, twoDimensionalRL, &message, &warning))
            return console.reject(message, code);
        if (!warning.empty()) {
            console.fail(("ORLA warning: " + warning + "\n").c_str());
            setModelFileWarning(warning);
        }
        if (!twoDimensionalRL)
            setLineLengthAdvice([&run, lengthUnit] {
                return lineLengthAdvice(run.settings, run.stack, run.conductors, run.conductorCount,
                                        lengthUnit);
            });
    }

    if (gSolverFamily == kFamilySfem || gSolverFamily == kFamilyEfem)
        gFemMaxElementArea = femMaxElementArea(&run.settings->freqEnd, meshSize, lengthUnit);

    if (const int code = setSolutionSettings(run.settings)) {
        if (code == kUnsupportedSolver) {
            const int line = impWordLine("SOLVER");
            console.fail(("ORLA input error: " +
                          (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                          "SOLVER " + run.settings->solver +
                          " names no solver of this program (INDUCT:CUBE, INDUCT:SFEM, "
                          "INDUCT:RAPHAEL, INDUCT:DRANVEX or INDUCT:KEBO)\n")
                             .c_str());
        }
        return console.report(code);
    }

    if (gSolverFamily == kFamilyEfem) return console.report(-1048);
    if (gSolverFamily == kFamilySfem && run.settings->geomFile[0] != '\0') {
        // The stack comes from the geometry file: SFEM's set-stack runs without one.
        const FamilyOps& sfem = familyOps(kFamilySfem);
        const int code = sfem.setStack != nullptr ? sfem.setStack(nullptr) : kUnsupportedSolver;
        if (code != 0) return console.report(code);
    } else {
        if (std::strcmp(options.format, "CITI") == 0 && run.stack->lineLength < 1e-20)
            return console.report(-2322);
        if (const int code = setStackOrConductor(run.stack, 0)) return console.report(code);
        if (options.stackOnly) {
            removeTemporaryFiles();
            console.progress("Stack file generated\n\n");
            return 0;
        }
        if (run.conductorCount == 0)
            return console.reject("ORLA input error: no conductor was read\n", -1070);
        for (int i = 0; i < run.conductorCount; ++i)
            if (const int code = setStackOrConductor(&run.conductors[i], 1))
                return console.report(code);
        if (options.geometryOnly) {
            writeModelDataLog(0);
            if (modelDataLogFailed()) return console.fail(modelDataLogFailure().c_str());
            char line[600];
            std::snprintf(line, sizeof line, "%s:  %s_modelData.log\n\n",
                          "Geometry data is written to", run.settings->model);
            console.progress(line);
            return 0;
        }
    }

    console.progress("orlaRun is running......");
    if (options.verbose) {
        console.progress("\n");
        setSweepProgress(printSweepPoint);
    }
    upperCase(options.format);
    const int kind = outputKind(options.format, options.meshDisplay);
    if (kind == kOutputLcf || kind == kOutputSp || kind == kOutputTab) {
        std::string message;
        if (const int code = checkSweepPoints(run.settings, &message))
            return console.reject(message, code);
    }
    const int outputCode = runModelAndWrite(nullptr, kind);
    setSweepProgress(nullptr);
    setSolveProgress(nullptr);
    // A solver that met input it cannot repair has printed its message: status 1.
    if (outputCode == kOrlaExitStatusOne) return 1;
    // An engine's own status (its message printed above) ends as the extraction failure.
    if (outputCode != 0) return console.report(isListedCode(outputCode) ? outputCode : -1060);
    if (const int code = sessionCreateRelease(1)) return console.report(code);

    char timing[128];
    std::snprintf(timing, sizeof timing, "Modeling has finished in %.1f seconds\n\n",
                  processCpuSeconds(&cpuStart));
    console.progress(timing);
    // The model is in place, but the run's record of it is not.
    if (log.tellWriteFailure()) return -1;
    return 0;
}
