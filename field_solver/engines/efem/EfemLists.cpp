// Entity lists, top facets and top nodes, mesh points and segments of EFEM pre-processing.
#include "EfemLists.h"
#include "ErrorText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Turns the solid model into flat mesh input. efemBuildLists works down from the chosen solids to
// their top facets, then to the edges and end nodes of those facets; each stage reads the list
// filled just before it and hands the mesh-size value on. efemBuildMeshInput sorts the listed
// nodes by x and y, merges those that coincide in plan and rewrites the edges as unique pairs of
// point indices. Coordinates are compared through efemNearlyEqual, so its tolerance decides which
// facets count as level and which nodes merge.
constexpr double kFloatEpsilon = 1.1920928955078125e-7;  // 2^-23
constexpr double kRelative = 1e-5;

// The id is the key and emplace leaves an existing item alone, so the first record with an id wins
// and a repeat gives null. The returned pointer stays valid while the list grows, because std::map
// does not move its items.
template <class Record>
Record* listInsert(const Record* record, EfemList<Record>& list, const char* name) {
    if (record == nullptr)
        efemFail(kOrlaExitStatusOne, "Error: Cannot insert a NULL pointer in %s!\n", name);
    auto inserted = list.items.emplace(record->id, *record);
    return inserted.second ? &inserted.first->second : nullptr;
}

const EfemNode& nodeOf(const EfemGeometry& g, int index) {
    return g.nodes[static_cast<size_t>(index)];
}

bool levelEdge(const EfemGeometry& g, int edge) {
    const EfemEdge& e = g.edges[static_cast<size_t>(edge)];
    return efemNearlyEqual(nodeOf(g, e.first).z, nodeOf(g, e.second).z);
}

// Owner's value passes to an entity when it first enters its list.
template <class Record>
void takeValue(Record& inArray, Record* listed, double ownerValue) {
    // Null means the id was listed before, so only the first owner counts, and a value is never
    // raised. A facet still at kEfemNoValue takes 0.5 from its first solid; a second solid with
    // 0.2 leaves it at 0.5.
    if (listed == nullptr || !(ownerValue < inArray.value)) return;
    inArray.value = ownerValue;
    // The list item was copied before the value was lowered, and the next stage reads the value
    // from the list, so both copies need it.
    listed->value = ownerValue;
}

// Expects v sorted by x. Neighbours with nearly equal x form a run, and each run is sorted by the
// key of mode.
void sortRunsBy(std::vector<EfemNode>& v, int mode) {
    size_t start = 0;
    // k goes one past the last index so that the final run is closed too.
    for (size_t k = 1; k <= v.size(); ++k) {
        if (k < v.size() && efemNearlyEqual(v[k - 1].x, v[k].x)) continue;
        if (k - start > 1)
            acisNodeQuickSort(v, static_cast<int>(start), static_cast<int>(k - 1), mode);
        start = k;
    }
}

}  // namespace

bool efemNearlyEqual(double a, double b) {
    const double fa = std::fabs(a), fb = std::fabs(b);
    if (fa <= kFloatEpsilon && fb <= kFloatEpsilon) return true;
    // Near zero the relative test fails: 0 against 5e-6 would give a ratio of 1. This case accepts
    // it.
    if ((fa <= kFloatEpsilon && fb <= kRelative) || (fb <= kFloatEpsilon && fa <= kRelative))
        return true;
    // The difference is measured against the sum, so about 2e-5 of the common size passes: 100 and
    // 100.001 give 5e-6 and match, 100 and 100.003 give 1.5e-5 and do not.
    return std::fabs((a - b) / (a + b)) <= kRelative;
}

EfemNode* acisNodeListInsert(const EfemNode* record, EfemNodeList& list) {
    return listInsert(record, list, "acisNodeListInsert");
}
EfemEdge* acisEdgeListInsert(const EfemEdge* record, EfemEdgeList& list) {
    return listInsert(record, list, "acisEdgeListInsert");
}
EfemFacet* acisFacetListInsert(const EfemFacet* record, EfemFacetList& list) {
    return listInsert(record, list, "acisFacetListInsert");
}
EfemSolid* acisSolidListInsert(const EfemSolid* record, EfemSolidList& list) {
    return listInsert(record, list, "acisSolidListInsert");
}

std::vector<int> acisSolidFindTopFacets(const EfemSolid& solid, const EfemGeometry& g) {
    std::vector<int> level;
    double highest = 0.0;
    for (int f : solid.facets) {
        const EfemFacet& facet = g.facets[static_cast<size_t>(f)];
        if (!std::all_of(facet.edges.begin(), facet.edges.end(),
                         [&](int e) { return levelEdge(g, e); }))
            continue;
        // In a level facet one node stands for the height of the whole facet. The facet must have
        // at least one edge.
        const double height = nodeOf(g, g.edges[static_cast<size_t>(facet.edges[0])].first).z;
        // The empty test lets the first level facet set the height even when it lies below zero.
        if (level.empty() || height > highest) highest = height;
        level.push_back(f);
    }
    // A second pass is needed because the highest level is known only after each facet has been
    // seen. Level facets at 0, 2 and 2 give the last two.
    std::vector<int> top;
    for (int f : level) {
        const EfemFacet& facet = g.facets[static_cast<size_t>(f)];
        if (efemNearlyEqual(nodeOf(g, g.edges[static_cast<size_t>(facet.edges[0])].first).z,
                            highest))
            top.push_back(f);
    }
    return top;
}

std::vector<int> acisFacetFindTopNodes(const EfemFacet& facet, const EfemGeometry& g) {
    std::set<int> nodes;
    for (int e : facet.edges) {
        nodes.insert(g.edges[static_cast<size_t>(e)].first);
        nodes.insert(g.edges[static_cast<size_t>(e)].second);
    }
    double top = 0.0;
    bool first = true;
    for (int n : nodes)
        if (first || nodeOf(g, n).z > top) {
            top = nodeOf(g, n).z;
            first = false;
        }
    std::vector<int> kept;
    for (int n : nodes)
        if (efemNearlyEqual(nodeOf(g, n).z, top)) kept.push_back(n);
    // Some nodes lie lower, so the facet is not level: a wall with nodes at z 0 and 1 returns just
    // its upper ones.
    if (kept.size() != nodes.size()) return kept;

    // A level facet: walk its boundary, one node per edge.
    std::vector<int> ordered;
    // Edges 0-1, 1-2, 2-3, 3-0 give 0, 1, 2, 3. The last edge leads back to the start, so its far
    // node is not added.
    int current = facet.edges[0];
    int end = g.edges[static_cast<size_t>(current)].second;
    ordered.push_back(g.edges[static_cast<size_t>(current)].first);
    for (size_t step = 1; step < facet.edges.size(); ++step) {
        int next = -1;
        for (int e : facet.edges) {
            const EfemEdge& edge = g.edges[static_cast<size_t>(e)];
            // An edge may be stored in either direction, so both ends are compared. Skipping just
            // the current edge suffices where two boundary edges meet at a node.
            if (e != current && (edge.first == end || edge.second == end)) {
                next = e;
                break;
            }
        }
        if (next < 0)
            efemFail(kOrlaExitStatusOne, "%s%s", "Error: Cannot find connected edges in \n",
                     "acisFacetFindTopNodes!\n");
        const EfemEdge& edge = g.edges[static_cast<size_t>(next)];
        ordered.push_back(end);
        end = edge.first == end ? edge.second : edge.first;
        current = next;
    }
    return ordered;
}

void acisNodeQuickSort(std::vector<EfemNode>& nodes, int first, int last, int mode) {
    if (mode < 0 || mode > 2)
        efemFail(kOrlaExitStatusOne, "Error: Wrong mode in acisNodeQuickSort!\n");
    // An empty list arrives with last = -1 and returns here, but a wrong mode has already thrown.
    if (first < 0 || last >= static_cast<int>(nodes.size()) || first >= last) return;
    auto key = [mode](const EfemNode& n) { return mode == 0 ? n.x : mode == 1 ? n.y : n.z; };
    std::stable_sort(nodes.begin() + first, nodes.begin() + last + 1,
                     [&](const EfemNode& a, const EfemNode& b) { return key(a) < key(b); });
}

void acisEdgeQuickSort(std::vector<EfemEdge>& edges, int first, int last, int mode) {
    if (mode < 0 || mode > 1)
        efemFail(kOrlaExitStatusOne, "Error: Wrong mode in acisEdgeQuickSort!\n");
    if (first < 0 || last >= static_cast<int>(edges.size()) || first >= last) return;
    auto key = [mode](const EfemEdge& e) { return mode == 0 ? e.first : e.second; };
    std::stable_sort(edges.begin() + first, edges.begin() + last + 1,
                     [&](const EfemEdge& a, const EfemEdge& b) { return key(a) < key(b); });
}

EfemLists efemBuildLists(EfemGeometry& g) {
    EfemLists lists;
    for (const EfemSolid& solid : g.solids)
        if (solid.type == "GEOM" || solid.type == "BNDY" || solid.type == "PORTEXTN")
            acisSolidListInsert(&solid, lists.solids);
    // The solids go in ascending id order, which settles whose value a shared facet receives.
    for (const auto& item : lists.solids.items) {
        const EfemSolid& solid = item.second;
        for (int f : acisSolidFindTopFacets(solid, g)) {
            EfemFacet& facet = g.facets[static_cast<size_t>(f)];
            takeValue(facet, acisFacetListInsert(&facet, lists.facets), solid.value);
        }
    }
    for (const auto& item : lists.facets.items) {
        const EfemFacet& facet = item.second;
        for (int e : facet.edges) {
            EfemEdge& edge = g.edges[static_cast<size_t>(e)];
            takeValue(edge, acisEdgeListInsert(&edge, lists.edges), facet.value);
        }
    }
    for (const auto& item : lists.edges.items) {
        const EfemEdge& edge = item.second;
        for (int n : {edge.first, edge.second}) {
            EfemNode& node = g.nodes[static_cast<size_t>(n)];
            takeValue(node, acisNodeListInsert(&node, lists.nodes), edge.value);
        }
    }
    return lists;
}

EfemMeshInput efemBuildMeshInput(EfemGeometry& g) {
    EfemLists lists = efemBuildLists(g);
    EfemMeshInput input;

    std::vector<EfemNode> sorted;
    for (const auto& item : lists.nodes.items) sorted.push_back(item.second);
    acisNodeQuickSort(sorted, 0, static_cast<int>(sorted.size()) - 1, 0);
    // Together with the sort by x this places nodes that coincide in plan side by side, which the
    // merge below depends on.
    sortRunsBy(sorted, 1);

    input.renumber.assign(g.nodes.size(), 0);
    for (const EfemNode& node : sorted) {
        // z is not compared, so nodes above one another become one point. The point keeps the
        // record of the first node in the run, including its value and node id.
        const bool same = !input.points.empty() && efemNearlyEqual(node.x, input.points.back().x) &&
                          efemNearlyEqual(node.y, input.points.back().y);
        if (!same) input.points.push_back(node);
        // Uses the id as an array position, so a node's id must equal its index in g.nodes.
        input.renumber[static_cast<size_t>(node.id)] = static_cast<int>(input.points.size()) - 1;
    }

    std::vector<EfemEdge> segments;
    for (const auto& item : lists.edges.items) {
        EfemEdge s = item.second;
        const int a = input.renumber[static_cast<size_t>(s.first)];
        const int b = input.renumber[static_cast<size_t>(s.second)];
        // Both ends merged into one point, as with a vertical edge, so nothing is left to mesh.
        if (a == b) continue;
        // Putting the smaller index first makes 5-2 and 2-5 the same pair, so the last loop can
        // drop one of them.
        s.first = std::min(a, b);
        s.second = std::max(a, b);
        segments.push_back(s);
    }
    acisEdgeQuickSort(segments, 0, static_cast<int>(segments.size()) - 1, 0);
    size_t start = 0;
    for (size_t k = 1; k <= segments.size(); ++k) {
        if (k < segments.size() && segments[k].first == segments[start].first) continue;
        acisEdgeQuickSort(segments, static_cast<int>(start), static_cast<int>(k) - 1, 1);
        start = k;
    }
    // Equal pairs are adjacent after the two sorts. Those sorts are stable, so the edge with the
    // lowest id survives with its value.
    for (const EfemEdge& s : segments)
        if (input.segments.empty() || input.segments.back().first != s.first ||
            input.segments.back().second != s.second)
            input.segments.push_back(s);
    return input;
}
