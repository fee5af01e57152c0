// The simulation file of EFEM pre-processing.
#include "EfemSimulation.h"
#include "EfemLists.h"
#include "ErrorText.h"
#include "PendingFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <set>

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The first entry with exactly this name wins; -1 means the table has none.
int materialOf(const EfemGeometry& g, const std::string& name) {
    for (size_t k = 0; k < g.materials.size(); ++k)
        if (g.materials[k].name == name) return static_cast<int>(k);
    return -1;
}

// There is nothing to write for a region whose material the table lacks.
int requireMaterial(const EfemGeometry& g, const EfemSolid& solid) {
    const int m = materialOf(g, solid.material);
    if (m < 0)
        efemFail(kOrlaExitStatusOne,
                 "Error: Material %s of solid %s is not in the material table!\n",
                 solid.material.c_str(), solid.name.c_str());
    // efemFail throws, so only a valid index gets here and callers can index g.materials with it
    // directly.
    return m;
}

// The result is written to the simulation file as it stands. Any other text, "NONE" included, ends
// the step.
int kindOf(const std::string& text) {
    if (text == "OPEN") return 1;
    if (text == "CLOSE") return 0;
    efemFail(kOrlaExitStatusOne, "Error: Current EFEM only supports OPEN and CLOSE boundaries!\n");
}

// Object facets by id, each with the material name of the first solid that brought it in.
using ObjectList = std::map<int, EfemFacet>;

// Collects one top facet per meshed solid. The map orders them by facet id, which decides the
// order and numbering of the infoConductor lines.
ObjectList extractObjects(EfemGeometry& g) {
    ObjectList objects;
    for (const EfemSolid& solid : g.solids) {
        if (solid.type != "GEOM" && solid.type != "PORTEXTN") continue;
        const std::vector<int> top = acisSolidFindTopFacets(solid, g);
        if (top.size() != 1)
            efemFail(kOrlaExitStatusOne, "%s%s",
                     "Error: Current EFEN only allows one top facet for each ", "solid!\n");
        // Called for its check alone: the writer later looks the material up again by name and
        // uses the index without testing for -1.
        requireMaterial(g, solid);
        EfemFacet& facet = g.facets[static_cast<size_t>(top[0])];
        facet.material = solid.material;
        // emplace leaves an existing id alone, so a facet shared by two solids keeps the first
        // solid's material in the list, while the facet in g ends up with the last one's.
        objects.emplace(facet.id, facet);
    }
    return objects;
}

void writeValues(FILE* f, const char* key, const std::vector<double>& values) {
    std::fprintf(f, "%s", key);
    for (double v : values) std::fprintf(f, " %e", v);
    std::fprintf(f, "\n");
}

// A port with id 3 on mesh points 5 and 9 in layer 0 becomes "  infoPort3 = 5 9 1". Points stay
// counted from 0, layers are counted from 1, and a layer of -1 comes out as 0. The number in the
// key is the id, not the position in the list.
void writePorts(FILE* f, const char* key, const std::vector<EfemPort>& ports) {
    for (const EfemPort& p : ports) {
        std::fprintf(f, "  %s%d =", key, p.id);
        std::fprintf(f, " %d %d", p.first, p.second);
        for (int layer : p.layers) std::fprintf(f, " %d", layer + 1);
        std::fprintf(f, "\n");
    }
}

}  // namespace

int mtriGetId(const std::string& pattern, const std::string& name) {
    if (!contains(name, pattern.c_str()))
        efemFail(kOrlaExitStatusOne, "%s%s",
                 "Erorr: Cnanot find pattern in port or source name string in ", "mtriGetId!\n");
    // The last character goes before any digit is read: with pattern PORT, "PORT12_" gives 12, but
    // "PORT12" gives 1 and "PORT1" gives 0.
    const std::string cut = name.substr(0, name.empty() ? 0 : name.size() - 1);
    size_t at = pattern.size();
    if (at >= cut.size()) return 0;
    // atoi: blanks, a sign, then digits; held to the int range.
    while (at < cut.size() && (cut[at] == ' ' || cut[at] == '\t')) ++at;
    bool negative = false;
    if (at < cut.size() && (cut[at] == '+' || cut[at] == '-')) negative = cut[at++] == '-';
    long long value = 0;
    // Clamping after each digit keeps value within int range, so the next multiplication by ten
    // cannot overflow long long however many digits follow.
    for (; at < cut.size() && cut[at] >= '0' && cut[at] <= '9'; ++at)
        value = std::min<long long>(value * 10 + (cut[at] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

// Produces the layer list whose positions serve as layer indices in efemLayerOf, the ports and the
// object lines, so its order must not change between those uses.
std::vector<EfemLayer> efemExtractLayers(const EfemGeometry& g) {
    std::vector<EfemLayer> layers;
    for (const EfemSolid& solid : g.solids) {
        if (solid.type != "LAYER") continue;
        EfemLayer layer;
        bool found = false;
        for (int f : solid.facets) {
            for (int e : g.facets[static_cast<size_t>(f)].edges) {
                const EfemEdge& edge = g.edges[static_cast<size_t>(e)];
                const double z1 = g.nodes[static_cast<size_t>(edge.first)].z;
                const double z2 = g.nodes[static_cast<size_t>(edge.second)].z;
                // Level edges say nothing about thickness. The first edge with two different
                // heights supplies the whole extent: ends at 5 and 2 give bottom 2 and thickness
                // 3.
                if (efemNearlyEqual(z1, z2)) continue;
                layer.bottom = std::min(z1, z2);
                layer.thickness = std::max(z1, z2) - layer.bottom;
                found = true;
                break;
            }
            // The inner break leaves only the edge loop; this one stops the facet loop, so a later
            // edge cannot overwrite the extent.
            if (found) break;
        }
        // A solid without any sloping or upright edge still gets an entry, with bottom and
        // thickness 0.
        layer.material = requireMaterial(g, solid);
        layers.push_back(layer);
    }
    // A stable sort keeps layers with equal bottoms in the order of their solids, so the indices
    // are reproducible.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const EfemLayer& a, const EfemLayer& b) { return a.bottom < b.bottom; });
    return layers;
}

// Compares tops only. For layers 0 to 2 and 2 to 5, z = 2 gives 0, z = 5 gives 1, and z = 3,
// inside the second layer, gives -1.
int efemLayerOf(const std::vector<EfemLayer>& layers, double z) {
    for (size_t k = 0; k < layers.size(); ++k)
        if (efemNearlyEqual(layers[k].bottom + layers[k].thickness, z)) return static_cast<int>(k);
    return -1;
}

// Heights are compared too, so a point at the same x and y on another level does not match.
int efemMeshPointOf(const std::vector<EfemNode>& points, const EfemNode& node) {
    for (size_t k = 0; k < points.size(); ++k)
        if (efemNearlyEqual(points[k].x, node.x) && efemNearlyEqual(points[k].y, node.y) &&
            efemNearlyEqual(points[k].z, node.z))
            return static_cast<int>(k);
    return -1;
}

// Walks the facets of the meshed solids and turns each one with a port, probe or source role into
// an entry of mesh point indices and a layer. The layers must come from efemExtractLayers, as the
// stored index refers to their sorted order.
void mtriExtarctEFEMPortAndSourceInfo(const EfemGeometry& g, const std::vector<EfemNode>& points,
                                      const std::vector<EfemLayer>& layers,
                                      std::vector<EfemPort>& ports,
                                      std::vector<EfemPort>& sources) {
    for (const EfemSolid& solid : g.solids) {
        if (solid.type != "PORTEXTN" && solid.type != "GEOM") continue;
        for (int f : solid.facets) {
            const EfemFacet& facet = g.facets[static_cast<size_t>(f)];
            // Probes are treated as ports and share their list. A role that contains both a port
            // word and SOURCE counts as a port.
            const bool port = contains(facet.role, "PORT") || contains(facet.role, "PROBE");
            if (!port && !contains(facet.role, "SOURCE")) continue;
            const std::vector<int> top = acisFacetFindTopNodes(facet, g);
            if (top.size() != 2)
                efemFail(kOrlaExitStatusOne, "Error: Each %s can only have two nodes in %s",
                         port ? "port" : "source", "mtriExtarctEFEMPortAndSourceInfo!\n");
            // PORT is tested before PROBE, and the chosen word's length tells mtriGetId where the
            // number starts, so this must be the word that classified the facet.
            const char* pattern = !port                          ? "SOURCE"
                                  : contains(facet.role, "PORT") ? "PORT"
                                                                 : "PROBE";
            EfemPort entry;
            entry.id = mtriGetId(pattern, facet.role);
            const EfemNode& first = g.nodes[static_cast<size_t>(top[0])];
            // An end without a matching mesh point stays -1 and is written that way. The layer is
            // decided by the height of the first node alone.
            entry.first = efemMeshPointOf(points, first);
            entry.second = efemMeshPointOf(points, g.nodes[static_cast<size_t>(top[1])]);
            entry.layers.push_back(efemLayerOf(layers, first.z));
            if (!port) {
                sources.push_back(entry);
                continue;
            }
            // A facet can be reached through more than one solid, so a port between the same two
            // points is kept once, with the id of its first occurrence. The order of the ends
            // matters: (3, 7) and (7, 3) are two ports. Sources are added without this test.
            const bool repeated = std::any_of(ports.begin(), ports.end(), [&](const EfemPort& p) {
                return p.first == entry.first && p.second == entry.second;
            });
            if (!repeated) ports.push_back(entry);
        }
    }
}

// Goes through all facets of the geometry, whichever solid they belong to. If several facets carry
// the top or bottom role, the last one decides; sides accumulate.
EfemBoundaries mtriExtractBoundaryInfo(const EfemGeometry& g, const std::vector<EfemNode>& points) {
    EfemBoundaries b;
    for (const EfemFacet& facet : g.facets) {
        if (facet.role == "BOUNDARY_TOP") {
            b.topKind = kindOf(facet.kind);
        } else if (facet.role == "BOUNDARY_BOTTOM") {
            b.bottomKind = kindOf(facet.kind);
        } else if (facet.role == "BOUNDARY_SIDE") {
            const std::vector<int> top = acisFacetFindTopNodes(facet, g);
            if (top.size() != 2)
                efemFail(kOrlaExitStatusOne, "%s%s",
                         "Error: Each side boundary can only have two nodes in ",
                         "mtriExtractBoundaryInfo!\n");
            b.sides.emplace_back(efemMeshPointOf(points, g.nodes[static_cast<size_t>(top[0])]),
                                 efemMeshPointOf(points, g.nodes[static_cast<size_t>(top[1])]));
            // Pushed together with the pair above, so that sideKinds[i] belongs to sides[i], as
            // the writer assumes.
            b.sideKinds.push_back(kindOf(facet.kind));
        }
    }
    return b;
}

// Reduces each matching solid to the x and y bounds of its top facets and returns the overlap of
// all those bounds; found stays false when no solid matches.
EfemPmlBox efemExtractPml(const EfemGeometry& g) {
    EfemPmlBox box;
    for (const EfemSolid& solid : g.solids) {
        if (solid.type != "GEOMETRY" && solid.material != "PML") continue;
        // The set removes repeated corners: the four edges of a rectangle name eight ends but only
        // four nodes, which is the count required below.
        std::set<int> nodes;
        for (int f : acisSolidFindTopFacets(solid, g))
            for (int e : g.facets[static_cast<size_t>(f)].edges) {
                nodes.insert(g.edges[static_cast<size_t>(e)].first);
                nodes.insert(g.edges[static_cast<size_t>(e)].second);
            }
        if (nodes.size() != 4)
            efemFail(kOrlaExitStatusOne, "Error: PML boundary can only have four nodes!\n");
        EfemPmlBox own;
        bool first = true;
        for (int n : nodes) {
            const EfemNode& node = g.nodes[static_cast<size_t>(n)];
            // The first node sets all four bounds. Starting from the default zeros would pull the
            // minimum of a box from 2 to 6 down to 0.
            own.x1 = first ? node.x : std::min(own.x1, node.x);
            own.x2 = first ? node.x : std::max(own.x2, node.x);
            own.y1 = first ? node.y : std::min(own.y1, node.y);
            own.y2 = first ? node.y : std::max(own.y2, node.y);
            first = false;
        }
        if (!box.found) {
            // own.found is still false, so the flag has to be set after the copy.
            box = own;
            box.found = true;
        } else {
            // Further solids can only shrink the box: 0 to 10 followed by 2 to 12 leaves 2 to 10.
            box.x1 = std::max(box.x1, own.x1);
            box.x2 = std::min(box.x2, own.x2);
            box.y1 = std::max(box.y1, own.y1);
            box.y2 = std::min(box.y2, own.y2);
        }
    }
    return box;
}

int GenerateEFEMSimulationFile(EfemGeometry& g, const std::vector<EfemNode>& meshPoints,
                               const std::string& fileName) {
    try {
        // Everything that can fail on the geometry runs before the file is opened, so bad input
        // does not start a new file. Layers come first because the port extraction needs them.
        const std::vector<EfemLayer> layers = efemExtractLayers(g);
        std::vector<EfemPort> ports, sources;
        mtriExtarctEFEMPortAndSourceInfo(g, meshPoints, layers, ports, sources);
        const EfemBoundaries bounds = mtriExtractBoundaryInfo(g, meshPoints);
        const EfemPmlBox pml = efemExtractPml(g);
        // This is the step that writes material names into g.facets, which is why g is not const.
        const ObjectList objects = extractObjects(g);

        PendingFile file(fileName);
        FILE* f = file.file();
        if (f == nullptr)
            efemFail(kOrlaExitStatusOne, "Error: Cannot open %s in GenerateEFEMSimulationFile!\n",
                     fileName.c_str());

        std::vector<double> thick, epsilon, sigma;
        // The stack is written from the highest layer down, whereas layer numbers in the port and
        // object lines count from the lowest. The three lists are filled in one pass so that their
        // columns refer to the same layer.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            const EfemMaterial& m = g.materials[static_cast<size_t>(it->material)];
            thick.push_back(it->thickness);
            epsilon.push_back(m.epsr);
            sigma.push_back(m.sigma);
        }
        std::fprintf(f, "\nDIELECTRIC STACK\n");
        std::fprintf(f, "  numStacks = %d\n", static_cast<int>(layers.size()));
        writeValues(f, "  thickStacks =", thick);
        writeValues(f, "  epsilonStacks =", epsilon);
        std::fprintf(f, "  dielLossInput = 1\n");
        writeValues(f, "  dielLossStacks =", sigma);

        std::fprintf(f, "\nPORT\n");
        std::fprintf(f, "  numPorts = %d\n", static_cast<int>(ports.size()));
        writePorts(f, "infoPort", ports);
        std::fprintf(f, "\nSOURCE\n");
        std::fprintf(f, "  numSources = %d\n", static_cast<int>(sources.size()));
        writePorts(f, "infoSource", sources);

        std::fprintf(f, "\nBOUNDARY CONDITION\n");
        std::fprintf(f, "  numBounds = %d\n", static_cast<int>(bounds.sides.size()));
        // Side boundaries have no id, so they are numbered by position from 1.
        for (size_t i = 0; i < bounds.sides.size(); ++i)
            std::fprintf(f, "  infoBound%d = %d %d %d\n", static_cast<int>(i + 1),
                         bounds.sides[i].first, bounds.sides[i].second, bounds.sideKinds[i]);
        std::fprintf(f, "  topBound = %d\n", bounds.topKind);
        std::fprintf(f, "  bottomBound = %d\n", bounds.bottomKind);

        if (pml.found) {
            std::fprintf(f, "\nPML Boundary\n");
            std::fprintf(f, "  x1 x2 y1 y2 = %e %e %e %e\n", pml.x1, pml.x2, pml.y1, pml.y2);
        }

        std::fprintf(f, "\nNON-UNIFORM CONDUCTOR AND DIELECTRIC\n");
        std::fprintf(f, "  numObjects = %d\n", static_cast<int>(objects.size()));
        int d = 0;
        for (const auto& item : objects) {
            const EfemFacet& facet = item.second;
            const std::vector<int> top = acisFacetFindTopNodes(facet, g);
            // The node count precedes the x y pairs so that a reader knows where the conductivity,
            // permittivity and layer number begin.
            std::fprintf(f, "  infoConductor%d = %d", ++d, static_cast<int>(top.size()));
            for (int n : top)
                std::fprintf(f, " %e %e", g.nodes[static_cast<size_t>(n)].x,
                             g.nodes[static_cast<size_t>(n)].y);
            // The lookup cannot give -1, since extractObjects has already required this material.
            const EfemMaterial& m = g.materials[static_cast<size_t>(materialOf(g, facet.material))];
            const EfemEdge& edge = g.edges[static_cast<size_t>(facet.edges[0])];
            // One node's height stands for the whole facet, which is taken to be level. The number
            // written below is 0 when no layer has its top there.
            const double z = g.nodes[static_cast<size_t>(edge.first)].z;
            std::fprintf(f, " %e %e %d\n", m.sigma, m.epsr, efemLayerOf(layers, z) + 1);
        }
        // The file takes its final name only here, so the earlier writes count for nothing until
        // this succeeds.
        if (!file.commit())
            efemFail(kOrlaExitStatusOne, "Error: Cannot open %s in GenerateEFEMSimulationFile!\n",
                     fileName.c_str());
    } catch (const EfemFailure& failure) {
        return failure.status;
    }
    return 0;
}
