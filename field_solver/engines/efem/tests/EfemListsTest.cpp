/*
 * Checks the steps between a parsed geometry and the input of the mesher: comparing with a
 * tolerance, lists ordered by id, finding the top facets and nodes of a solid, and merging points
 * and segments. Geometries are put together with GeoBuilder, whose calls return indices that later
 * calls take, and geometry() hands over the result. Building the lists or the mesh input takes a
 * geometry that can be changed, because values of solids are written into it.
 */
#include "EfemFixture.h"
#include "EfemLists.h"

namespace {

// The relative test measures the difference against a + b. For 100 and 100.0009 that is 0.0009 /
// 200, about 4.5e-6, which passes; for 100.003 it is about 1.5e-5, which does not.
TEST(EfemLists, NearlyEqualFollowsTheToleranceRules) {
    const struct {
        double a, b;
        bool equal;
    } cases[] = {
        {1.0, 1.0 + 1e-7, true},                       // relative 5e-8
        {1.0, 1.001, false},     {1e-8, -1e-8, true},  // both within 2^-23 of zero
        {1e-8, 9e-6, true},                            // one tiny, the other at most 1e-5
        {1e-8, 2e-5, false},     {0.0, 1e-4, false},
        {1.0, -1.0, false},  // a + b = 0: no relative test passes
        {100.0, 100.0009, true}, {100.0, 100.003, false},
    };
    for (const auto& c : cases) EXPECT_EQ(efemNearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

// The larger id goes in first, so finding 2 at the front shows that the list orders by id and not
// by time of insertion.
TEST(EfemLists, InsertKeepsIdOrderAndRefusesRepeats) {
    EfemNodeList list;
    EfemNode a, b;
    a.id = 5;
    b.id = 2;
    EXPECT_NE(acisNodeListInsert(&a, list), nullptr);
    EXPECT_NE(acisNodeListInsert(&b, list), nullptr);
    // A repeated id is an ordinary outcome, told by a null result with the count unchanged. A null
    // argument, below, is a failure with a message.
    EXPECT_EQ(acisNodeListInsert(&a, list), nullptr);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items.begin()->first, 2);
    EfemEdgeList edges;
    EXPECT_EQ(failureOf([&] { acisEdgeListInsert(nullptr, edges); }),
              "Error: Cannot insert a NULL pointer in acisEdgeListInsert!\n");
}

TEST(EfemLists, SortsRefuseUnknownModes) {
    // Two elements make the range 0 to 1 valid, so the mode is the only thing left to refuse.
    std::vector<EfemNode> nodes(2);
    std::vector<EfemEdge> edges(2);
    EXPECT_EQ(failureOf([&] { acisNodeQuickSort(nodes, 0, 1, 3); }),
              "Error: Wrong mode in acisNodeQuickSort!\n");
    EXPECT_EQ(failureOf([&] { acisEdgeQuickSort(edges, 0, 1, 2); }),
              "Error: Wrong mode in acisEdgeQuickSort!\n");
}

TEST(EfemLists, TopFacetsAreTheHighestLevelOnes) {
    GeoBuilder b;
    const int bottom = b.rectangle(0, 0, 1, 1, 0);
    const int top = b.rectangle(0, 0, 1, 1, 2);
    // Reaches up to the same height 2 as the top facet but stands upright, so it must not be
    // returned.
    const int side = b.upright(0, 0, 1, 0, 0, 2, "NONE");
    // Lies 1e-7 above the other top facet, which the tolerance treats as the same level. An exact
    // comparison would return this one alone.
    const int alsoTop = b.rectangle(2, 0, 3, 1, 2 + 1e-7);
    b.solid({bottom, side, top, alsoTop}, "s", "GEOM", "AIR");
    const EfemGeometry g = b.geometry();
    // The result follows the order in which the solid lists its facets.
    EXPECT_EQ(acisSolidFindTopFacets(g.solids[0], g), (std::vector<int>{top, alsoTop}));
}

TEST(EfemLists, TopNodesOfALevelFacetComeInBoundaryOrder) {
    GeoBuilder b;
    const int n0 = b.node(0, 0, 1), n1 = b.node(1, 0, 1), n2 = b.node(1, 1, 1),
              n3 = b.node(0, 1, 1);
    // Edges listed out of order and one reversed: the walk follows the shared nodes.
    const int f = b.facet({b.edge(n0, n1), b.edge(n3, n0), b.edge(n2, n3), b.edge(n2, n1)});
    // The edges n0-n1 and n2-n3 share no node, so the walk finds nothing to go on with after the
    // first edge.
    const int broken = b.facet({b.edge(n0, n1), b.edge(n2, n3)});
    b.solid({f}, "s", "GEOM", "AIR");
    const EfemGeometry g = b.geometry();
    // From n0-n1 the walk looks for an edge at n1 and finds n2-n1, which it takes backwards, then
    // n2-n3. The last edge, n3-n0, only closes the ring and adds no node.
    EXPECT_EQ(acisFacetFindTopNodes(g.facets[f], g), (std::vector<int>{n0, n1, n2, n3}));
    EXPECT_EQ(failureOf([&] { acisFacetFindTopNodes(g.facets[broken], g); }),
              "Error: Cannot find connected edges in \nacisFacetFindTopNodes!\n");
}

TEST(EfemLists, TopNodesOfAnUprightFacetAreItsUpperNodesById) {
    GeoBuilder b;
    // Runs from x = 1 to x = 0, so an order by position would differ from the order by id that is
    // expected below.
    const int f = b.upright(1, 0, 0, 0, 0, 3, "PORT1_");
    b.solid({f}, "s", "GEOM", "AIR");
    const EfemGeometry g = b.geometry();
    EXPECT_EQ(acisFacetFindTopNodes(g.facets[f], g), (std::vector<int>{0, 1}));
}

TEST(EfemLists, SharedFacetTakesTheValueOfTheSolidWithTheSmallerId) {
    GeoBuilder b;
    const int shared = b.rectangle(0, 0, 1, 1, 1);
    b.solid({shared}, "first", "GEOM", "AIR", 0.5);
    // The second solid has the smaller value, 0.1, and still loses: the order of the solids
    // decides, not the minimum.
    b.solid({shared}, "second", "BNDY", "AIR", 0.1);
    EfemGeometry g = b.geometry();
    const EfemLists lists = efemBuildLists(g);
    EXPECT_EQ(lists.solids.count(), 2);
    ASSERT_EQ(lists.facets.count(), 1);
    // The value has to reach both the geometry and the lists, and passes from the facet on to its
    // edges and nodes.
    EXPECT_DOUBLE_EQ(g.facets[shared].value, 0.5);
    EXPECT_DOUBLE_EQ(lists.facets.items.at(shared).value, 0.5);
    EXPECT_DOUBLE_EQ(g.edges[0].value, 0.5);
    EXPECT_DOUBLE_EQ(g.nodes[0].value, 0.5);
    EXPECT_DOUBLE_EQ(lists.nodes.items.at(0).value, 0.5);
}

// LAYER and GEOMETRY solids add no points or segments, whereas PORTEXTN does. The port square
// starts at x = 5, so the first mesh point tells which solid got through.
TEST(EfemLists, LayerSolidsAreNotMeshed) {
    GeoBuilder b;
    b.solid({b.rectangle(0, 0, 1, 1, 1)}, "layer", "LAYER", "AIR");
    b.solid({b.rectangle(0, 0, 2, 2, 3)}, "pml", "GEOMETRY", "AIR");
    b.solid({b.rectangle(5, 5, 6, 6, 1)}, "port", "PORTEXTN", "AIR");
    EfemGeometry g = b.geometry();
    const EfemMeshInput input = efemBuildMeshInput(g);
    ASSERT_EQ(input.points.size(), 4u);
    EXPECT_EQ(input.points[0].x, 5.0);
    EXPECT_EQ(input.segments.size(), 4u);
    EXPECT_EQ(input.renumber[0], 0);  // a node that is not meshed
}

TEST(EfemLists, NearbyNodesMergeAndDistantOnesStayApart) {
    const struct {
        double offset;
        size_t points;
    } cases[] = {{1e-7, 3u}, {1e-3, 4u}};
    // With 1e-7 the nodes p and q become one point and three remain; with 1e-3 they stay two and
    // there are four.
    for (const auto& c : cases) {
        GeoBuilder b;
        // A triangle (0,0) (1,0) (1,1) whose second corner is given twice: (1,0) ends one edge,
        // (1 + offset, 0) starts the next.
        const int a = b.node(0, 0, 1), p = b.node(1, 0, 1), q = b.node(1 + c.offset, 0, 1),
                  r = b.node(1, 1, 1);
        const int f1 = b.facet({b.edge(a, p), b.edge(p, r), b.edge(r, a)});
        const int f2 = b.facet({b.edge(q, r), b.edge(r, a), b.edge(a, q)});
        b.solid({f1}, "one", "GEOM", "AIR");
        b.solid({f2}, "two", "GEOM", "AIR");
        EfemGeometry g = b.geometry();
        const EfemMeshInput input = efemBuildMeshInput(g);
        EXPECT_EQ(input.points.size(), c.points) << c.offset;
        // The limit 1e-5 here only tells the two rows apart; it is not the tolerance of the merge.
        EXPECT_EQ(input.renumber[p] == input.renumber[q], c.offset < 1e-5) << c.offset;
    }
}

TEST(EfemLists, SegmentsDropCollapsedEdgesAndRepeats) {
    GeoBuilder b;
    const int a = b.node(0, 0, 1), c = b.node(2, 0, 1), d = b.node(2, 2, 1);
    const int twin = b.node(2 + 1e-7, 1e-9, 1);  // merges with c
    // Edge c-twin collapses; a-c and a-twin join the same pair of points.
    const int f = b.facet({b.edge(a, c), b.edge(c, twin), b.edge(twin, d), b.edge(d, a)});
    // After the merge this facet repeats the three sides of the first, so the seven edges listed
    // come down to three segments.
    const int f2 = b.facet({b.edge(twin, a), b.edge(a, d), b.edge(d, twin)});
    b.solid({f}, "one", "GEOM", "AIR");
    b.solid({f2}, "two", "GEOM", "AIR");
    EfemGeometry g = b.geometry();
    const EfemMeshInput input = efemBuildMeshInput(g);
    ASSERT_EQ(input.points.size(), 3u);
    ASSERT_EQ(input.segments.size(), 3u);
    // A segment is stored with the smaller point first, which is what lets a-c and twin-a be seen
    // as the same one.
    for (const EfemEdge& s : input.segments) EXPECT_LT(s.first, s.second);
    EXPECT_EQ(input.segments[0].first, 0);
    EXPECT_EQ(input.segments[0].second, 1);
    // The order is by first point, then second: 0-1, 0-2, 1-2.
    EXPECT_EQ(input.segments[2].first, 1);
}

}  // namespace
