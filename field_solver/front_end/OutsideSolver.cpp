/*
 * Gets a session's capacitance matrix from a program run outside this process. runExternalSolver
 * picks the program and the base name of the work files, has the cross-section written to
 * "<base>.rlgrp" unless the geometry is already there, runs the program and reads
 * "<base>.rlgrp.out" into the session's result. KEBO solves one excitation at a time, so its
 * answers are first gathered and rewritten in Raphael's table layout, which lets one reader serve
 * the three programs. The two sides meet in the signal numbers: 0 is the return, and signal N
 * becomes row and column N-1 of the result.
 */
#include "OutsideSolver.h"

#include "ChildProgram.h"
#include "OutputDispatch.h"
#include "Session.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Site settings of the build: where the outside programs live and KEBO's libraries.
#ifndef ORLA_RAPHAEL_EXE
#define ORLA_RAPHAEL_EXE "/opt/raphael/bin/raphael"
#endif
#ifndef ORLA_DRANVEX_EXE
#define ORLA_DRANVEX_EXE "/opt/dranvex/bin/dranvex"
#endif
#ifndef ORLA_KEBO_EXE
#define ORLA_KEBO_EXE "/opt/kebo/bin/kebo"
#endif
#ifndef ORLA_KEBO_LIBRARY_PATH
// Goes to KEBO's child process alone; the other two programs are started without a library path.
#define ORLA_KEBO_LIBRARY_PATH "/opt/kebo/lib"
#endif

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen needs no test here.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) {
    // What is read is opened as usual; what is written goes through the one door.
    return File(mode[0] == 'r' ? std::fopen(path.c_str(), mode)
                               : outputs::OpenFileInPlace(path, nullptr, mode));
}

// True also when both are equal; an empty text matches nothing but an empty prefix.
bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The presence of the variable counts, not its value: setting it to 0 or to nothing keeps the
// files too.
bool keepTemporaryFiles() {
    return std::getenv("ORLA_KEEP_TEMPORARY_FILES") != nullptr;
}

// Walks the list from its head and gives null for an unknown id, which writeRaphaelInput takes as
// a group member with nothing to draw.
const SessionInputNode* inputById(const orlaSession* s, int id) {
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->id == id) return n;
    return nullptr;
}

// Any one plane is enough to act as the signal0 reference when no conductor group is labelled as
// the return.
bool hasPlanes(const orlaSession* s) {
    return s->substrate.present || s->topPlane.present || s->backPlane.present;
}

// A plane is drawn as a slab 1.5 high that starts at `bottom`, and every plane takes the name
// signal0. A bottom of 98.5 gives CY=99.25 and a top edge at 100.
void writeGroundBox(FILE* f, double x1, double x2, double bottom) {
    std::fprintf(f, "BOX name=\"signal0\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; volt=0.0;\n",
                 (x1 + x2) / 2, bottom + 0.75, x2 - x1, 1.5);
}

// Gives KEBO its signal count. Without a root or any conductor it is -1, so callers must cope with
// a negative count.
int largestConductorGroup() {
    int largest = -1;
    if (gSessionRoot == nullptr) return largest;
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr; n = n->next)
        if (n->conductor != nullptr)
            largest = std::max(largest, static_cast<int>(n->conductor->groupID));
    return largest;
}

// The table of one KEBO run: " signal<N> = <value> " lines, n per row.
bool readKeboTable(const std::string& path, int n, std::vector<double>* values) {
    File in = openFile(path, "r");
    if (!in) return false;
    values->assign(static_cast<size_t>(n) * n, 0.0);
    char line[1024];
    int row = 0, count = 0;
    // Lines of another shape are skipped and do not advance the position. With n = 2 the first two
    // matching lines fill row 0 and the third starts row 1; cells that get no line stay 0.
    while (std::fgets(line, sizeof line, in.get()) != nullptr && row < n) {
        int column = 0;
        double value = 0;
        if (std::sscanf(line, " signal%d = %lf", &column, &value) != 2) continue;
        if (column >= 1 && column <= n)
            (*values)[static_cast<size_t>(row) * n + column - 1] = value;
        // A line with a column outside 1..n is not stored but still counts, so the rows after it
        // keep their place.
        if (++count == n) {
            count = 0;
            ++row;
        }
    }
    return true;
}

}  // namespace

// Only the beginning of the name is compared, so names with a longer tail still match. Any other
// name, the empty one included, means Raphael.
OutsideProgram outsideProgramFor(const char* solverName) {
    if (startsWith(solverName, "INDUCT:DRANVEX")) return OutsideProgram::Dranvex;
    if (startsWith(solverName, "INDUCT:KEBO")) return OutsideProgram::Kebo;
    return OutsideProgram::Raphael;
}

std::string outsideProgramPath(OutsideProgram program) {
    const char* variable = "PATH_TO_RAPHAEL_EXE";
    const char* fallback = ORLA_RAPHAEL_EXE;
    if (program == OutsideProgram::Dranvex) {
        variable = "PATH_TO_DRANVEX_EXE";
        fallback = ORLA_DRANVEX_EXE;
    } else if (program == OutsideProgram::Kebo) {
        variable = "PATH_TO_KEBO_EXE";
        fallback = ORLA_KEBO_EXE;
    }
    // A variable that is set wins over the build's default even when it is empty; the result is
    // cut to 1023 characters.
    const char* value = std::getenv(variable);
    return std::string(value != nullptr ? value : fallback).substr(0, 1023);
}

// Type 0 is a box and type 1 a polygon; value 1 marks a dielectric, anything else a conductor.
// Boxes are kept as corners and written as centre and size: x0=1 and x1=3 give CX=2 and w=2 before
// any shift.
int writeRaphaelPolyLines(orlaSession* s, const SessionInputNode* input, FILE* f, int number,
                          double S, double span, double centre) {
    const bool dielectric = input->value == 1;
    if (input->type == 0) {
        const auto* b = static_cast<const SessionBox*>(input->data);
        double cx = (b->x0 + b->x1) / 2, cy = (b->z0 + b->z1) / 2, w = b->x1 - b->x0;
        const double h = b->z1 - b->z0;
        if (dielectric) {
            cx += centre;
            // A stack thicker than the conductors are wide gets dielectrics 20*S wide, the same
            // width as the window that writeRaphaelInput draws around planes in that case. Change
            // the two factors together.
            if (S > span) w = 20 * S;
            if (s->backPlane.present && s->substrate.present) cy -= s->backPlane.thickness;
            std::fprintf(f, "BOX name=\"diel%d\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; diel=%.8g;\n",
                         number, cx, cy, w, h, b->epsilon);
        } else {
            if (s->substrate.present)
                cy += s->substrate.thickness;
            else if (s->backPlane.present)
                cy += s->backPlane.thickness;
            std::fprintf(f, "BOX name=\"signal%d\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; volt=0.0;\n",
                         number, cx, cy, w, h);
        }
        return 0;
    }
    if (input->type == 1) {
        const auto* p = static_cast<const SessionPolygon*>(input->data);
        std::fprintf(
            f, dielectric ? "POLY name=diel%d; COORD=" : "POLY name=signal%d; COORD=", number);
        // The points go out from last to first, which turns the winding of the stored polygon
        // around.
        for (int i = p->count - 1; i >= 0; --i) std::fprintf(f, " %.8g,%.8g;", p->x[i], p->z[i]);
        // The session keeps no permittivity with a polygon: vacuum.
        if (dielectric)
            std::fprintf(f, "diel=%.8g\n", 1.0);
        else
            std::fprintf(f, "volt=0\n");
        return 0;
    }
    sessionMessage(s, -1, "Not supported geometry data struct");
    return -1;
}

int writeRaphaelInput(orlaSession* s, const char* baseName) {
    File out = openFile(std::string(baseName) + ".rlgrp", "w");
    if (!out) {
        sessionMessage(s, -1, "Can not create Raphael input file");
        return -1;
    }
    FILE* f = out.get();
    // A group labelled 0 is the return. Whether one exists decides the numbering of the
    // conductors, the use of planes as reference and the list of signals at the end.
    bool hasReturn = false;
    for (int g = 0; g < s->groupCount; ++g)
        if (s->groupLabels[g] == 0) hasReturn = true;
    const bool planes = hasPlanes(s);

    // S adds up the heights of the dielectric boxes; cMin and cMax take in the x range of the
    // other boxes and of the polygons. Both steer the sizes below: layers of 3 and 2 over
    // conductors from x=0 to x=4 give S=5 and span=4, so S > span and the stack sets the scale.
    double S = 0, cMin = HUGE_VAL, cMax = -HUGE_VAL;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next) {
        if (n->type == 0 && n->value == 1) {
            const auto* b = static_cast<const SessionBox*>(n->data);
            S += b->z1 - b->z0;
        } else if (n->type == 0) {
            const auto* b = static_cast<const SessionBox*>(n->data);
            cMin = std::min(cMin, b->x0);
            cMax = std::max(cMax, b->x1);
        } else if (n->type == 1) {
            const auto* p = static_cast<const SessionPolygon*>(n->data);
            for (int i = 0; i < p->count; ++i) {
                cMin = std::min(cMin, p->x[i]);
                cMax = std::max(cMax, p->x[i]);
            }
        }
    }
    // With nothing measured the limits are still the crossed infinities, and their sum would make
    // the centre not a number.
    if (cMin > cMax) cMin = cMax = 0;
    const double span = cMax - cMin, centre = (cMax + cMin) / 2;

    std::fprintf(f, "$ session name: %s\n\n", s->name);
    int dielectricNumber = 0;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->value == 1 &&
            writeRaphaelPolyLines(s, n, f, ++dielectricNumber, S, span, centre) != 0)
            return -1;
    for (int g = 0; g < s->groupCount; ++g) {
        int number = g;
        if (!hasReturn) {
            if (!planes) {
                // Nothing to refer the loop to.
                if (s->loopMode) return -1;
                continue;
            }
            // The planes already hold signal0 here, so the groups start at signal1.
            number = g + 1;
        }
        for (int m = 0; m < s->groupSizes[g]; ++m) {
            const SessionInputNode* conductor =
                inputById(s, sessionBoxIdOfPoint(s, s->groupMembers[g][m]));
            if (conductor == nullptr) continue;
            if (writeRaphaelPolyLines(s, conductor, f, number, S, span, centre) != 0) return -1;
        }
    }

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    sessionBoundingBox(s, 1, &xMin, &xMax, &yMin, &yMax);
    double X1, X2, Y1, Y2;
    if (planes) {
        // A thick stack reaches 10*S to each side: S=5 and centre=2 give X from -48 to 52.
        // Otherwise the margin is the geometric mean of width and height, so a width of 16 and a
        // yMax of 4 give 8.
        const double l = S > span ? 10 * S : std::sqrt((xMax - xMin) * yMax);
        X1 = S > span ? centre - l : xMin - l + centre;
        X2 = S > span ? centre + l : xMax + l + centre;
        double top = 0;
        if (s->substrate.present) {
            // Takes off the slab's own height, so that its upper face lies exactly at the
            // substrate thickness.
            writeGroundBox(f, X1, X2, s->substrate.thickness - 1.5);
            top = s->substrate.thickness;
        }
        if (s->topPlane.present) {
            double H = s->topPlane.zTop;
            if (s->backPlane.present && s->substrate.present) H -= s->backPlane.thickness;
            writeGroundBox(f, X1, X2, H);
            top = H + 1.5;
        }
        if (s->backPlane.present && !s->substrate.present) {
            writeGroundBox(f, X1, X2, s->backPlane.thickness - 1.5);
            top = s->backPlane.thickness;
        }
        Y1 = -l / 8;
        Y2 = l + top;
    } else if (S > span) {
        const double l = 10 * S;
        X1 = centre - 1.25 * l;
        X2 = centre + 1.25 * l;
        Y1 = yMin - l;
        Y2 = yMax + l;
    } else {
        const double l = std::sqrt((xMax - xMin) * (yMax - yMin));
        X1 = xMin - l + centre;
        X2 = xMax + l + centre;
        Y1 = yMin - l;
        Y2 = yMax + l;
    }

    std::fprintf(f, "\nWINDOW X1=%.8g; Y1=%.8g; X2=%.8g; Y2=%.8g; DIEL=1.0;\n", X1, Y1, X2, Y2);
    std::fprintf(
        f, "OPTIONS UNIT=%.8g; SET_GRID=%d; FAC_REGRID=%.8g; REGRID_TOL=%.8g; MAX_REGRID=%d;\n",
        s->unit, s->raphaelInitGrid, s->raphaelRegridRatio, s->raphaelIterChgTol,
        s->raphaelMaxRegrid);
    std::fprintf(f, "CAPACITANCE");
    const int partial = s->loopMode ? 0 : 1;
    // Partial mode lists signal0 as well, loop mode starts at signal1. Two groups over planes
    // without a return give K=3 in loop mode (signal1, signal2) and K=4 in partial mode (signal0,
    // signal1, signal2).
    const int K = s->groupCount + partial + (planes && !hasReturn ? 1 : 0);
    for (int j = 1; j < K; ++j) std::fprintf(f, " signal%d;", partial ? j - 1 : j);
    std::fprintf(f, "\n\n");
    return std::ferror(f) ? -1 : 0;
}

// Writes n copies of the input into "<base>_all.rlgrp", runs KEBO once on them, and turns its list
// of values into a Raphael-style table at "<base>.rlgrp.out". `failure` is for the program's own
// failure; a file that cannot be opened gives -1 with no text.
int runKeboSolver(const char* executable, const char* baseName, int n, std::string* failure) {
    const std::string base(baseName);
    const std::string all = base + "_all";
    {
        File in = openFile(base + ".rlgrp", "r");
        File out = openFile(all + ".rlgrp", "w");
        if (!in || !out) return -1;
        char line[1024];
        for (int k = 1; k <= n; ++k) {
            std::rewind(in.get());
            while (std::fgets(line, sizeof line, in.get()) != nullptr) {
                std::string text(line);
                // Each copy asks for potentials where the original asks for the capacitance table.
                if (text.find("CAPACITANCE") != std::string::npos) text = "   POTENTIAL\n";
                const size_t signal = text.find("signal");
                int number = 0;
                // In copy k the digit after "volt=" becomes 1 for signal k and 0 for the other
                // positive numbers: for k=2, signal2's "volt=0.0" turns into "volt=1.0". The
                // reference keeps its 0 volts.
                if (signal != std::string::npos &&
                    std::sscanf(text.c_str() + signal + 6, "%d", &number) == 1 && number > 0) {
                    const size_t volt = text.find("volt=");
                    if (volt != std::string::npos && volt + 5 < text.size())
                        text[volt + 5] = number == k ? '1' : '0';
                }
                const size_t ground = text.find("signal0");
                // KEBO's input names the reference "return". "signal10" is not touched, as it does
                // not contain "signal0".
                if (ground != std::string::npos) text.replace(ground, 7, "return");
                std::fputs(text.c_str(), out.get());
            }
        }
        // The flush brings late write errors to light before the run, and the end of this block
        // closes both files before KEBO opens the input.
        if (std::fflush(out.get()) != 0 || std::ferror(out.get())) return -1;
    }

    // A table left by an earlier run must not pass for this run's.
    std::remove((all + ".rlgrp.out").c_str());
    ChildProgram program;
    // KEBO gets the base name without its extension; its table is looked for at that name plus
    // ".rlgrp.out".
    program.argv = {executable, "-file", all};
    program.quiet = true;
    program.libraryPath = ORLA_KEBO_LIBRARY_PATH;
    const int status = runChildProgram(program, failure);

    std::remove((all + ".raw").c_str());
    if (!keepTemporaryFiles()) std::remove((all + ".rlgrp").c_str());
    if (status != 0) {
        std::remove((all + ".rlgrp.out").c_str());
        return -1;
    }

    std::vector<double> values;
    // A count of -1 is read as an empty table. The header written below then names no signal, and
    // readRaphaelOutput rejects it.
    const bool read = readKeboTable(all + ".rlgrp.out", std::max(n, 0), &values);
    if (!keepTemporaryFiles()) std::remove((all + ".rlgrp.out").c_str());
    if (!read) return -1;

    File out = openFile(base + ".rlgrp.out", "w");
    if (!out) return -1;
    FILE* f = out.get();
    std::fprintf(f, "Synthesized KEBO results in F/um:\nkebo=%s\n\n", executable);
    // The reader searches for this title, skips one line and takes the next as the header, so the
    // blank line must stay.
    std::fprintf(f, "*** CAPACITANCE [Farad / (1e-06*m)]\n\n");
    std::fprintf(f, "              ");
    for (int c = 0; c < n; ++c) std::fprintf(f, "%12s%d  ", "signal", c + 1);
    std::fprintf(f, "\n");
    // Row r holds the values of copy r+1, the one that excites signal r+1. Five decimals in
    // exponent form leave six significant digits.
    for (int r = 0; r < n; ++r) {
        std::fprintf(f, "%12s%d  ", "signal", r + 1);
        for (int c = 0; c < n; ++c)
            std::fprintf(f, "%+12.5le    ", values[static_cast<size_t>(r) * n + c]);
        std::fprintf(f, "\n");
    }
    return std::ferror(f) ? -1 : 0;
}

int readRaphaelOutput(orlaSession* s, const char* baseName) {
    File in = openFile(std::string(baseName) + ".rlgrp.out", "r");
    if (!in) {
        sessionMessage(s, -1, "Can not open Raphael Output");
        return -1;
    }
    FILE* f = in.get();
    char line[1024];
    bool found = false;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strstr(line, "*** CAPACITANCE ") != nullptr) {
            found = true;
            break;
        }
    if (!found || std::fgets(line, sizeof line, f) == nullptr ||
        std::fgets(line, sizeof line, f) == nullptr) {
        sessionMessage(s, -1, "Bad Raphael Output");
        return -1;
    }
    std::vector<int> ids;
    // strtok takes the second argument as a set of single characters, not as a word. "signal1
    // signal12 return" splits into "1", "12" and "retur", hence the test for "ret"; "signal0"
    // leaves "0", which is also the return.
    for (char* piece = std::strtok(line, "signal \n"); piece != nullptr;
         piece = std::strtok(nullptr, "signal \n"))
        ids.push_back(std::strstr(piece, "ret") != nullptr ||
                              std::strstr(piece, "signal0") != nullptr
                          ? 0
                          : std::atoi(piece));
    if (ids.empty()) {
        sessionMessage(s, -1, "Bad Raphael output");
        return -1;
    }
    const int columns = static_cast<int>(ids.size());
    std::vector<double> table(static_cast<size_t>(columns) * columns);
    for (int r = 0; r < columns; ++r) {
        char label[1024];
        // The row label is read just to step past it; rows are taken to come in the order of the
        // header's columns.
        if (std::fscanf(f, "%1023s", label) != 1) {
            sessionMessage(s, -1, "Bad Raphael Output");
            return -1;
        }
        for (int c = 0; c < columns; ++c)
            if (std::fscanf(f, "%lf", &table[static_cast<size_t>(r) * columns + c]) != 1) {
                sessionMessage(s, -1, "Bad Raphael Output");
                return -1;
            }
    }

    // The old result is let go only once the whole new table has been read, so a bad file leaves
    // it in place.
    if (s->result != nullptr) sessionFreeResult(s);
    const bool hasReturn = std::find(ids.begin(), ids.end(), 0) != ids.end();
    // Partial mode needs a place for the return even if the table has none: columns 1 and 2 give
    // size 3, with the last row and column left at zero. Columns 0, 1 and 2 give 3 in partial mode
    // and 2 in loop mode.
    const int size =
        s->loopMode ? (hasReturn ? columns - 1 : columns) : (hasReturn ? columns : columns + 1);
    s->resultType = 1;
    s->resultSize = size;
    // Two doubles per cell; the loop below sets the first, and the second keeps calloc's zero.
    s->result =
        static_cast<double*>(checkedCalloc(static_cast<size_t>(size) * size * 2, sizeof(double)));
    // Signals go to id-1 and the return goes last: with ids 0, 1, 2 in partial mode they land at
    // 2, 0, 1.
    const auto index = [&](int id) { return id > 0 ? id - 1 : (s->loopMode ? -1 : columns - 1); };
    for (int r = 0; r < columns; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = index(ids[r]), b = index(ids[c]);
            // The return's row and column are dropped in loop mode; ids beyond the size are not
            // ours.
            if (a < 0 || b < 0 || a >= size || b >= size) continue;
            s->result[2 * (static_cast<size_t>(a) * size + b)] =
                table[static_cast<size_t>(r) * columns + c] * s->scale;
        }
    return 0;
}

// Without settings the solver name counts as empty, which selects Raphael.
int runExternalSolver(orlaSession* s) {
    const ModelSettings* settings = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    const OutsideProgram which = outsideProgramFor(settings != nullptr ? settings->solver : "");
    const std::string executable = outsideProgramPath(which);
    // The work files of a bare session name live in the run's temporary folder, where the
    // stack flow writes its geometry: two runs in one folder never meet, and the user's own
    // files stay untouched. A session named by a path keeps that place.
    std::string name(s->name);
    if (settings != nullptr && settings->APPLYDLC) name += "_dlc";
    const std::string base =
        name.find('/') == std::string::npos ? runTemporaryPath(name.c_str()) : name;
    if (base.empty()) {
        sessionMessage(s, -1, "Can not create Raphael input file");
        return -1;
    }

    // A session that already has its geometry as a .rlgrp file skips the writing, so that file
    // must stand under this same base name.
    if (!s->rlgrpGeometry && writeRaphaelInput(s, base.c_str()) != 0) return -1;
    const std::string output = base + ".rlgrp.out";
    // A table left by an earlier run must not pass for this run's.
    std::remove(output.c_str());
    // A program that fails is named with how it failed: its table is not there to say so.
    std::string failure;
    // Captures by reference, so it reports the text that `failure` holds when it is called, after
    // the run.
    auto programFailed = [&]() {
        const char* variable = which == OutsideProgram::Kebo      ? "PATH_TO_KEBO_EXE"
                               : which == OutsideProgram::Dranvex ? "PATH_TO_DRANVEX_EXE"
                                                                  : "PATH_TO_RAPHAEL_EXE";
        const std::string text = std::string("The outside program of ") +
                                 (settings != nullptr ? settings->solver : "the solver") + ", " +
                                 executable + " (" + variable + "), " + failure +
                                 " and wrote no result";
        sessionMessage(s, -1, text.c_str());
        return -1;
    };
    if (which == OutsideProgram::Kebo) {
        // An empty `failure` means the trouble lay in the work files and not in the program, so
        // the message blaming the program is left out.
        if (runKeboSolver(executable.c_str(), base.c_str(), largestConductorGroup(), &failure) !=
            0)
            return failure.empty() ? -1 : programFailed();
    } else {
        ChildProgram program;
        // Raphael and Dranvex read the same input file and differ in their arguments; both must
        // leave their table at `output`.
        program.argv =
            which == OutsideProgram::Raphael
                ? std::vector<std::string>{executable, "rc2", "-d", "-z", base + ".rlgrp"}
                : std::vector<std::string>{executable, "-q", base + ".rlgrp"};
        program.quiet = which == OutsideProgram::Raphael;
        if (runChildProgram(program, &failure) != 0) {
            // A failed run may leave part of a table behind.
            std::remove(output.c_str());
            return programFailed();
        }
    }
    return readRaphaelOutput(s, base.c_str());
}
