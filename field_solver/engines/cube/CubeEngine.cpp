#include "CubeEngine.h"

#include "BoxListSession.h"
#include "CubeGrid.h"
#include "CubeLinearSolvers.h"
#include "CubeSolver.h"
#include "OrlaHelpers.h"
#include "ProcessTables.h"
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

void fail(orlaSession* s, const char* text) {
    s->lastCode = -1;
    sessionMessage(s, -1, text);
}

const SessionBox& boxOf(const SessionInputNode* node) {
    return *static_cast<const SessionBox*>(node->data);
}

bool anyPlane(const orlaSession* s) {
    return s->backPlane.present || s->substrate.present || s->topPlane.present;
}

// Conductor extent and stack height of the boxes placed from the session.
struct Extent {
    double d = HUGE_VAL, c = -HUGE_VAL, a = HUGE_VAL, b = -HUGE_VAL;  // x min, x max, y min, y max
    double stack = 0.0;  // S: summed dielectric heights
    double solidTop = 0.0;  // top of the highest dielectric that is not plain air
    double width() const { return c - d; }
    double centre() const { return 0.5 * (c + d); }
    bool thin() const { return stack <= width(); }
};

// Margin around a thin stack: the root of the conductor extent's area, but never less than a
// thick stack's 10 S nor than the conductors' width. A single thin strip would otherwise get a
// margin of a fraction of a micrometre, at S = t a window narrower than the strip itself, and
// a wide strip a window whose closed top (zero flux) sits in its fringe field.
double thinMargin(const Extent& ex) {
    return std::max({std::sqrt(ex.width() * (ex.b - ex.a)), 10.0 * ex.stack, ex.width()});
}

// Window, plane boxes and dielectric widening for a session drawn from its own boxes.
int placeAround(orlaSession* s, CubePlacement& pl, const std::vector<bool>& dielectric,
                const Extent& ex) {
    const bool loop = s->loopMode != 0;
    // Over an open top the window's walls (zero flux) at 10 S pinch the fringe field into the
    // dielectric: G / C 1 % high on a low-permittivity microstrip. The air then reaches as far
    // up as SFEM's, and as far to the sides, with the layers and planes under it.
    // The open air's reach follows the conductors' height where they stand above the stack.
    const double open = anyPlane(s) && !s->topPlane.present
                            ? kSfemOpenTopHeights * openDomainHeight(ex.solidTop, ex.b)
                            : 0;
    // A. Partial mode keeps the dielectrics as given but still needs room around the
    // conductors: a window of their own height holds no field.
    const double margin = std::max(open, ex.thin() ? thinMargin(ex) : 10.0 * ex.stack);
    if (loop) {
        for (size_t k = 0; k < pl.boxes.size(); ++k) {
            if (!dielectric[k]) continue;
            pl.boxes[k].x1 = ex.thin() ? ex.d - margin : ex.centre() - margin;
            pl.boxes[k].x2 = ex.thin() ? ex.c + margin : ex.centre() + margin;
        }
    }
    if (!anyPlane(s)) {
        if (!ex.thin()) {
            pl.window.x1 = ex.centre() - 1.25 * margin;
            pl.window.x2 = ex.centre() + 1.25 * margin;
        } else if (loop) {
            pl.window.x1 = ex.d - margin;
            pl.window.x2 = ex.c + margin;
        } else {
            pl.window.x1 = pl.boxes.front().x1 - margin;
            pl.window.x2 = pl.boxes.front().x2 + margin;
        }
        pl.window.y1 = ex.a - margin;
        pl.window.y2 = ex.b + margin;
        return 0;
    }
    const double v = margin;
    if ((s->backPlane.present || s->substrate.present) && (ex.a < 0 || ex.b <= 0)) {
        fail(s, "Conductor below back plane or substrate level");
        return -1;
    }
    const double left = ex.thin() ? ex.d - v : ex.centre() - v;
    const double right = ex.thin() ? ex.c + v : ex.centre() + v;
    const double depth = ex.thin() ? -v / 8.0 : -0.125;
    if (s->substrate.present) pl.boxes.push_back({left, right, depth, 0.0, 0.0});
    if (s->topPlane.present) {
        double h = s->topPlane.zTop;
        if (s->backPlane.present) h -= s->backPlane.thickness;
        if (s->substrate.present) h -= s->substrate.thickness;
        pl.boxes.push_back({left, right, h, h + 0.5, 0.0});
    }
    if (s->backPlane.present && !s->substrate.present)
        pl.boxes.push_back({left, right, depth, 0.0, 0.0});
    double lowest = 1e7, highest = 0.0;
    for (const CubeBox& box : pl.boxes) {
        lowest = std::min(lowest, box.y1);
        highest = std::max(highest, box.y2);
    }
    // A tie S = t takes the wide window here, though margin and planes treat it as thin.
    if (ex.width() > ex.stack) {
        pl.window.x1 = pl.boxes.front().x1 - v;
        pl.window.x2 = pl.boxes.front().x2 + v;
    } else {
        pl.window.x1 = ex.centre() - 1.25 * v;
        pl.window.x2 = ex.centre() + 1.25 * v;
    }
    pl.window.y1 = lowest;
    pl.window.y2 = highest + v;
    return 0;
}

// Loss tangent of a dielectric from the session's loss value, 2 pi 1000 eps tan(delta).
double lossTangentOf(double epsilon, double loss) {
    return epsilon > 0 && loss > 0 ? loss / (2.0 * M_PI * 1000.0 * epsilon) : 0.0;
}

// The corners of a block that is an axis-parallel rectangle (a closing point that repeats the
// first is allowed; so is one of no width or height); false for any other outline.
bool blockRectangle(const DielectricBlock& block, double unit, CubeBox& box) {
    int n = block.pointCount;
    if (n == 5 && block.x[4] == block.x[0] && block.z[4] == block.z[0]) n = 4;
    if (n != 4) return false;
    box.x1 = box.y1 = HUGE_VAL;
    box.x2 = box.y2 = -HUGE_VAL;
    for (int k = 0; k < 4; ++k) {
        box.x1 = std::min(box.x1, block.x[k] / unit);
        box.x2 = std::max(box.x2, block.x[k] / unit);
        box.y1 = std::min(box.y1, block.z[k] / unit);
        box.y2 = std::max(box.y2, block.z[k] / unit);
    }
    for (int k = 0; k < 4; ++k) {
        const double x = block.x[k] / unit, y = block.z[k] / unit;
        if ((x != box.x1 && x != box.x2) || (y != box.y1 && y != box.y2)) return false;
        // Each side runs along one axis: the next corner shares x or y.
        const double nx = block.x[(k + 1) % 4] / unit, ny = block.z[(k + 1) % 4] / unit;
        if (nx != x && ny != y) return false;
    }
    return box.x1 <= box.x2 && box.y1 <= box.y2;
}

// The stack's dielectric blocks as boxes (session units, the conductors' frame), inserted
// before the first conductor so that a conductor inside a block stays a conductor while the
// block covers the layers. Their outlines are kept, not widened with the layers.
int placeBlocks(orlaSession* s, CubePlacement& pl, std::vector<bool>& dielectric) {
    const StackRecord* stack = gSessionRoot != nullptr ? gSessionRoot->stack : nullptr;
    if (stack == nullptr || stack->blocks == nullptr || stack->blockCount <= 0) return 0;
    size_t at = 0;
    while (at < pl.boxes.size() && dielectric[at]) ++at;
    for (int b = 0; b < stack->blockCount; ++b) {
        const DielectricBlock& block = stack->blocks[b];
        CubeBox box{};
        if (!blockRectangle(block, s->unit, box)) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "CUBE takes only axis-parallel rectangular dielectric blocks; block %d "
                          "is not one (INDUCT:SFEM takes any polygon)",
                          b + 1);
            fail(s, text);
            return -1;
        }
        // A flat block holds no dielectric, as on SFEM's mesh.
        if (!(box.x1 < box.x2 && box.y1 < box.y2)) continue;
        box.value = block.epsilon;
        box.lossTan =
            lossTangentOf(block.epsilon, block.lossTan * block.epsilon * 2.0 * M_PI * 1000.0);
        pl.boxes.insert(pl.boxes.begin() + static_cast<long>(at), box);
        dielectric.insert(dielectric.begin() + static_cast<long>(at), false);
        ++at;
    }
    return 0;
}

// Everything the solution depends on, as numbers: the placed boxes, the window, the grid and
// the solver settings.
std::vector<double> solutionKey(const CubePlacement& pl, const CubeSolverInput& in) {
    std::vector<double> key = {pl.resolution, in.gridStep,    in.regridThresh,
                               in.residError, in.regridFac,   static_cast<double>(in.maxRegrid),
                               pl.window.x1,  pl.window.x2,   pl.window.y1,
                               pl.window.y2,  pl.window.value};
    for (const CubeBox& b : pl.boxes)
        key.insert(key.end(), {b.x1, b.x2, b.y1, b.y2, b.value, b.lossTan});
    return key;
}

// The last solutions of the process. Capacitance and conductance do not depend on frequency,
// yet the sweep asks for both at every point: a placement equal to a kept one takes its result.
struct KeptSolution {
    std::vector<double> key;
    CubeResult result;
};
constexpr size_t kKeptSolutions = 4;
std::vector<KeptSolution>& keptSolutions() {
    static std::vector<KeptSolution> kept;
    return kept;
}

}  // namespace

void cubeForgetSolutions() {
    keptSolutions().clear();
}

std::string cubeBoxFileName(const char* sessionName, bool applyDlc) {
    std::string name = sessionName != nullptr ? sessionName : "";
    if (applyDlc) name += "_dlc";
    return name + ".rlgrp";
}

int cubeGroupOfConductor(orlaSession* s, int inputId) {
    int group = -1;
    for (int g = 0; g < s->groupCount && group < 0; ++g)
        for (int k = 0; k < s->groupSizes[g]; ++k)
            if (sessionBoxIdOfPoint(s, s->groupMembers[g][k]) == inputId) {
                group = g;
                break;
            }
    if (group < 0) return -1;
    for (const SessionInputNode* t = s->terminals; t != nullptr; t = t->next)
        if (t->value == 0) return group;
    return anyPlane(s) ? group + 1 : -1;
}

namespace {

// The root's slanted trapezoid whose box is session input `id`; none on a box-file road.
const ConductorRecord* slantedTrapezoidOfInput(int id) {
    if (gSessionRoot == nullptr || gSessionRoot->conductorInputIds == nullptr) return nullptr;
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next)
        if (n->conductor->index >= 0 && gSessionRoot->conductorInputIds[n->conductor->index] == id)
            return isSlantedTrapezoid(n->conductor) ? n->conductor : nullptr;
    return nullptr;
}

// On the box-file road the stack flow drew a conductor as the box over its bottom: the root's
// slanted trapezoid drawn there (the outline the file's box came from) and the box of its mean
// width, as the session holds a trapezoid on the road of records; false for any other box.
bool fileTrapezoid(const SessionBox& b, ConductorRecord* outline, SessionBox* mean) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return false;
    const double tolerance = 1e-6 * std::max(b.x1 - b.x0, b.z1 - b.z0);
    const auto near = [&](double metres, double file) {
        return std::fabs(metres * 1e6 - file) <= tolerance + 1e-9 * std::fabs(file);
    };
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next) {
        ConductorRecord c{};
        if (!isSlantedTrapezoid(n->conductor) || processCapacitanceOutline(*n->conductor, &c) != 0)
            continue;
        if (!near(c.originX, b.x0) || !near(c.originX + c.width, b.x1) || !near(c.originZ, b.z0) ||
            !near(c.originZ + c.height, b.z1))
            continue;
        *outline = c;
        *mean = b;
        mean->x0 = b.x0 + 0.5 * c.topOffset * 1e6;
        mean->x1 = mean->x0 + 0.5 * (c.width + c.topWidth) * 1e6;
        return true;
    }
    return false;
}

// The session holds a trapezoid as the box of its mean width; the grid takes its outline as
// `steps` boxes, each as wide as the outline at its mid-height (the area stays), no box lower
// than a grid unit. Metres to session units as the family placed the box.
std::vector<CubeBox> trapezoidSteps(const ConductorRecord& c, const SessionBox& b, double value,
                                    double resolution, int steps) {
    const double toSession = (b.x1 - b.x0) / (0.5 * (c.width + c.topWidth));
    const double x0 = b.x0 - 0.5 * c.topOffset * toSession;
    const double height = b.z1 - b.z0;
    steps = std::min(steps, static_cast<int>(std::floor(height * resolution + 1e-9)));
    if (steps < 2) return {{b.x0, b.x1, b.z0, b.z1, value}};
    std::vector<CubeBox> boxes;
    for (int k = 0; k < steps; ++k) {
        const double t = (k + 0.5) / steps;
        const double left = x0 + t * c.topOffset * toSession;
        const double right = x0 + ((1 - t) * c.width + t * (c.topOffset + c.topWidth)) * toSession;
        boxes.push_back({left, right, b.z0 + height * k / steps, b.z0 + height * (k + 1) / steps,
                         value});
    }
    return boxes;
}

}  // namespace

int cubePlaceConductors(orlaSession* s, CubePlacement& pl) {
    return cubePlaceConductors(s, pl, 0);
}

int cubePlaceConductors(orlaSession* s, CubePlacement& pl, int trapezoidStepCount) {
    if (!(s->cubeGridResol > 0)) {
        fail(s, "CUBEGRIDRESOL must be positive");
        return -1;
    }
    pl = CubePlacement{};
    pl.resolution = 1.0 / s->cubeGridResol;
    const bool fromFile = s->rlgrpGeometry != 0;
    const bool planes = anyPlane(s);
    int boxCount = 0;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->type == 0 && (n->value == 0 || n->value == 1)) ++boxCount;
    const int returnPlaneId = boxCount;  // the file's last box
    const SessionBox* returnPlane = nullptr;

    std::vector<bool> dielectric;
    Extent ex;
    double highestDielectric = -HUGE_VAL;
    double lowering = 0.0;
    if (!fromFile) {
        if (s->backPlane.present) lowering += s->backPlane.thickness;
        if (s->substrate.present) lowering += s->substrate.thickness;
    }
    int unassigned = 0;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next) {
        if (n->type != 0 || (n->value != 0 && n->value != 1)) {
            fail(s, "Input Data type not supported");
            return -1;
        }
        const SessionBox& b = boxOf(n);
        if (n->value == 1) {
            if (fromFile && n->id == 1) {
                pl.window = {b.x0, b.x1, b.z0, b.z1, 1.0};
                continue;
            }
            pl.boxes.push_back({b.x0, b.x1, b.z0 - lowering, b.z1 - lowering, b.epsilon,
                                lossTangentOf(b.epsilon, b.conductivity)});
            dielectric.push_back(true);
            ex.stack += b.z1 - b.z0;
            if (!plainAirLayer(b.epsilon, 0.0, b.conductivity))
                ex.solidTop = std::max(ex.solidTop, b.z1 - lowering);
            highestDielectric = std::max(highestDielectric, b.z1 - lowering);
            continue;
        }
        if (fromFile && n->id == returnPlaneId) returnPlane = &b;
        if (fromFile && planes && n->id == returnPlaneId) continue;
        double value = b.epsilon;
        if (!fromFile) {
            const int group = cubeGroupOfConductor(s, n->id);
            if (group < 0) ++unassigned;
            value = -group;
        }
        const ConductorRecord* trapezoid =
            !fromFile && trapezoidStepCount > 0 ? slantedTrapezoidOfInput(n->id) : nullptr;
        ConductorRecord drawn{};
        SessionBox mean = b;
        if (fromFile && trapezoidStepCount > 0 && fileTrapezoid(b, &drawn, &mean))
            trapezoid = &drawn;
        const std::vector<CubeBox> parts =
            trapezoid != nullptr
                ? trapezoidSteps(*trapezoid, mean, value, pl.resolution, trapezoidStepCount)
                : std::vector<CubeBox>{{b.x0, b.x1, b.z0, b.z1, value}};
        if (trapezoid != nullptr)
            ++(static_cast<int>(parts.size()) == trapezoidStepCount ? pl.steppedTrapezoids
                                                                     : pl.shortStaircases);
        for (const CubeBox& part : parts) {
            pl.boxes.push_back(part);
            dielectric.push_back(false);
            ex.d = std::min(ex.d, part.x1);
            ex.c = std::max(ex.c, part.x2);
            ex.a = std::min(ex.a, part.y1);
            ex.b = std::max(ex.b, part.y2);
        }
    }
    if (pl.boxes.empty() || ex.d > ex.c) {
        fail(s, "No conductor in the CUBE geometry");
        return -1;
    }
    if (!fromFile && anyPlane(s) && !s->topPlane.present) {
        // Over a plane, plain air written over the highest layer that is not is the open air
        // (whose reach the open top sets), the window's own material: it neither sizes the
        // stack nor is painted (as tall as written, it widened the margins and moved C 3e-4).
        ex.stack = 0;
        for (size_t k = pl.boxes.size(); k-- > 0;) {
            if (!dielectric[k]) continue;
            const CubeBox& b = pl.boxes[k];
            if (b.y1 >= ex.solidTop && plainAirLayer(b.value, b.lossTan, 0.0)) {
                pl.boxes.erase(pl.boxes.begin() + static_cast<long>(k));
                dielectric.erase(dielectric.begin() + static_cast<long>(k));
            } else {
                ex.stack += b.y2 - b.y1;
            }
        }
    }
    if (unassigned > 0) {
        // Such a conductor is placed as air; say so rather than lose it silently.
        char text[160];
        std::snprintf(text, sizeof text,
                      "%d conductor(s) belong to no terminal group and are treated as air",
                      unassigned);
        s->lastCode = -2;
        sessionMessage(s, -2, text);
    }
    if (!fromFile) {
        if (placeAround(s, pl, dielectric, ex) != 0) return -1;
        if (placeBlocks(s, pl, dielectric) != 0) return -1;
    } else if (planes && returnPlane != nullptr) {
        const SessionBox& r = *returnPlane;
        if (s->substrate.present) pl.boxes.push_back({r.x0, r.x1, r.z0, r.z1, 0.0});
        if (s->topPlane.present)
            pl.boxes.push_back({r.x0, r.x1, highestDielectric, highestDielectric + 0.5, 0.0});
        if (s->backPlane.present && !s->substrate.present)
            pl.boxes.push_back({r.x0, r.x1, r.z0, r.z1, 0.0});
    }
    pl.window.value = 1.0;
    // Partial mode without planes leaves no margin around a thick stack: the window collapses.
    const long left = static_cast<long>(std::floor(pl.window.x1 * pl.resolution + 0.5));
    const long right = static_cast<long>(std::floor(pl.window.x2 * pl.resolution + 0.5));
    const long bottom = static_cast<long>(std::floor(pl.window.y1 * pl.resolution + 0.5));
    const long top = static_cast<long>(std::floor(pl.window.y2 * pl.resolution + 0.5));
    if (left >= right || bottom >= top) {
        fail(s,
             "CUBE window has zero width or height (partial mode without planes needs a plane or a "
             "wider "
             "window)");
        return -1;
    }
    return 0;
}

namespace {

// Boxes up a slanted trapezoid's height: the staircase's C and G fall short of the outline's by
// a share proportional to the step (on sides leaning 55 degrees 3.1 % at 4 steps, 1.6 % at 8),
// so the solution takes 2 M(2N) - M(N) of the two staircases (there within 0.1 %).
constexpr int kTrapezoidSteps = 4;

// The solution of a placement, kept or solved; false with a session message.
bool solvePlacement(orlaSession* s, CubePlacement& placement, const CubeSolverInput& settings,
                    CubeResult* out) {
    CubeSolverInput input = settings;
    std::vector<KeptSolution>& kept = keptSolutions();
    std::vector<double> key = solutionKey(placement, input);
    auto found =
        std::find_if(kept.begin(), kept.end(), [&](const KeptSolution& k) { return k.key == key; });
    if (found != kept.end()) {
        *out = found->result;
        return true;
    }
    if (cubeBuildGrid(placement, input) != 0) {
        fail(s, cubeStatusText(kCubeNoConductor));
        return false;
    }
    // The solve sees the outlines about the window's middle: a line moved sideways by whole grid
    // units is the same line, and its panels keep their digits however far out it stands.
    const long middle = static_cast<long>(std::floor(
        0.5 * (placement.window.x1 + placement.window.x2) * placement.resolution + 0.5));
    for (CubeRegion& region : input.regions)
        for (CubeEdge& e : region.edges) {
            e.x1 -= middle;
            e.x2 -= middle;
        }
    CubeResult solved;
    const int status = cubeSolve(input, solved);
    if (status != kCubeOk) {
        fail(s, solved.message.empty() ? cubeStatusText(status) : solved.message.c_str());
        return false;
    }
    if (kept.size() == kKeptSolutions) kept.erase(kept.begin());
    kept.push_back({std::move(key), solved});
    *out = std::move(solved);
    return true;
}

void extrapolate(std::vector<double>& fine, const std::vector<double>& coarse) {
    for (size_t k = 0; k < fine.size() && k < coarse.size(); ++k)
        fine[k] = 2 * fine[k] - coarse[k];
}

// outline = box + w (outline - box).
void mix(std::vector<double>& outline, const std::vector<double>& box, double w) {
    for (size_t k = 0; k < outline.size() && k < box.size(); ++k)
        outline[k] = box[k] + w * (outline[k] - box[k]);
}

}  // namespace

int runCubeSolver(orlaSession* s) {
    if (s->rlgrpGeometry) {
        const bool applyDlc = gSessionRoot != nullptr && gSessionRoot->settings != nullptr &&
                              gSessionRoot->settings->APPLYDLC;
        if (readBoxFileGeometry(s, cubeBoxFileName(s->name, applyDlc), true) != 0) return -1;
    }
    CubePlacement placement;
    if (cubePlaceConductors(s, placement, 2 * kTrapezoidSteps) != 0) return -1;
    CubeSolverInput input;
    input.gridStep = s->cubeGridResol * s->unit;
    input.regridThresh = s->cubeRegridThresh;
    input.residError = s->cubeResidError;
    input.regridFac = s->cubeRegridFac;
    input.maxRegrid = s->cubeMaxRegrid;
    input.excited = -1;
    CubeResult result;
    if (!solvePlacement(s, placement, input, &result)) return -1;
    // A trapezoid too low for the steps keeps the staircase it got, unextrapolated.
    if (placement.steppedTrapezoids > 0 && placement.shortStaircases == 0) {
        CubePlacement coarse;
        if (cubePlaceConductors(s, coarse, kTrapezoidSteps) != 0) return -1;
        CubeResult half;
        if (!solvePlacement(s, coarse, input, &half)) return -1;
        if (half.conductorCount != result.conductorCount) return -1;
        extrapolate(result.charges, half.charges);
        extrapolate(result.loss, half.loss);
        // Short of the full slant the staircase's difference from the boxes of mean width comes
        // in with the lean (at a hair of lean the staircase alone lay 0.3 % above the box in C
        // and 0.5 % in G).
        const double w = gSessionRoot != nullptr ? slantWeight(gSessionRoot->conductors) : 1.0;
        if (w < 1) {
            CubePlacement boxes;
            if (cubePlaceConductors(s, boxes, 0) != 0) return -1;
            CubeResult box;
            if (!solvePlacement(s, boxes, input, &box)) return -1;
            if (box.conductorCount != result.conductorCount) return -1;
            mix(result.charges, box.charges, w);
            mix(result.loss, box.loss, w);
        }
    }
    std::free(s->result);
    s->result = nullptr;
    const int loop = s->loopMode != 0 ? 1 : 0;
    const int size = std::max(0, result.conductorCount - loop);
    // Result kind 1: each cell a pair, the value first. A conductance run takes the loss matrix
    // of the same solution: the field of the permittivities, each dielectric's share weighted
    // by its loss tangent.
    const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
    s->result = static_cast<double*>(xmalloc(cells * 2 * sizeof(double)));
    const double factor = s->scale * s->unit;
    const std::vector<double>& values = s->gMode ? result.loss : result.charges;
    const size_t n = static_cast<size_t>(result.conductorCount);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const size_t cell = static_cast<size_t>(i) * size + j;
            const size_t at = static_cast<size_t>(i + loop) * n + static_cast<size_t>(j + loop);
            s->result[2 * cell] = at < values.size() ? values[at] * factor : 0.0;
            s->result[2 * cell + 1] = 0.0;
        }
    s->resultType = 1;
    s->resultSize = size;
    return 0;
}
