#include "OrlaRun.h"

#include "CommandLine.h"
#include "ErrorText.h"
#include "FamilyOps.h"
#include "ImpReader.h"
#include "InputFile.h"
#include "LineModelRun.h"
#include "MemoryBudget.h"
#include "ModelDataLog.h"
#include "OrlaHelpers.h"
#include "OutputDispatch.h"
#include "PendingFile.h"
#include "RunConductorCheck.h"
#include "RunInputCheck.h"
#include "RunRecords.h"
#include "SessionOps.h"
#include "SolveProgress.h"

#include <algorithm>
#include <cctype>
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

class RunConsole {
public:
    explicit RunConsole(bool verbose) : verbose_(verbose) {}
    void openLog(FILE* log) { log_ = log; }

    // Reports a code: its text on standard error and in the .log file; the run ends with -1.
    int report(int code) {
        std::string text = errorText(code);
        // A memory message names the sizes after its own text.
        if (std::strstr(errorMessage(code), "allocate") != nullptr)
            text.insert(text.size() - 1, ": " + orlaMemorySizeText());
        std::fprintf(stderr, "%s\n", text.c_str());
        if (log_ != nullptr) {
            std::fprintf(log_, "%s\n", text.c_str());
            std::fflush(log_);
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
        if (log_ != nullptr) std::fprintf(log_, "%s", message);
        return -1;
    }
    // Progress: standard output unless quiet, always the .log file.
    void progress(const char* text) {
        if (verbose_) std::printf("%s", text);
        if (log_ != nullptr) {
            std::fprintf(log_, "%s", text);
            std::fflush(log_);
        }
    }

private:
    bool verbose_;
    FILE* log_ = nullptr;
};

// The run's console for notes of the model writers (the run has one console at a time).
RunConsole* gNoteConsole = nullptr;

void noteToRun(const char* text) {
    if (gNoteConsole != nullptr) gNoteConsole->progress(text);
}

void printSweepPoint(int index, int count, double frequencyHz) {
    std::printf("  frequency %d of %d: %e Hz\n", index + 1, count, frequencyHz);
}

void printSolveStep(const char* what, int index, int count) {
    std::printf("    %s %d of %d\n", what, index, count);
}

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

void upperCase(char* text) {
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

}  // namespace

int orlaRunMain(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    const time_t runStart = std::time(nullptr);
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
    if (argc < 2 || argc > 9) return console.report(-2300);
    // Any path the system can open is taken: the files of the run are named from its last
    // component only.
    const std::string inputPath = argv[1];

    if (const int code = parseCommandLine(argc, argv, &options)) return console.report(code);
    if (options.endAction == kOptionHelp) {
        printBanner(stdout);
        return 0;
    }
    if (options.endAction == kOptionVersion) {
        std::printf("\n%s\n\n", writeModelDataLog(1));
        return -1;
    }
    console = RunConsole(options.verbose != 0);
    if (options.verbose) printBanner(stdout);

    std::vector<char> baseBuffer(std::max<size_t>(inputPath.size(), 256) + 1, '\0');
    char* base = baseBuffer.data();
    if (options.outputName[0] != '\0') {
        if (std::strlen(options.outputName) > 240) {
            std::printf("Too long output filename");
            return console.report(kNameTooLong);
        }
        std::snprintf(base, baseBuffer.size(), "%s", options.outputName);
    } else {
        std::snprintf(base, baseBuffer.size(), "%s", inputPath.c_str());
        if (const int code = deriveOutputName(base)) return console.report(code);
    }
    if (const int code = checkOutputName(base)) return console.report(code);

    FilePtr input(std::fopen(inputPath.c_str(), "r"));
    if (!input) {
        std::fprintf(stderr, "Can't open file %s to read \n", inputPath.c_str());
        return -1;
    }
    const std::string logPath = std::string(base) + ".log";
    // Opening the log truncates it: a run named after its own input would destroy it.
    if (isSameFile(inputPath, logPath)) {
        console.fail(("ORLA input error: the input " + inputPath + " is also the run's log file " +
                      logPath + "; name another output with -f\n")
                         .c_str());
        return console.report(-2310);
    }
    FilePtr log(std::fopen(logPath.c_str(), "w"));
    if (!log) {
        std::fprintf(stderr, "Can't open file %s to write\n", logPath.c_str());
        return -1;
    }
    console.openLog(log.get());
    printBanner(log.get());
    std::fflush(log.get());
    // The reader works on a copy held in memory, taken with bounds on size and line length.
    std::string inputText;
    {
        std::string message;
        if (const int code = loadInputFile(inputPath, &inputText, &message))
            return console.reject(message, code);
    }
    input.reset(fmemopen(inputText.data(), inputText.size(), "r"));
    if (!input) return console.report(-2314);

    if (options.solverType[0] == '\0') std::strcpy(options.solverType, "STATIC");
    upperCase(options.solverType);
    const bool fullWave = std::strcmp(options.solverType, "FULLWAVE") == 0;
    if (!fullWave && std::strcmp(options.solverType, "STATIC") != 0)
        return console.fail("Unknown solver type");

    RunRecordsOwner run;
    run.settings = static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
    run.stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
    run.stack->topPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    run.stack->backPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    run.stack->substrate = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));

    run.settings->geomFile[0] = '\0';
    run.settings->solvMode = 'L';
    double meshSize = 0, lengthUnit = 0;
    setImpReaderLog(log.get());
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
    if (!isKnownOutputFormat(options.format)) return console.report(-2310);
    const std::string modelPath = std::string(base) + "." + options.format;
    // The model file replaces what stands under its name at the end of the run: never an input.
    for (const char* read : {inputPath.c_str(), static_cast<const char*>(run.settings->geomFile),
                             static_cast<const char*>(run.settings->processFile)})
        if (isSameFile(read, modelPath))
            return console.reject("ORLA input error: the input " + std::string(read) +
                                      " is also the run's model file " + modelPath +
                                      "; name another output with -f\n",
                                  -2310);
    // What an earlier run of this model ended by SIGKILL left half-written.
    removeStalePendingFiles(modelPath, runStart);
    // The writers put the model file in place only when it is complete; this probe refuses an
    // unwritable place (a folder of that name too) before any solve.
    if (!PendingFile(modelPath).isValid()) {
        if (isFolder(modelPath))
            console.fail(
                ("ORLA input error: the model file " + modelPath + " is a folder\n").c_str());
        std::fprintf(stderr, "Can't open file %s to write", modelPath.c_str());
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

    if (options.modelName[0] != '\0')
        std::snprintf(run.settings->model, kOrlaTextSize, "%s", options.modelName);
    // The model name becomes the model-data log's file name: a plain name only.
    if (run.settings->model[0] != '\0' && !isPlainFileComponent(run.settings->model))
        return console.report(-2310);
    std::snprintf(run.settings->rlgcfile, kOrlaTextSize, "%s", modelPath.c_str());

    if (run.settings->solver[0] == '\0')
        std::strcpy(run.settings->solver, fullWave ? "FDEV" : "INDUCT:CUBE");
    {
        std::string message;
        if (const int code = checkRunGeometry(run.settings, run.stack, run.conductors,
                                              run.conductorCount, &message))
            return console.reject(message, code);
        if (const int code = checkConductorsCarryCurrent(run.settings, run.stack, run.conductors,
                                                         run.conductorCount, &message))
            return console.reject(message, code);
    }

    if (gSolverFamily == kFamilySfem || gSolverFamily == kFamilyEfem)
        gFemMaxElementArea = femMaxElementArea(&run.settings->freqEnd, meshSize, lengthUnit);

    if (const int code = setSolutionSettings(run.settings)) return console.report(code);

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
            const std::string dataLog = std::string(run.settings->model) + "_modelData.log";
            if (isSameFile(inputPath, dataLog))
                return console.reject("ORLA input error: the input " + inputPath +
                                          " is also the run's model-data log " + dataLog + "\n",
                                      -2310);
            writeModelDataLog(0);
            if (modelDataLogFailed()) return kOrlaAbnormalEnd;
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
        setSolveProgress(printSolveStep);
    }
    upperCase(options.format);
    const int kind = outputKind(options.format, options.meshDisplay);
    if (kind == kOutputLcf || kind == kOutputSp || kind == kOutputTab) {
        std::string message;
        if (const int code = checkSweepPoints(run.settings, &message))
            return console.reject(message, code);
    }
    gNoteConsole = &console;
    setLineModelNote(noteToRun);
    const int outputCode = runModelAndWrite(nullptr, kind);
    setLineModelNote(nullptr);
    gNoteConsole = nullptr;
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
    return 0;
}
