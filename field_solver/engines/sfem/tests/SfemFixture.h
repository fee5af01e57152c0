#pragma once

// Hand-made meshes for the solver tests: a rectangle cut into right triangles, with rows of
// nodes given to ground or to conductors, and geometry texts for whole runs.

#include "EngineTestFiles.h"
#include "OrlaHelpers.h"
#include "ProfileSolver.h"
#include "RunRecords.h"
#include "SfemEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Adjacency rows of the topology from the elements (what the mesh records build).
inline void buildAdjacency(FemTopology& topo) {
    const int n = topo.mesh.nodeCount();
    std::vector<std::vector<int>> nbr(n);
    for (const FemElement& e : topo.mesh.elements) {
        const int count = e.type == 1 ? 6 : 3;
        for (int a = 0; a < count; ++a)
            for (int b = 0; b < count; ++b)
                if (e.nodes[a] != e.nodes[b]) nbr[e.nodes[a]].push_back(e.nodes[b]);
    }
    topo.rowStart.assign(n + 2, 0);
    topo.rowStart[0] = n;
    topo.columns.clear();
    for (int j = 0; j < n; ++j) {
        std::sort(nbr[j].begin(), nbr[j].end());
        nbr[j].erase(std::unique(nbr[j].begin(), nbr[j].end()), nbr[j].end());
        topo.rowStart[j + 1] = static_cast<int>(topo.columns.size()) + 1;
        for (int m : nbr[j]) topo.columns.push_back(m + 1);
    }
    topo.rowStart[n + 1] = static_cast<int>(topo.columns.size()) + 1;
}

inline void orderNodes(FemTopology& topo) {
    std::vector<int> xadj(topo.rowStart.begin() + 1, topo.rowStart.end()), order;
    ASSERT_EQ(rcmOrdering(xadj, topo.columns, order), 0);
    topo.permutation.assign(order.size(), 0);
    for (size_t j = 0; j < order.size(); ++j) topo.permutation[order[j]] = static_cast<int>(j);
}

// nx by ny cells of a w by h rectangle (origin at the lower left), relative permittivity eps.
// rowRole[j] for node row j (0 bottom .. ny top): 0 free, -1 ground, k conductor k (from 1).
struct GridMesh {
    ModelSettings settings{};
    SfemEngine engine;
    int nx, ny;
    GridMesh(int nx_, int ny_, double w, double h, double eps, const std::vector<int>& rowRole,
             bool order = true)
        : nx(nx_), ny(ny_) {
        engine.mesh.settings = &settings;
        FemState& s = engine.mesh.state;
        s.materials.entries.resize(2);
        s.materials.entries[1].epsilon = eps;
        FemTopology& topo = s.topology;
        FemMesh& mesh = topo.mesh;
        int conductors = 0;
        for (int r : rowRole) conductors = std::max(conductors, r);
        topo.conductorNodes.assign(conductors, {});
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                FemNode node;
                node.number = mesh.nodeCount();
                node.x = w * i / nx;
                node.y = h * j / ny;
                const int role = rowRole[j];
                node.marker = role < 0 ? 1 : role > 0 ? role + 2 : 0;
                if (role < 0) mesh.boundaryNodes.push_back(node.number);
                if (role > 0) topo.conductorNodes[role - 1].push_back(node.number);
                mesh.nodes.push_back(node);
            }
        auto id = [&](int i, int j) { return j * (nx + 1) + i; };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                addElement(id(i, j), id(i + 1, j), id(i + 1, j + 1));
                addElement(id(i, j), id(i + 1, j + 1), id(i, j + 1));
            }
        s.conductorCount = conductors;
        s.outputMode = 0;
        buildAdjacency(topo);
        if (order) orderNodes(topo);
    }
    void addElement(int a, int b, int c) {
        FemMesh& mesh = engine.mesh.state.topology.mesh;
        FemElement e;
        e.number = mesh.elementCount();
        e.nodes = {a, b, c, 0, 0, 0};
        e.region = 1;
        const FemNode &p = mesh.nodes[a], &q = mesh.nodes[b], &r = mesh.nodes[c];
        e.area = ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2.0;
        mesh.elements.push_back(e);
    }
    int solve() {
        SfemEngine& e = engine;
        e.pass = 1;
        if (int s = sfemSolveSystem(e)) return s;
        if (int s = sfemSetDirichlet(e)) return s;
        if (int s = sfemExciteConductors(e)) return s;
        return sfemSolveSystems(e);
    }
    // Solution of vector v at mesh node i.
    double phi(int v, int node) const { return engine.system.rhs[v][sfemRow(engine, node)]; }
};

// A whole run on a 2-D geometry text: read, mesh, one pass; result in pF/cm.
struct GeometryRun {
    ScratchDir dir;
    ModelSettings settings{};
    SfemEngine engine;
    RlgcResult holder{};
    double meshFact;
    explicit GeometryRun(double meshFact_ = 0.0) : meshFact(meshFact_) {
        engine.mesh.settings = &settings;
        std::snprintf(settings.rlgcfile, sizeof settings.rlgcfile, "%s",
                      dir.file("case.lcf").c_str());
    }
    // The holder gets all four matrices, R and L empty, when SFEM fills it.
    ~GeometryRun() { freeRlgcMatrices(&holder); }
    int read(const std::string& text) {
        std::istringstream in(text);
        const int status = sfemReadRaphael2dStream(engine.mesh, in);
        // The reader sets the factor from the file; a tighter one given here wins.
        if (meshFact > 0.0) settings.SFEMGLMESHFACT = meshFact;
        return status;
    }
    int solve(bool withHolder = true) {
        return sfemMeshAndSolve(engine, withHolder ? &holder : nullptr);
    }
};
