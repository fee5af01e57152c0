#include "QstCapacitance.h"

#include "DenseMatrix.h"
#include "OrlaHelpers.h"
#include "QstTrace.h"
#include "RunRecords.h"
#include "SfemEngine.h"
#include "outputs/OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr double kMicron = 1e6;
constexpr double kLightSquared = 89875517873681760.0;  // (m/s)^2

struct RealFree {
    void operator()(RealMatrix* m) const { matFree(m); }
};
using RealPtr = std::unique_ptr<RealMatrix, RealFree>;

std::string format(const char* fmt, double a) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, a);
    return text;
}

// Points as "XN=..; YN=..; " with a line break after every even index but 0 and the last, so
// no line outgrows the reader's limit.
std::string pointList(const std::vector<double>& xs, const std::vector<double>& ys) {
    std::string text;
    char piece[96];
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(piece, sizeof piece, "XN=%.12g; YN=%.12g; ", xs[i], ys[i]);
        text += piece;
        if (i % 2 == 0 && i != 0 && i + 1 != n) text += "\n";
    }
    return text;
}

bool keepTemporaryFiles() {
    return std::getenv("ORLA_KEEP_TEMPORARY_FILES") != nullptr;
}

// The generated file lives in a folder of its own, so the files removed by name after the run
// can only be the ones the run made.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& parent) {
        std::string pattern = parent + "/ses_cap_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~PrivateFolder() {
        if (path_.empty() || keepTemporaryFiles()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The run's geometry file name, model file name and stack, restored on every way out.
class SettingsGuard {
public:
    explicit SettingsGuard(const std::string& fileName) {
        root_ = gSessionRoot;
        if (root_ == nullptr) return;
        stack_ = root_->stack;
        root_->stack = nullptr;
        if (ModelSettings* s = root_->settings) {
            std::memcpy(geomFile_, s->geomFile, sizeof geomFile_);
            std::memcpy(rlgcfile_, s->rlgcfile, sizeof rlgcfile_);
            std::snprintf(s->geomFile, sizeof s->geomFile, "%s", fileName.c_str());
            std::snprintf(s->rlgcfile, sizeof s->rlgcfile, "%s", fileName.c_str());
            // The matrices of this flow keep every group; the caller reduces the floats once.
            firstFloat_ = s->firstFloat;
            s->firstFloat = 0;
            // The geometry file's reader sets the mesh factor of the run to the file's.
            meshFactor_ = s->SFEMGLMESHFACT;
        }
    }
    ~SettingsGuard() {
        if (root_ == nullptr) return;
        root_->stack = stack_;
        if (ModelSettings* s = root_->settings) {
            std::memcpy(s->geomFile, geomFile_, sizeof geomFile_);
            std::memcpy(s->rlgcfile, rlgcfile_, sizeof rlgcfile_);
            s->firstFloat = firstFloat_;
            s->SFEMGLMESHFACT = meshFactor_;
        }
    }
    // The run's own mesh factor; 0 when it gives none.
    double runMeshFactor() const { return meshFactor_; }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    SessionRoot* root_ = nullptr;
    StackRecord* stack_ = nullptr;
    char geomFile_[kOrlaTextSize]{};
    char rlgcfile_[kOrlaTextSize]{};
    decltype(ModelSettings::firstFloat) firstFloat_ = 0;
    double meshFactor_ = 0;
};

void removeTemporaries(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    std::remove((stem + ".mlog").c_str());
    std::remove((stem + ".log").c_str());
    if (keepTemporaryFiles()) return;
    std::remove(fileName.c_str());
    std::remove((fileName + ".out").c_str());
}

// A fresh FEM state for a geometry file, keeping the run's settings and element-size limit.
SfemEngine* freshEngine() {
    if (sfemEngine() == nullptr && sfemEngineInit() != 0) return nullptr;
    SfemEngine* e = sfemEngine();
    if (e == nullptr) return nullptr;
    ModelSettings* settings = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    const double maxArea = e->mesh.link.maxArea;
    sfemReleaseMesh(*e);
    e->mesh = SfemMeshContext{};
    e->mesh.settings = settings;
    e->mesh.link.maxArea = maxArea;
    e->mesh.state.materials.entries.resize(1);
    e->solverChoice = 0;
    e->storageLimit = 1e9;
    e->freqIndex = 0;
    e->pass = 0;
    e->solution.clear();
    e->cachedCount = 0;
    return e;
}

// Loss tangent at a region seed (um): the layer holding it strictly (beyond a film's kept span,
// the layer it joins), then any block holding it.
double lossTangentAt(double x, double y, const QstInputs& in,
                     const std::vector<SfemFilmJoin>& films) {
    double loss = 0, bottom = 0;
    for (size_t k = 0; k < in.layerThickness.size(); ++k) {
        const double top = bottom + in.layerThickness[k] * kMicron;
        if (y > bottom && y < top) {
            size_t layer = k;
            for (const SfemFilmJoin& film : films)
                if (film.layer == static_cast<int>(k) && (x < film.x0 || x > film.x1))
                    layer = static_cast<size_t>(film.into);
            loss = layer < in.layerLossTan.size() ? in.layerLossTan[layer] : 0.0;
        }
        bottom = top;
    }
    for (int b = 0; b < in.blockCount; ++b) {
        const DielectricBlock& block = in.blocks[b];
        QstPolygon outline;
        for (int k = 0; k < block.pointCount; ++k)
            outline.vertices.push_back({block.x[k] * kMicron, block.z[k] * kMicron, 0});
        if (block.pointCount >= 3 && qstPointInPolygon(outline, x, y)) loss = block.lossTan;
    }
    return loss;
}

// Loss tangents of the material regions from their seeds, as written (lossless regions stay
// at 0): G weights each by its region's share of the field energy, from the potentials of C.
void assignLossTangents(SfemEngine& e, const QstInputs& in,
                        const std::vector<SfemFilmJoin>& films) {
    FemState& s = e.mesh.state;
    std::vector<MaterialEntry>& entries = s.materials.entries;
    const std::vector<RegionSeed>& seeds = e.mesh.lists.seeds;
    const size_t used = std::min(s.geometry.regions.size() + 2, entries.size());  // window is 1
    bool lossy = false;
    for (size_t i = 1; i < used; ++i) {
        // The seeds of region i, one per piece; a seed's place in the table is its own index.
        // A piece a nanometre thin (a block's foot that close over a strip's) has its seed on
        // the region's edge, where the loss of the dielectric beside it was taken: the loss
        // most of the region's pieces lie in wins.
        std::vector<double> losses;
        for (size_t k = 0; k < seeds.size() && k < entries.size(); ++k)
            if (seeds[k].region == static_cast<int>(i))
                losses.push_back(lossTangentAt(entries[k].x, entries[k].y, in, films));
        if (losses.empty()) losses.push_back(lossTangentAt(entries[i].x, entries[i].y, in, films));
        double loss = losses.front();
        long most = 0;
        for (double candidate : losses) {
            const long count = std::count(losses.begin(), losses.end(), candidate);
            if (count > most) {
                most = count;
                loss = candidate;
            }
        }
        entries[i].lossTan = loss;
        lossy = lossy || std::fabs(entries[i].lossTan) >= 1e-40;
    }
    if (!lossy && qstTraceLevel() >= 1)
        qstTrace("QST> G problem aborted; vanishing loss tangent\n");
    s.lossMode = lossy ? 1 : 0;
}

// Layers below the run of plain-air layers on top of an open stack: that air is the open air
// (the first layer stays when every one is air, as solidLayerCount keeps it).
size_t solidLayers(const QstInputs& in) {
    size_t n = in.layerThickness.size();
    if (in.topPlane.present) return n;
    auto loss = [&](size_t k) { return k < in.layerLossTan.size() ? in.layerLossTan[k] : 0.0; };
    while (n > 1 && n - 1 < in.layerEpsilon.size() &&
           plainAirLayer(in.layerEpsilon[n - 1], loss(n - 1), 0.0))
        --n;
    return n;
}

// True when the layers and blocks do not all share one loss tangent: then regions of one
// permittivity must stay apart in the mesh, each with its own loss.
bool lossTangentsDiffer(const QstInputs& in) {
    std::vector<double> losses = in.layerLossTan;
    for (int b = 0; b < in.blockCount && in.blocks != nullptr; ++b)
        losses.push_back(in.blocks[b].lossTan);
    for (double t : losses)
        if (t != losses.front()) return true;
    return false;
}

}  // namespace

// The domain around the cross-section, in metres: as the SFEM stack road closes it around the
// same conductors, so that a polygon and a box of one outline see the same field. Without a
// top plane the air above reaches kSfemOpenTopHeights times the stack's height (air written on
// top of it left out) or the conductors' top, whichever is higher (or SFEMTOPBDRYDIM) up;
// the side walls stand five domain heights beside the outermost conductors. A window only a little
// larger than the conductors would cut off the field above and beside an open line.
QstDomain qstCapacitanceDomain(const QstGeometry& g, const QstBox& box, const QstInputs& in) {
    QstDomain d;
    const double h = box.stackHeight;
    double low = 0, high = h, conductorTop = -1e300;
    double planeBottom = 1e300, planeTop = -1e300;  // of the planes below and above the stack
    for (const QstConductorEntry& e : g.entries)
        for (const QstPolygon& p : e.polygons)
            for (const QstVertex& v : p.vertices) {
                low = std::min(low, v.y);
                high = std::max(high, v.y);
                if (!e.plane)
                    conductorTop = std::max(conductorTop, v.y);
                else if (v.y < h / 2)
                    planeBottom = std::min(planeBottom, v.y);
                else
                    planeTop = std::max(planeTop, v.y);
            }
    // The stack road's scale (five stack heights over an open stack) and its domain's height,
    // which over an open stack follows the conductors' top where they stand higher.
    double solid = 0, all = 0;
    for (size_t k = 0; k < in.layerThickness.size(); ++k) {
        all += in.layerThickness[k];
        if (k < solidLayers(in)) solid += in.layerThickness[k];
    }
    const double hs = all > 0 ? h * solid / all : h;
    double scale = in.topPlane.present ? h : std::max(5 * hs, in.topBoundary);
    double height = in.topPlane.present
                        ? h
                        : std::max(kSfemOpenTopHeights * openDomainHeight(hs, conductorTop),
                                   in.topBoundary);
    // No layers: the conductors' own size stands for the stack's.
    if (!(scale > 0)) scale = height = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
    // A plane closes the window with its outer face: a sliver of window beyond it would be as
    // long as the window is wide and no mesh could fill it.
    const double scaleTop =
        std::max({in.topPlane.present ? high * 1.01 : std::max(hs, conductorTop) * 1.01, scale,
                  conductorTop + scale / 5});
    if (planeTop > -1e300)
        d.top = planeTop;
    else
        d.top = std::max(scaleTop, height);
    if (planeBottom < 1e300)
        d.bottom = planeBottom;
    else
        d.bottom = low < 0 ? low * 1.01 : low - 0.01 * scaleTop;
    d.left = std::min(in.leftBoundary * scale, box.xMin - 5 * height);
    d.right = std::max(box.xMax + 5 * height, in.rightBoundary * scale);
    return d;
}

std::vector<SfemFilmJoin> qstFilmJoins(const QstGeometry& g, const QstBox& box,
                                       const QstInputs& in) {
    const QstDomain domain = qstCapacitanceDomain(g, box, in);
    // The open air over the stack is its last layer, as on the stack road.
    std::vector<double> thick(in.layerThickness.begin(),
                              in.layerThickness.begin() + solidLayers(in));
    double stackTop = 0;
    for (double t : thick) stackTop += t;
    if (!in.topPlane.present && domain.top > stackTop) thick.push_back(domain.top - stackTop);
    // In micrometres, as the file and the region seeds are.
    std::vector<SfemFilmJoin> films =
        sfemFilmJoins(thick, domain.right - domain.left, box.xMin, box.xMax);
    // Only the stack's own layers are drawn.
    films.erase(std::remove_if(films.begin(), films.end(),
                               [&](const SfemFilmJoin& f) { return static_cast<size_t>(f.layer) >= solidLayers(in); }),
                films.end());
    for (SfemFilmJoin& film : films) {
        film.x0 *= kMicron;
        film.x1 *= kMicron;
    }
    return films;
}

std::string qstCapacitanceGeometry(const QstGeometry& g, const QstBox& box, const QstInputs& in) {
    const double h0 = box.stackHeight * kMicron;
    const QstDomain domain = qstCapacitanceDomain(g, box, in);
    const std::vector<SfemFilmJoin> films = qstFilmJoins(g, box, in);
    // Layers and planes span the window.
    const double l = domain.left * kMicron, r = domain.right * kMicron;
    std::string text = "$ ORLA-generated raphael file for capacitance\n\n";
    char line[512];
    // Every length with the digits the conductors and planes get, so that a layer's top meets
    // the plane on it (a lid 6094.774 um up under a layer top written 6094.77 left a sliver
    // that the mesher could not fill).
    std::snprintf(line, sizeof line,
                  "BOX name=\"DUMMY\"; CX=0; CY=%.12g; w=%.12g; h=%.12g; diel=1;\n\n", -2 * h0, h0,
                  h0);
    text += line;

    // A film too thin to mesh across the window keeps its own material over its span only,
    // drawn over the layer it joins, which fills the film's height beyond (the open air when it
    // joins the air above the stack: the window's own).
    const size_t layers = solidLayers(in);
    std::vector<double> bottoms(layers + 1, 0.0);
    for (size_t k = 0; k < layers; ++k)
        bottoms[k + 1] = bottoms[k] + in.layerThickness[k] * kMicron;
    auto layerLine = [&](size_t k, double x0, double x1, double y0, double y1) {
        std::snprintf(line, sizeof line,
                      "POLYGON name=\"ILD%d\"; NUMPTS=4; XN=%.12g; YN=%.12g; XN=%.12g; YN=%.12g;\n"
                      "XN=%.12g; YN=%.12g; XN=%.12g; YN=%.12g; DIEL=%g;\n",
                      static_cast<int>(k) + 1, x0, y0, x1, y0, x1, y1, x0, y1,
                      in.layerEpsilon[k]);
        text += line;
    };
    for (size_t k = 0; k < layers; ++k) {
        double y0 = bottoms[k], y1 = bottoms[k + 1];
        bool film = false;
        for (const SfemFilmJoin& f : films) {
            film = film || f.layer == static_cast<int>(k);
            if (f.into != static_cast<int>(k)) continue;
            y0 = std::min(y0, bottoms[static_cast<size_t>(f.layer)]);
            y1 = std::max(y1, bottoms[static_cast<size_t>(f.layer) + 1]);
        }
        if (!film) layerLine(k, l, r, y0, y1);
    }
    for (const SfemFilmJoin& f : films) {
        const size_t k = static_cast<size_t>(f.layer);
        layerLine(k, f.x0, f.x1, bottoms[k], bottoms[k + 1]);
    }
    for (int b = 0; b < in.blockCount; ++b) {
        const DielectricBlock& block = in.blocks[b];
        std::vector<double> xs, ys;
        for (int k = 0; k < block.pointCount; ++k) {
            xs.push_back(block.x[k] * kMicron);
            ys.push_back(block.z[k] * kMicron);
        }
        std::snprintf(line, sizeof line, "POLYGON name=\"DIELBLK%d\"; NUMPTS=%d; ", b + 1,
                      block.pointCount);
        text += line + pointList(xs, ys) + format("DIEL=%g;\n", block.epsilon);
    }
    text += "\n";
    for (const QstConductorEntry& e : g.entries)
        for (const QstPolygon& p : e.polygons) {
            std::vector<double> xs, ys;
            double y0 = 1e300, y1 = -1e300;
            for (const QstVertex& v : p.vertices) {
                xs.push_back(v.x * kMicron);
                ys.push_back(v.y * kMicron);
                y0 = std::min(y0, v.y * kMicron);
                y1 = std::max(y1, v.y * kMicron);
            }
            // A plane reaches from wall to wall, as the stack road's ground does.
            if (e.plane) {
                xs = {l, r, r, l};
                ys = {y0, y0, y1, y1};
            }
            std::snprintf(line, sizeof line, "POLYGON name=\"%s%d\"; NUMPTS=%d; ",
                          e.group == 0 ? "return" : "signal", e.group, static_cast<int>(xs.size()));
            text += line + pointList(xs, ys) + "VOLT=0;\n";
        }

    if (in.hasEnclosure) {
        const double dx = (box.xMax - box.xMin) * kMicron / 100;
        const double dy = (box.yMax - box.yMin) * kMicron / 100;
        std::snprintf(line, sizeof line,
                      "\nWINDOW X1=%.12g; Y1=%.12g; X2=%.12g; Y2=%.12g; DIEL=1;\n$ ENCLOSURE\n",
                      box.xMin * kMicron - dx, box.yMin * kMicron - dy, box.xMax * kMicron + dx,
                      box.yMax * kMicron + dy);
    } else {
        std::snprintf(line, sizeof line,
                      "\nWINDOW X1=%.12g; Y1=%.12g; X2=%.12g; Y2=%.12g; DIEL=1;\n", l,
                      domain.bottom * kMicron, r, domain.top * kMicron);
    }
    text += line;
    // The mesh of this geometry is as fine as the run's own SFEM mesh.
    if (in.meshFactor > 0) text += format("SFEM_MESH_FACT=%.12g;\n", in.meshFactor);
    text += "\nCAPACITANCE ";
    for (int k = 1; k <= g.groupCount; ++k) text += "signal" + std::to_string(k) + "; ";
    text += "\n$ end of raphael input\n";
    return text;
}

int qstRunSfemFlow(const std::string& fileName, int n, RealMatrix** matrixOut, int step,
                   RlgcResult* result, const QstInputs& in,
                   const std::vector<SfemFilmJoin>& films) {
    if (qstTraceLevel() >= 1) qstTrace("QST> Running SFEM flow: Step %d\n", step);
    // The step's own names must fit the run's text fields whole; a cut name is refused.
    if (fileName.size() + 1 > static_cast<size_t>(kOrlaTextSize)) return -2600;
    struct Cleanup {
        const std::string& name;
        ~Cleanup() { removeTemporaries(name); }
    } cleanup{fileName};
    SettingsGuard guard(fileName);
    RealPtr out(rmatNew(n, n));
    if (!out) return -1002;

    if (step == 1) {
        SfemEngine* e = freshEngine();
        if (e == nullptr) return -2600;
        FemState& s = e->mesh.state;
        s.elementNodes = 3;
        s.keepEqualInterfaces = lossTangentsDiffer(in);
        if (sfemSetStack(nullptr) != 0) return -2600;
        // The file names no factor when the run gives none, and its reader then sets 1: the
        // run keeps the engine's default mesh instead.
        if (guard.runMeshFactor() <= 0 && std::getenv("SFEM_MESH_FACTOR") == nullptr &&
            gSessionRoot != nullptr && gSessionRoot->settings != nullptr)
            gSessionRoot->settings->SFEMGLMESHFACT = 0;
        assignLossTangents(*e, in, films);
        if (sfemSolve(result, 2) != 0) return -2600;
        if (result == nullptr || result->count != n) return -2600;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rmatSet(out.get(), i, j, result->C[i][j]);
    } else {
        SfemEngine* e = sfemEngine();
        if (e == nullptr) return -2600;
        e->mesh.state.lossMode = 1;
        std::vector<MaterialEntry>& entries = e->mesh.state.materials.entries;
        for (size_t i = 1; i < entries.size(); ++i) entries[i].epsilon = 1;
        if (sfemSolve(nullptr, 1) != 0) return -2600;
        if (e->solution.size() != static_cast<size_t>(n) * n) return -2600;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                rmatSet(out.get(), i, j, e->solution[static_cast<size_t>(i * n + j)]);
    }
    *matrixOut = out.release();
    return 0;
}

int qstCapacitance(const QstGeometry& g, const QstBox& box, const QstInputs& in, RlgcResult* low,
                   RlgcResult* high) {
    const int n = g.groupCount;
    const std::string text = qstCapacitanceGeometry(g, box, in);
    const char* model = gSessionRoot != nullptr && gSessionRoot->settings != nullptr
                            ? gSessionRoot->settings->rlgcfile
                            : "";
    std::string base = model;
    if (const size_t slash = base.rfind('/'); slash != std::string::npos)
        base = base.substr(slash + 1);
    std::string parent = qstFolderOf(model);
    std::string name = "ses_cap_" + base + ".raphael";
    // A long output folder or model name would not fit the run's text fields: the private
    // folder then goes to the system's temporary folder and the file takes a short name.
    if (parent.size() + 16 + name.size() + 1 > static_cast<size_t>(kOrlaTextSize))
        name = "ses_cap.raphael";
    if (parent.size() + 16 + name.size() + 1 > static_cast<size_t>(kOrlaTextSize))
        parent = std::filesystem::temp_directory_path().string();
    PrivateFolder folder(parent);
    if (folder.path().empty()) return -2600;
    const std::string fileName = folder.path() + "/" + name;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(outputs::OpenFileInPlace(fileName), std::fclose);
        if (!file) return -2600;
        if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return -2600;
        if (std::fclose(file.release()) != 0) return -2600;
    }
    if (keepTemporaryFiles() && qstTraceLevel() >= 1)
        qstTrace("QST> Capacitance geometry kept in %s\n", fileName.c_str());

    RealMatrix* cRaw = nullptr;
    if (const int rc = qstRunSfemFlow(fileName, n, &cRaw, 1, low, in, qstFilmJoins(g, box, in)))
        return rc;
    RealPtr c(cRaw);
    RealMatrix* airRaw = nullptr;
    if (const int rc = qstRunSfemFlow(fileName, n, &airRaw, 0, nullptr, in)) return rc;
    RealPtr cAir(airRaw);
    if (qstTraceLevel() >= 2) {
        rmatPrint(stderr, c.get(), "\nQST> C");
        rmatPrint(stderr, cAir.get(), "\nQST> C (air bgnd)");
    }
    if (const int rc = rmatSymInvert(cAir.get(), 0)) return rc;
    if (qstTraceLevel() >= 2)
        rmatPrint(stderr, cAir.get(), "\nQST> inverted C (air bgnd, ignore (m,n) n>m)");

    ensureResultHolder(high, n);
    high->count = n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            high->L[i][j] = high->L[j][i] = rmatGet(cAir.get(), i, j) * 1e17 / kLightSquared;
            high->C[i][j] = high->C[j][i] = low->C[i][j];
            high->G[i][j] = high->G[j][i] = low->G[i][j];
            if (qstTraceLevel() >= 2)
                qstTrace("L[%d][%d]=%g C[%d][%d]=%g ", i, j, high->L[i][j], i, j, high->C[i][j]);
        }
        if (qstTraceLevel() >= 2) qstTrace("\n");
    }
    return 0;
}
