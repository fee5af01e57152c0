/*
 * Turns a process file into the dielectric layers and the geometry of a run. buildStack with kind
 * 0 fills fresh tables in the session root; any other kind needs those tables and rebuilds the
 * dielectric one for the run at hand. Unless kind 0 can read a stack file directly, both go
 * through runVostrelScript, where a raw geometry is written and GeometryCopy rewrites it line by
 * line into the final file, whose boxes are then read back and named. installProcessLayers works
 * on the finished dielectric table and replaces the stack's layer list with it. Status travels up
 * as 0 or a negative code.
 */
#include "StackFlow.h"

#include "FamilyOps.h"
#include "ImpReader.h"
#include "ImpTokenStream.h"
#include "InstallSetting.h"
#include "OrlaHelpers.h"
#include "OutputDispatch.h"
#include "PendingFile.h"
#include "ProcessCoefficients.h"
#include "ProcessFile.h"
#include "ProcessTables.h"
#include "ScriptRun.h"
#include "Session.h"
#include "outputs/OutputTarget.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Lets the early returns of runVostrelScript close the output. Its last step releases the pointer
// instead, because a deleter cannot report that closing failed.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool isFdev(const char* solver) {
    return std::strcmp(solver, "FDEV") == 0 || std::strcmp(solver, "FDEV3D") == 0;
}

// The process file as the script in the temporary folder must name it.
std::string absolutePath(const char* path) {
    // The script runs inside the temporary folder, so a relative name would be looked up there. If
    // the working directory cannot be read, the name goes through unchanged.
    if (path[0] == '/') return path;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

// The script's folder: PELMOPATH, else the installation's setting, which the script then gets
// as PELMOPATH in its own environment. false when neither names one.
bool findStackScript(StackScript* script) {
    // An empty PELMOPATH counts as unset, so the installation's setting is tried next.
    const char* fromEnv = std::getenv("PELMOPATH");
    if (fromEnv != nullptr && fromEnv[0] != '\0') {
        script->dir = fromEnv;
        return true;
    }
    script->dir = orlaInstallSetting("orla", "stack_script_dir");
    if (script->dir.empty()) return false;
    script->environment.push_back("PELMOPATH=" + script->dir);
    return true;
}

// The number after `key` up to the next ';'.
bool numberBeforeSemicolon(const std::string& line, size_t from, const char* key, double* value,
                           size_t* at = nullptr) {
    // The search starts at `from`, so a caller that passes the offset of an earlier key also
    // demands that the keys come in that order.
    const size_t k = line.find(key, from);
    if (k == std::string::npos) return false;
    const char* begin = line.c_str() + k + std::strlen(key);
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    // The ';' must follow the number directly: "w=2.5;" gives 2.5, while "w=2.5 ;" and "w=;" fail.
    // On failure `at` is left alone, but `value` may already be overwritten.
    if (end == begin || *end != ';') return false;
    if (at != nullptr) *at = k;
    return true;
}

// Conductor boxes: volt=<x> becomes volt=0<...> and the name keeps its tail from "return" or
// "signal" (m1_1_signal2 becomes signal2).
std::string groundedConductor(std::string line) {
    // The caller has already found "volt=" in the line. One character is replaced, so "volt=1;"
    // becomes "volt=0;" and the line keeps its length.
    const size_t volt = line.find("volt=");
    if (volt + 5 < line.size()) line[volt + 5] = '0';
    const size_t name = line.find("name=");
    if (name == std::string::npos) return line;
    size_t begin = name + 5;
    if (begin < line.size() && line[begin] == '"') ++begin;
    const size_t end = line.find_first_of("\"; ", begin);
    const std::string value =
        line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // "return" is tried before "signal". In m1_1_signal2 the tail starts at offset 5, so five
    // characters are erased; a name that already starts with the tail, or holds neither word,
    // stays whole.
    size_t tail = value.find("return");
    if (tail == std::string::npos) tail = value.find("signal");
    if (tail != std::string::npos && tail > 0) line.erase(begin, tail);
    return line;
}

// Copies the raw geometry into the final one (see the header of runVostrelScript).
class GeometryCopy {
public:
    GeometryCopy(bool setUp, double windowWidth, double xMin, double xMax)
        : setUp_(setUp), window_(windowWidth), xMin_(xMin), xMax_(xMax) {}

    // 0; -1083 for a WINDOW line without Y1 or Y2.
    int copy(std::istream& in, FILE* out) {
        // Set once the WINDOW line of a set-up copy has passed; from then on the lines go out
        // untouched. The tests below run in order, so a line holding both "volt=" and "CX=" is
        // treated as a conductor and never reaches box().
        bool tail = false;
        for (std::string line; std::getline(in, line);) {
            line += "\n";
            if (tail) {
                std::fputs(line.c_str(), out);
            } else if (line.find("volt=") != std::string::npos) {
                std::fputs(groundedConductor(line).c_str(), out);
            } else if (line.find("WINDOW") != std::string::npos) {
                if (setUp_) {
                    tail = true;
                    std::fputs(line.c_str(), out);
                    continue;
                }
                // Outside set-up nothing after the WINDOW line is copied; writeOptions supplies
                // the end of the file instead.
                return window(line, out);
            } else if (line.find("CX=") != std::string::npos) {
                box(line, out);
            } else {
                std::fputs(line.c_str(), out);
            }
        }
        return 0;
    }

private:
    // A box line with all five values, each followed by ';', gets them rewritten; the width is
    // the window's until the boxes stop being equally wide. Other box lines are dropped.
    void box(const std::string& line, FILE* out) {
        double cx = 0, cy = 0, w = 0, h = 0, diel = 0;
        size_t at = 0;
        if (!numberBeforeSemicolon(line, 0, "CX=", &cx, &at) ||
            !numberBeforeSemicolon(line, at, "CY=", &cy) ||
            !numberBeforeSemicolon(line, at, "w=", &w) ||
            !numberBeforeSemicolon(line, at, "h=", &h) ||
            !numberBeforeSemicolon(line, at, "diel=", &diel))
            return;
        // Once a width differs, varied_ stays set, but lines already written are not revisited.
        // Widths 10, 10, 8, 8 come out as window, window, 8, 8.
        if (boxes_ > 0 && w != lastWidth_) varied_ = true;
        lastWidth_ = w;
        ++boxes_;
        // The first box seeds the maximum rather than the initial 0, so a stack lying wholly below
        // zero still gets its true top.
        highest_ = boxes_ == 1 ? cy + h / 2 : std::max(highest_, cy + h / 2);
        if (line.find("_airgap_") == std::string::npos) notedCx_ = cx;
        // The format puts its own space before CX=, so one space ending the kept head is dropped
        // to avoid doubling it.
        const size_t head = at > 0 && line[at - 1] == ' ' ? at - 1 : at;
        std::fprintf(out, "%s CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; diel=%.8g;\n",
                     line.substr(0, head).c_str(), cx, cy, varied_ ? w : window_, h, diel);
    }

    // Return planes below and above, then the window over the run's width; the copy ends here.
    int window(const std::string& line, FILE* out) {
        double y1 = 0, y2 = 0;
        if (!numberBeforeSemicolon(line, 0, "Y1=", &y1) ||
            !numberBeforeSemicolon(line, 0, "Y2=", &y2)) {
            std::fprintf(stderr, "Bad Raphael format\n");
            return -1083;
        }
        const char plane[] =
            "\tBOX name=\"return_pln\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; volt=0;\n";
        const StackRecord* stack = gSessionRoot->stack;
        // The lower plane is centred at -0.1 with height 0.2, so it fills -0.2 to 0, and the
        // window's bottom moves down by the same 0.2 to take it in.
        if (stack != nullptr && (stack->backPlane != nullptr || stack->substrate != nullptr)) {
            std::fprintf(out, plane, notedCx_, -0.1, window_, 0.2);
            y1 -= 0.2;
        }
        if (stack != nullptr && stack->topPlane != nullptr) {
            // The top plane rests on the highest box: its centre is half its thickness above
            // highest_, and the window's top rises by the full thickness.
            const double t = stack->topPlane->thickness;
            std::fprintf(out, plane, notedCx_, highest_ + t / 2, window_, t);
            y2 += t;
        }
        // The window is centred on the conductors' extent. With xMin 0, xMax 10 and a width of 30
        // it runs from -10 to 20.
        std::fprintf(out, "\n   WINDOW X1=%.8g; Y1=%.8g; X2=%.8g; Y2=%.8g; DIEL=1.0;\n",
                     (xMin_ + xMax_ - window_) / 2, y1, (xMin_ + xMax_ + window_) / 2, y2);
        return 0;
    }

    bool setUp_;
    double window_, xMin_, xMax_;
    // Running state gathered by box() in file order. window() uses highest_ and notedCx_ for the
    // planes, so the box lines have to come before the WINDOW line.
    int boxes_ = 0;
    double lastWidth_ = 0;
    bool varied_ = false;
    double highest_ = 0;
    double notedCx_ = 0;
};

// Ends the final file with solver options and one signal name per group; a maxGroup below 1 names
// none.
void writeOptions(FILE* out, int maxGroup) {
    const ModelSettings& r = *gSessionRoot->settings;
    std::fputs("   OPTIONS ", out);
    int maxRegrid = 0;
    if (std::strcmp(r.solver, "INDUCT:CUBE") == 0) {
        // CUBEGRIDRESOL is a fraction while SET_GRID takes a count, so 0.25 becomes 4. Zero or a
        // negative value gives 0 and avoids the division.
        const int grid = r.CUBEGRIDRESOL > 0 ? clampToInt32(1 / r.CUBEGRIDRESOL) : 0;
        std::fprintf(out, "SET_GRID=%d; FAC_REGRID=%.8g; REGRID_TOL=%.8g; ", grid, r.CUBEREGRIDFAC,
                     r.CUBEREGRIDTHRESH);
        maxRegrid = r.CUBEMAXREGRID;
    } else {
        std::fprintf(out, "SET_GRID=%d; FAC_REGRID=%.8g; REGRID_TOL=%.8g; ", r.RAPHAELINITGRID,
                     r.RAPHAELREGRIDRATIO, r.RAPHAELITERCHGTOL);
        maxRegrid = clampToInt32(r.RAPHAELMAXREGRID);
    }
    std::fprintf(out, "MAX_REGRID=%d; MAX_ITER=200;\n", maxRegrid);
    std::fputs("   CAPACITANCE", out);
    for (int g = 1; g <= maxGroup; ++g) std::fprintf(out, " signal%d;", g);
    std::fputs("\n$ end raphael input file\n", out);
}

// The stack script on the variant's ".tmp" input; it leaves the raw geometry.
int runScriptOn(const StackScript& script, const std::string& name) {
    const ModelSettings& r = *gSessionRoot->settings;
    const std::string input = stackFlowPath(name + ".tmp");
    // The script is started in the input's own folder, which is why the input is passed to it by
    // bare name and the process file by absolute path.
    const std::string folder = input.substr(0, input.rfind('/'));
    const std::vector<std::string> args = {script.dir + "/vostrel.pl",
                                           "-nosemicolonOK",
                                           "-stack",
                                           absolutePath(r.processFile),
                                           "-raphael2d",
                                           "-skew",
                                           r.SKEW,
                                           name + ".tmp"};
    return runScript(args[0], args, folder, script.environment, stackFlowPath("ses.run")) == 0
               ? 0
               : -1016;
}

// pathBaseName edits its argument in place, so it works on a copy and the settings keep their full
// path.
std::string summaryPath() {
    char base[kOrlaTextSize];
    std::snprintf(base, sizeof base, "%s", gSessionRoot->settings->rlgcfile);
    pathBaseName(base);
    return std::string(base) + ".stack";
}

// The summary counts as written only after the commit; failing to open or to commit both give
// -1081.
int writeSummary(const DielectricTable* table) {
    PendingFile pending(summaryPath());
    if (!pending.isValid()) return -1081;
    writeStackFile(table, pending.file());
    return pending.commit() ? 0 : -1081;
}

// The old tables are released and zeroed ones take their place, so nothing of an earlier process
// file remains for the readers that fill them.
void replaceTables(SessionRoot* root) {
    dielectricTableFree(root->dielectricTable);
    dlrDlcTableFree(root->dlrDlcTable);
    root->dielectricTable =
        static_cast<DielectricTable*>(checkedCalloc(1, sizeof(DielectricTable)));
    root->dlrDlcTable = static_cast<DlrDlcTable*>(checkedCalloc(1, sizeof(DlrDlcTable)));
}

// The order matters: the coefficients go into the fresh table first, then the script's geometry is
// read back, and the naming step needs both. A stack file fills both tables directly, without
// script or summary.
int setUpStack(SessionRoot* root, const StackScript& script) {
    ModelSettings& r = *root->settings;
    replaceTables(root);
    if (gStackFileFlag)
        return readProcessFile(root->dielectricTable, root->dlrDlcTable, r.processFile,
                               r.INCLSCATT);
    if (const int rc = readUpfStackSetup(root->dlrDlcTable, r.processFile, r.SKEW, r.TEMP,
                                         r.DEGRESISTFLAG, r.ENABLEMIMLAYERS))
        return rc;
    if (const int rc = runVostrelScript(script, "tmp", true)) return rc;
    BoxList boxes;
    if (readStackTmpRlgrp(&boxes, stackFlowPath("sestmp.rlgrp")) < 0) return -1083;
    nameDielectricLayers(boxes, root->dlrDlcTable, root->dielectricTable);
    return writeSummary(root->dielectricTable);
}

// Relies on an earlier set-up having left both tables in the root; otherwise it ends with -1012.
// The _dlr and _dlc variants are written only when their setting is 1 and the solver is neither
// FDEV nor FDEV3D.
int perRunStack(SessionRoot* root, const StackScript& script) {
    const ModelSettings& r = *root->settings;
    if (root->dielectricTable == nullptr || root->dlrDlcTable == nullptr) return -1012;
    if (!isFdev(r.solver)) {
        if (r.APPLYDLR == 1)
            if (const int rc = runVostrelScript(script, "_dlr", false)) return rc;
        if (r.APPLYDLC == 1)
            if (const int rc = runVostrelScript(script, "_dlc", false)) return rc;
    }
    if (const int rc = runVostrelScript(script, "", false)) return rc;
    BoxList boxes;
    if (readStackRlgrp(&boxes, stackFlowPath("ses.rlgrp")) < 0) return -1083;
    // The old table is freed only here because every runVostrelScript call above still takes the
    // stack height from it.
    dielectricTableFree(root->dielectricTable);
    root->dielectricTable =
        static_cast<DielectricTable*>(checkedCalloc(1, sizeof(DielectricTable)));
    nameDielectricLayers(boxes, root->dlrDlcTable, root->dielectricTable);
    // The session holds its own pointer to the table just freed, so it must be moved to the new
    // one.
    if (root->session != nullptr) root->session->dielectricTable = root->dielectricTable;
    if (std::getenv("ORLA_CHECK_OVERLAP") != nullptr && checkConductorOverlap(root->conductors))
        return -1084;
    return 0;
}

}  // namespace

// The variant names the files: "_dlr" reads ses_dlr_.rlgrp and writes ses_dlr.rlgrp, and an empty
// variant reads ses_.rlgrp and writes ses.rlgrp.
int runVostrelScript(const StackScript& script, const std::string& variant, bool setUp) {
    const std::string name = "ses" + variant;
    const SessionRoot* root = gSessionRoot;
    int maxGroup = setUp ? 1 : -1;
    double xMin = 0, xMax = 0;
    if (!gStackFileFlag) {
        const int rc = setUp ? writeStackScriptHeader(name)
                             : writeStackScriptInput(name, &maxGroup, &xMin, &xMax);
        if (rc != 0) return -1082;
        if (const int status = runScriptOn(script, name)) return status;
    } else {
        if (setUp) return 0;
        if (writeStackRaphaelInput(name, &maxGroup, &xMin, &xMax, root->dielectricTable) != 0)
            return -1041;
    }
    std::ifstream raw(stackFlowPath(name + "_.rlgrp"));
    const std::string finalPath = stackFlowPath(name + ".rlgrp");
    // The output is opened only if the raw geometry could be, so a missing raw file does not touch
    // an existing final one.
    FilePtr out(raw && !finalPath.empty() ? outputs::OpenFileInPlace(finalPath) : nullptr);
    if (!out) return -1082;
    // Three times the larger of conductor extent and stack height: an extent of 2 under a height
    // of 4 gives 12. Set-up has no conductor extent and uses 0.
    const double window = setUp ? 0 : 3 * std::max(xMax - xMin, root->dielectricTable->stackHeight);
    GeometryCopy copy(setUp, window, xMin, xMax);
    if (const int rc = copy.copy(raw, out.get())) return rc;
    writeOptions(out.get(), maxGroup);
    // The error flag has to be read before closing. Closing flushes the last buffered text and can
    // fail by itself, so either failure gives -1082.
    const bool bad = std::ferror(out.get()) != 0;
    return std::fclose(out.release()) != 0 || bad ? -1082 : 0;
}

int buildStack(int kind) {
    SessionRoot* root = gSessionRoot;
    if (root == nullptr || root->settings == nullptr) return -1012;
    const ModelSettings& r = *root->settings;
    if (!std::ifstream(r.processFile)) {
        // errno is saved at once, since the calls that build the message may change it.
        const int reason = errno;
        const int line = impWordLine("STACK");
        runMessage(("ORLA input error: " +
                    (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                    "the process file " + r.processFile + " cannot be read (" +
                    std::strerror(reason) + ")\n")
                       .c_str());
        return -1071;
    }
    StackScript script;
    if (!gStackFileFlag) {
        // The skew goes into the script's own source text: plain names only.
        if (!isScriptWord(r.SKEW)) {
            std::fprintf(stderr, "ORLA error: process skew \"%s\" is not a plain name\n", r.SKEW);
            return -1016;
        }
        if (!findStackScript(&script)) {
            std::fprintf(stderr,
                         "ORLA error: no stack script folder: set PELMOPATH or the "
                         "installation setting orla/stack_script_dir\n");
            return -1016;
        }
    }
    return kind == 0 ? setUpStack(root, script) : perRunStack(root, script);
}

// Needs a filled dielectric table and an existing stack record, else -1012. Of the stack record
// just the layer list and its count are replaced.
int installProcessLayers() {
    SessionRoot* root = gSessionRoot;
    const DielectricTable* table = root != nullptr ? root->dielectricTable : nullptr;
    if (table == nullptr || root->stack == nullptr) return -1012;
    const DlrDlcTable* metals = root->dlrDlcTable;
    const auto any = [](const double* values, int count) {
        for (int k = 0; values != nullptr && k < count; ++k)
            if (values[k] > 0) return true;
        return false;
    };
    if (metals != nullptr && (any(metals->airGapEpsilon, metals->airGapCount) ||
                              any(metals->addedEpsilon, metals->addedCount))) {
        runMessage(
            "ORLA input error: SFEM draws the layers of a process file but not its air gaps or "
            "added dielectrics; solve it with SOLVER INDUCT:CUBE\n");
        return -1080;
    }
    // Entries without positive thickness are left out; the rest are sorted by bottom height so
    // that one upward pass can detect gaps and overlaps.
    std::vector<int> order;
    for (int k = 0; k < table->count; ++k)
        if (table->top[k] > table->bottom[k]) order.push_back(k);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return table->bottom[a] < table->bottom[b]; });
    std::vector<LayerRecord> layers;
    double z = 0;
    for (int k : order) {
        // Rounding tolerance, relative to the layer's top but at least 1e-9, so that touching
        // layers count neither as overlapping nor as separated.
        const double slack = 1e-9 * std::max(1.0, std::fabs(table->top[k]));
        if (table->bottom[k] < z - slack) {
            runMessage(("ORLA input error: the process layers " + std::string(table->names[k]) +
                        " and the one below it overlap; SFEM draws side-by-side layers only\n")
                           .c_str());
            return -1080;
        }
        const auto layer = [](double thickness, double epsilon) {
            LayerRecord l{};
            l.thickness = thickness;
            l.epsilon = epsilon;
            return l;
        };
        // A gap becomes a layer of permittivity 1. Layers at 0 to 1 and 1.5 to 2 give thicknesses
        // 1, 0.5 and 0.5; a first layer starting above 0 gets such a filler beneath it too.
        if (table->bottom[k] > z + slack) layers.push_back(layer(table->bottom[k] - z, 1.0));
        // Measuring from the larger of z and the bottom keeps a tiny overlap within the tolerance
        // from being counted twice.
        layers.push_back(layer(table->top[k] - std::max(z, table->bottom[k]), table->epsilon[k]));
        z = table->top[k];
    }
    if (layers.empty()) return -1080;
    StackRecord* installed = root->stack;
    std::free(installed->layers);
    installed->layers =
        static_cast<LayerRecord*>(checkedCalloc(layers.size(), sizeof(LayerRecord)));
    std::copy(layers.begin(), layers.end(), installed->layers);
    installed->layerCount = static_cast<int16_t>(layers.size());
    return 0;
}
