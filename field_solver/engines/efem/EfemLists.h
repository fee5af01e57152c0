#pragma once

// Entity lists of EFEM pre-processing, the shared tolerance test, top facets and top nodes,
// and the mesh input: merged mesh points and point-to-point segments.

#include "EfemGeometry.h"

#include <map>
#include <vector>

// a and b equal within single-precision noise or a relative 1e-5.
bool efemNearlyEqual(double a, double b);

// Copies of entity records in ascending id order, each id once.
template <class Record>
struct EfemList {
    std::map<int, Record> items;
    int count() const { return static_cast<int>(items.size()); }
};
using EfemNodeList = EfemList<EfemNode>;
using EfemEdgeList = EfemList<EfemEdge>;
using EfemFacetList = EfemList<EfemFacet>;
using EfemSolidList = EfemList<EfemSolid>;

// The new list item, or null when the id is already listed. Throw EfemFailure on a null record.
EfemNode* acisNodeListInsert(const EfemNode* record, EfemNodeList& list);
EfemEdge* acisEdgeListInsert(const EfemEdge* record, EfemEdgeList& list);
EfemFacet* acisFacetListInsert(const EfemFacet* record, EfemFacetList& list);
EfemSolid* acisSolidListInsert(const EfemSolid* record, EfemSolidList& list);

// Indices of the solid's top facets, in the solid's facet order.
std::vector<int> acisSolidFindTopFacets(const EfemSolid& solid, const EfemGeometry& g);
// Node indices of the facet's top nodes: in boundary order for a level facet, else by id.
std::vector<int> acisFacetFindTopNodes(const EfemFacet& facet, const EfemGeometry& g);

// Ascending in place over [first, last]; mode 0 x, 1 y, 2 z (nodes) or 0 first, 1 second node
// (edges). Equal keys keep their order.
void acisNodeQuickSort(std::vector<EfemNode>& nodes, int first, int last, int mode);
void acisEdgeQuickSort(std::vector<EfemEdge>& edges, int first, int last, int mode);

struct EfemLists {
    EfemSolidList solids;
    EfemFacetList facets;
    EfemEdgeList edges;
    EfemNodeList nodes;
};
// Lists of the meshed solids ("GEOM", "BNDY", "PORTEXTN") and of their top facets, edges and
// nodes; carries the owners' values down, into the geometry and the list copies.
EfemLists efemBuildLists(EfemGeometry& g);

struct EfemMeshInput {
    std::vector<EfemNode> points;    // merged mesh points
    std::vector<EfemEdge> segments;  // first < second, point indices, no repeats
    std::vector<int> renumber;       // node index -> mesh point (0 for nodes not meshed)
};
// Mesh points and segments of the meshed solids (the lists are built and dropped inside).
EfemMeshInput efemBuildMeshInput(EfemGeometry& g);
