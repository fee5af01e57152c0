// Mesh input from the geometry lists, the size test, the mesh-library calls and the ".poly" dump.
#include "MemoryBudget.h"
#include "Mesher.h"
#include "RunRecords.h"
#include "SfemMesh.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace {

const char* const kFirstMeshSwitches = "-pqjLuenzA";
constexpr double kMaxScaledCoordinate = 1e9;
const char* const kRemeshSwitches = "-qjLzuenAr";
// The default mesh: six-node elements, the distance test at twice the edge length of factor 1
// and the corner grading at 1.26 times (a factor of 2), whose capacitance lies closer to the
// converged one than three-node elements at a factor of 1/64 (boxes and polygons alike).
constexpr double kDefaultSecondOrderFactor = 8.0;
constexpr double kDefaultCornerFactor = 2.0;
// Corner grading: admissible edge over the (graded) distance to a singular corner.
constexpr double kCornerGradeRatio = 0.3;
constexpr double kCornerGradeExponent = 0.8;

const char* mtriFatalText(int code) {
    switch (code) {
        case 1:
            return "Switches %s must be included.\n";
        case 2:
            return "Cannot open file %s.\n";
        case 3:
            return "Mesh density must be larger than 0.\n";
        case 4:
            return "Bad input geometry.\n";
        default:
            return "Unknown error.\n";
    }
}

// Prints the mesh library's message of a code; the caller returns the failure.
int mtriFatal(int code, const char* text) {
    std::fputs("Error: [mtriMeshLib] ", stderr);
    std::fprintf(stderr, mtriFatalText(code), text != nullptr ? text : "");
    return kMeshFailure;
}

std::string replaceExtension(const std::string& name, const char* extension) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

struct SizeTestData {
    const TriangleIo* input;
    double meshFact;
    double gradeFact;
};

bool sizeTestThunk(const void* data, const std::vector<MeshCorner>& corners, const double p1[2],
                   const double p2[2], const double p3[2]) {
    const SizeTestData* d = static_cast<const SizeTestData*>(data);
    return sfemTriangleTest(*d->input, d->meshFact, p1, p2, p3) ||
           sfemCornerTest(corners, d->gradeFact, p1, p2, p3);
}

double sq(double v) {
    return v * v;
}

double longestEdge(const double p1[2], const double p2[2], const double p3[2]) {
    return std::sqrt(
        std::max({sq(p1[0] - p2[0]) + sq(p1[1] - p2[1]), sq(p2[0] - p3[0]) + sq(p2[1] - p3[1]),
                  sq(p3[0] - p1[0]) + sq(p3[1] - p1[1])}));
}

}  // namespace

void mtriInit(TriangleIo& record) {
    record = TriangleIo{};
}

void mtriFree(TriangleIo& record, bool withHolesAndRegions) {
    TriangleIo cleared;
    if (!withHolesAndRegions) {
        cleared.holeList = std::move(record.holeList);
        cleared.numberOfHoles = record.numberOfHoles;
        cleared.regionList = std::move(record.regionList);
        cleared.numberOfRegions = record.numberOfRegions;
    }
    record = std::move(cleared);
}

bool sfemTriangleTest(const TriangleIo& input, double meshFact, const double p1[2],
                      const double p2[2], const double p3[2]) {
    double a = meshFact > 0.0 ? meshFact : 1.0;
    double b = 1e30;
    for (int h = 0; h < input.numberOfHoles; ++h)
        b = std::min(b, sq(p1[0] - input.holeList[2 * h]) + sq(p1[1] - input.holeList[2 * h + 1]));
    double c = 1.0;
    if (input.outlineFlag != 0 && input.outlineCount > 0) {
        double e = 1e30, f = 1e30;
        for (int k = 0; k < input.outlineCount; ++k) {
            const double* o = &input.outlines[8 * k];
            // Holes that do not reach the mesher, and conductors with one hole per layer
            // part, would shift a pairing by index onto another conductor's hole.
            const bool own =
                input.outlineHoles.size() == 2 * static_cast<size_t>(input.outlineCount);
            const double* hole = own ? &input.outlineHoles[2 * k]
                                     : (k < input.numberOfHoles ? &input.holeList[2 * k] : nullptr);
            for (int i = 0; i < 4; ++i) {
                double x = o[2 * i], y = o[2 * i + 1];
                if (hole != nullptr) {
                    e = std::min(e, std::fabs(x - hole[0]));
                    f = std::min(f, std::fabs(y - hole[1]));
                }
                b = std::min(b, sq(p1[0] - x) + sq(p1[1] - y));
            }
        }
        double dmin = std::min(e, f);
        c = std::pow(dmin / 4.0, 3);
    }
    const double longest = longestEdge(p1, p2, p3);
    double t = std::sqrt(b);
    return std::pow(longest, 3) > (std::pow(t, 3) / 20.0 + 0.1 * c) * a;
}

bool sfemCornerTest(const std::vector<MeshCorner>& corners, double meshFact, const double p1[2],
                    const double p2[2], const double p3[2]) {
    if (corners.empty()) return false;
    // Edges scale with the cube root of the factor, as in the distance test.
    const double scale = std::cbrt(meshFact > 0.0 ? meshFact : 1.0);
    const double longest = longestEdge(p1, p2, p3);
    const double cx = (p1[0] + p2[0] + p3[0]) / 3.0, cy = (p1[1] + p2[1] + p3[1]) / 3.0;
    for (const MeshCorner& k : corners) {
        // Within the reach of the corner the edge grows like r^0.8, between the r^(1 - lambda/2)
        // that spreads the error of three-node elements evenly at a right-angle corner (lambda
        // = 2/3) and at a knife edge (1/2); beyond it, in proportion to r.
        // The graded distance is never below r: most triangles pass without the power.
        const double r = std::hypot(cx - k.x, cy - k.y);
        if (longest <= scale * (kCornerGradeRatio * r + 0.1 * k.edge)) continue;
        const double reach = std::isfinite(k.reach) && k.reach > 0.0 ? k.reach : 1.0;
        const double grown = r < reach ? reach * std::pow(r / reach, kCornerGradeExponent) : r;
        if (longest > scale * (kCornerGradeRatio * grown + 0.1 * k.edge)) return true;
    }
    return false;
}

std::string mtriBuildSwitches(double density, int* status) {
    *status = 0;
    if (density == 0.0) {
        *status = mtriFatal(3, nullptr);
        return std::string();
    }
    double area = std::sqrt(3.0) * density * density / 4.0;
    char text[96];
    std::snprintf(text, sizeof text, "-pqLnez -a%-8.4f", area);
    std::string switches(text);
    for (char needed : std::string("pnez"))
        if (switches.find(needed) == std::string::npos) {
            *status = mtriFatal(1, "pnez");
            return std::string();
        }
    return switches;
}

int mtriTriangulate(TriangleIo& input, TriangleIo& output, double density, const std::string& name,
                    const std::string& switches, double meshFact, double gradeFact,
                    double pointIdentity) {
    if (input.numberOfPoints < 3) return mtriFatal(4, nullptr);
    // Coordinates are scaled to the cross-section (about 1); a point a billion times beyond
    // it (a conductor far above a stack of almost no height) leaves the triangulation's
    // arithmetic.
    for (double v : input.pointList)
        if (!(std::fabs(v) <= kMaxScaledCoordinate)) return mtriFatal(4, nullptr);
    std::string used = switches;
    if (used.empty()) {
        int status = 0;
        used = mtriBuildSwitches(density, &status);
        if (status != 0) return status;
    }
    mtriInit(output);
    SizeTestData data{&input, meshFact, gradeFact};
    MesherOptions options;
    options.sizeTest = sizeTestThunk;
    options.sizeData = &data;
    options.gradeCorners = gradeFact > 0.0;
    options.pointIdentity = pointIdentity;
    bool meshed = false;
    try {
        meshed = cgalTriangulate(input, output, parseSwitches(used), options);
    } catch (const std::bad_alloc&) {
        // Out of memory is no fault of the geometry: say so, with what the run could take.
        mtriFree(output, true);
        std::fprintf(stderr,
                     "SFEM mesh too large for memory: this run can take only %s more; coarsen "
                     "the mesh (a larger SFEMGLMESHFACT) or give the run more memory\n",
                     orlaBytesText(orlaAvailableBytes()).c_str());
        return kMeshFailure;
    } catch (const std::exception&) {
        meshed = false;  // a geometry the triangulation refuses (degenerate or crossing input)
    }
    if (!meshed) return mtriFatal(4, nullptr);
    if (!name.empty()) {
        std::string log = replaceExtension(name, ".mlog");
        // Only as a file of its own: never through a link into another file.
        std::string refused;
        if (std::FILE* f = outputs::OpenFileInPlace(log, &refused)) {
            std::fprintf(f, "Switches: %s\nInput: %d points, %d segments, %d holes, %d regions\n",
                         used.c_str(), input.numberOfPoints, input.numberOfSegments,
                         input.numberOfHoles, input.numberOfRegions);
            std::fprintf(f, "Mesh: %d points, %d triangles, %d segments\n", output.numberOfPoints,
                         output.numberOfTriangles, output.numberOfSegments);
            std::fclose(f);
        } else {
            std::fprintf(stderr, "ORLA warning: the mesh log %s is not written: %s\n", log.c_str(),
                         refused.c_str());
        }
    }
    return 0;
}

int sfemTriangleInput(SfemMeshContext& ctx, TriangleIo& input) {
    GeometryLists& lists = ctx.lists;
    for (const GeomPoint& p : lists.points) {
        input.pointList.push_back(p.x);
        input.pointList.push_back(p.y);
        input.pointMarkerList.push_back(p.marker);
    }
    input.numberOfPoints = static_cast<int>(lists.points.size());
    for (const GeomSegment& s : lists.segments) {
        input.segmentList.push_back(s.a);
        input.segmentList.push_back(s.b);
        input.segmentMarkerList.push_back(s.marker);
    }
    input.numberOfSegments = static_cast<int>(lists.segments.size());
    for (const GeomHole& h : lists.holes) {
        if (h.holeKind == -1) continue;
        input.holeList.push_back(h.x);
        input.holeList.push_back(h.y);
        ++input.numberOfHoles;
    }
    for (const RegionSeed& r : lists.seeds) {
        input.regionList.insert(input.regionList.end(),
                                {r.x, r.y, static_cast<double>(r.region), 0.001});
        ++input.numberOfRegions;
    }
    input.outlineCount = static_cast<int>(lists.outlines.size());
    input.outlineFlag = input.outlineCount > 0 ? 1 : 0;
    for (const ConductorOutline& o : lists.outlines) {
        for (int i = 0; i < 4; ++i) {
            input.outlines.push_back(o.x[i]);
            input.outlines.push_back(o.y[i]);
        }
        input.outlineHoles.push_back(o.holeX);
        input.outlineHoles.push_back(o.holeY);
    }
    lists.outlines.clear();
    if (std::getenv("FEM_MESH_DATA") != nullptr)
        return writeTrianglePoly(sfemMeshName(ctx), &input, nullptr);
    return 0;
}

int sfemMeshDomain(SfemMeshContext& ctx, const std::string& switches) {
    std::string name = sfemMeshName(ctx);
    double density = ctx.link.maxArea;
    TriangleIo& input = ctx.meshInput;
    TriangleIo& last = ctx.state.topology.triangulation;
    mtriInit(input);
    std::string used = switches;
    if (last.numberOfPoints < 2) {
        int status = sfemTriangleInput(ctx, input);
        if (status != 0) return status;
        if (used.empty()) used = kFirstMeshSwitches;
    } else {
        input = std::move(last);
        input.pointAttributeList.clear();
        input.numberOfPointAttributes = 0;
        input.regionList.clear();
        input.numberOfRegions = 0;
        input.normList.clear();
        ctx.state.topology.mesh.nodes.clear();
        ctx.state.topology.mesh.elements.clear();
        ctx.state.topology.mesh.boundaryNodes.clear();
        if (used.empty()) used = kRemeshSwitches;
    }
    // On the stack road a given factor scales the default mesh, which is factor 1: its six-node
    // elements, its distance test and its corner grading, so a smaller factor refines what the
    // default draws (three-node elements at 1/16 without the grading came out further from the
    // closed forms than the default on eight of the ten benchmark lines). A geometry file's
    // factor keeps the mesh it always gave (three-node elements unless the file asks for six,
    // no grading); without one the file takes the default mesh.
    double meshFact = ctx.settings != nullptr ? ctx.settings->SFEMGLMESHFACT : 1.0;
    double gradeFact = 0.0;
    if (!ctx.state.hasGeometry || !(meshFact > 0.0)) {
        const double scale = meshFact > 0.0 ? meshFact : 1.0;
        gradeFact = kDefaultCornerFactor * scale;
        meshFact = kDefaultSecondOrderFactor * scale;
        ctx.state.elementNodes = 6;
    }
    if (ctx.state.elementNodes == 6) used += "o2";
    TriangleIo output;
    // The geometry lists' coordinates are scaled, their points one within kPointIdentity.
    int status =
        mtriTriangulate(input, output, density, name, used, meshFact, gradeFact, kPointIdentity);
    if (status != 0) return status;
    last = std::move(output);
    mtriFree(input, true);
    ctx.lists.points.clear();
    ctx.lists.segments.clear();
    ctx.lists.holes.clear();
    return 0;
}

int writeTrianglePoly(const std::string& name, const TriangleIo* input,
                      const GeometryLists* lists) {
    if (name.empty() || name.find('.', 1) == std::string::npos) {
        std::fputs("File name is in error \n", stderr);
        return kMeshFailure;
    }
    std::string path = replaceExtension(name, ".poly");
    std::string temporary = path + ".part~";
    std::FILE* f = outputs::OpenFileInPlace(temporary);
    if (f == nullptr) {
        std::fputs("Cannot write geometry file.", stderr);
        return kMeshFailure;
    }
    std::fprintf(f, "# ==== %s \n", path.c_str());
    if (input != nullptr) {
        std::fprintf(f, "%d 2 0 1\n", input->numberOfPoints);
        for (int i = 0; i < input->numberOfPoints; ++i)
            std::fprintf(f, "%d  %lf  %lf  %d\n", i, input->pointList[2 * i],
                         input->pointList[2 * i + 1],
                         input->pointMarkerList.empty() ? 0 : input->pointMarkerList[i]);
        std::fprintf(f, "%d  1 \n", input->numberOfSegments);
        for (int i = 0; i < input->numberOfSegments; ++i)
            std::fprintf(f, "%d  %d  %d  %d\n", i, input->segmentList[2 * i],
                         input->segmentList[2 * i + 1],
                         input->segmentMarkerList.empty() ? 0 : input->segmentMarkerList[i]);
        std::fprintf(f, "%d \n", input->numberOfHoles);
        for (int i = 0; i < input->numberOfHoles; ++i)
            std::fprintf(f, "%d  %lf  %lf\n", i, input->holeList[2 * i],
                         input->holeList[2 * i + 1]);
        if (input->numberOfRegions > 0) {
            std::fprintf(f, "%d\n", input->numberOfRegions);
            for (int i = 0; i < input->numberOfRegions; ++i) {
                const double* r = &input->regionList[4 * i];
                std::fprintf(f, "%d  %lf  %lf %lf  %lf\n", i, r[0], r[1], r[2], r[3]);
            }
        }
    } else if (lists != nullptr) {
        std::fprintf(f, "%d 2 0 1\n", static_cast<int>(lists->points.size()));
        for (size_t i = 0; i < lists->points.size(); ++i)
            std::fprintf(f, "%d  %lf  %lf  %d\n", static_cast<int>(i), lists->points[i].x,
                         lists->points[i].y, lists->points[i].marker);
        std::fprintf(f, "%d  1 \n", static_cast<int>(lists->segments.size()));
        for (size_t i = 0; i < lists->segments.size(); ++i)
            std::fprintf(f, "%d  %d  %d  %d\n", static_cast<int>(i), lists->segments[i].a,
                         lists->segments[i].b, lists->segments[i].marker);
        std::fprintf(f, "%d \n", static_cast<int>(lists->holes.size()));
        for (size_t i = 0; i < lists->holes.size(); ++i)
            std::fprintf(f, "%d  %lf  %lf\n", static_cast<int>(i), lists->holes[i].x,
                         lists->holes[i].y);
        if (!lists->seeds.empty()) {
            std::fprintf(f, "%d\n", static_cast<int>(lists->seeds.size()));
            for (size_t i = 0; i < lists->seeds.size(); ++i)
                std::fprintf(f, "%d  %lf  %lf %d  %lf\n", static_cast<int>(i), lists->seeds[i].x,
                             lists->seeds[i].y, static_cast<int>(i) + 1, -101.0);
        }
    }
    std::fputs("\n", f);
    bool ok = std::fclose(f) == 0;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fputs("Cannot write geometry file.", stderr);
        return kMeshFailure;
    }
    return 0;
}
