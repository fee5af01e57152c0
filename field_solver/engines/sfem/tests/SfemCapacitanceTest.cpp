#include "SfemFixture.h"

#include <cmath>

namespace {

constexpr double kPfPerCm = 1e10;  // F/m to pF/cm

GridMesh threePlates(int nx = 6) {
    return GridMesh(nx, 4, 3.0, 2.0, 2.5, {-1, 0, 1, 0, 2});
}

}  // namespace

TEST(SfemCapacitance, ParallelPlatesGiveEpsilonWidthOverGap) {
    // Ground at y = 0, conductor 1 at y = 1, conductor 2 at y = 2; width 3, eps 2.5; the side
    // walls are natural (flux-free) boundaries, so the field is exactly linear.
    for (int choice : {0, 1}) {
        GridMesh g = threePlates();
        g.engine.solverChoice = choice;
        ASSERT_EQ(g.solve(), 0);
        ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, -1), 0);
        const double unit = kEps0 * 2.5 * 3.0 / 1.0 * kPfPerCm;  // eps w / h, h = 1
        const std::vector<double>& c = g.engine.solution;
        EXPECT_NEAR(c[0], 2 * unit, 1e-12 * unit);
        EXPECT_NEAR(c[3], unit, 1e-12 * unit);
        EXPECT_NEAR(c[1], -unit, 1e-12 * unit);
        EXPECT_EQ(c[1], c[2]);
        EXPECT_LE(c[1], 0.0);
    }
}

TEST(SfemCapacitance, UnitsRowsAndChargeEstimate) {
    GridMesh g = threePlates();
    ASSERT_EQ(g.solve(), 0);
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, -1), 0);
    const std::vector<double> whole = g.engine.solution;
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 1, -1), 0);
    EXPECT_NEAR(g.engine.solution[0], whole[0] * 1e-12, 1e-12 * std::fabs(whole[0] * 1e-12));
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 2, -1), 0);
    for (double v : g.engine.solution) EXPECT_EQ(v, 0.0);
    // One row: conductor 2's row in the first two places.
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, 1), 0);
    EXPECT_NEAR(g.engine.solution[0], whole[2], 1e-12 * std::fabs(whole[2]));
    EXPECT_NEAR(g.engine.solution[1], whole[3], 1e-12 * whole[3]);
    EXPECT_EQ(g.engine.solution[2], 0.0);
    // The flux through the conductors' edges is exact for a linear field as well.
    ASSERT_EQ(sfemChargeMatrix(g.engine), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(g.engine.solution[i] * kPfPerCm, whole[i], 1e-10 * whole[0]);
}

TEST(SfemCapacitance, OneSweepGivesEverySolutionItsOwnEnergy) {
    // Four coupled conductors: the 4 single and 6 pair solutions share one sweep over the
    // elements, and each energy is bit for bit the sum of its own quadratic forms.
    GridMesh g(10, 8, 3.0, 4.0, 2.5, {-1, 0, 1, 0, 2, 0, 3, 0, 4});
    ASSERT_EQ(g.solve(), 0);
    const SfemEngine& e = g.engine;
    std::vector<const double*> phis;
    for (const std::vector<double>& v : e.system.rhs) phis.push_back(v.data());
    ASSERT_EQ(phis.size(), 10u);
    std::vector<double> swept(phis.size());
    sfemEnergies(e, phis, swept.data());
    for (size_t i = 0; i < phis.size(); ++i) {
        double total = 0.0, k[36];
        int nodes[6];
        for (const FemElement& el : e.mesh.state.topology.mesh.elements) {
            const int count = sfemElementStiffness(e, el, k, nodes);
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b)
                    total += k[a * count + b] * phis[i][sfemRow(e, nodes[a])] *
                             phis[i][sfemRow(e, nodes[b])];
        }
        EXPECT_EQ(swept[i], kEps0 * total) << "solution " << i;
    }
    // A row reads only its own pairs, and gives the numbers of the whole matrix (but for the
    // order of the subtractions).
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, -1), 0);
    const std::vector<double> whole = g.engine.solution;
    for (int row = 0; row < 4; ++row) {
        ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, row), 0);
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(g.engine.solution[j], whole[row * 4 + j], 1e-12 * whole[0])
                << row << " " << j;
    }
    EXPECT_LT(whole[1], 0.0);
}

TEST(SfemConvergence, BlendWeights) {
    struct Case {
        double g, w;
    };
    const Case cases[] = {
        {0.3, 0.2},   {0.2, 0.2},  {0.15, 0.15}, {0.1, 0.1}, {0.0999999, 5 * 0.0999999},
        {0.05, 0.25}, {0.04, 0.6}, {0.0, 0.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(convergenceWeight(c.g), c.w) << c.g;
}

TEST(SfemConvergence, TableFileAndBlendWithoutTheFile) {
    GeometryRun run;
    ASSERT_EQ(run.read("BOX name=\"gnd\"; CX=0; CY=-0.05; w=6; h=0.1; volt=0;\n"
                       "BOX name=\"sub\"; CX=0; CY=0.5; w=6; h=1; diel=4.0;\n"
                       "BOX name=\"top\"; CX=0; CY=1.55; w=6; h=0.1; volt=0;\n"
                       "BOX name=\"s1\"; CX=-0.6; CY=0.5; w=0.4; h=0.1; volt=1;\n"
                       "BOX name=\"s2\"; CX=0.6; CY=0.5; w=0.4; h=0.1; volt=1;\n"
                       "WINDOW X1=-3; Y1=-0.1; X2=3; Y2=1.6; DIEL=1.0;\n"
                       "CAPACITANCE s1; s2;\n"),
              0);
    ASSERT_EQ(run.solve(), 0);
    ASSERT_EQ(sfemCapacitanceMatrix(run.engine, 0, -1), 0);
    const std::vector<double> energy = run.engine.solution;
    ASSERT_EQ(sfemChargeMatrix(run.engine), 0);
    const std::vector<double> charge = run.engine.solution;
    for (int k = 0; k < 2; ++k) EXPECT_GT(charge[k * 3] * kPfPerCm, 0.0);
    {
        ScopedEnv unset("FEM_CONV_DATA", nullptr);
        ASSERT_EQ(writeConvergenceRsl(run.engine, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(run.dir.file("case_cnv.rsl")));
    }
    const std::vector<double> blendNoFile = run.engine.solution;
    for (int k = 0; k < 2; ++k) {
        // Between the charge estimate and the energy value.
        const double lo = std::min(charge[k * 3] * kPfPerCm, energy[k * 3]);
        const double hi = std::max(charge[k * 3] * kPfPerCm, energy[k * 3]);
        EXPECT_GE(blendNoFile[k * 3], lo - 1e-12 * hi);
        EXPECT_LE(blendNoFile[k * 3], hi + 1e-12 * hi);
    }
    ScopedEnv set("FEM_CONV_DATA", "1");
    ASSERT_EQ(writeConvergenceRsl(run.engine, 0), 0);
    const std::string table = readText(run.dir.file("case_cnv.rsl"));
    EXPECT_EQ(table.rfind("\n Lower       \t  Upper Bound \t %Error: \n", 0), 0u) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
    EXPECT_EQ(run.engine.solution, blendNoFile);
}

TEST(SfemOutput, CapacitanceFileHeaderNamesAndUnits) {
    GeometryRun run;
    ASSERT_EQ(run.read("BOX name=\"gnd\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
                       "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4.0;\n"
                       "BOX name=\"signal1\"; CX=-1; CY=1.025; w=1; h=0.05; volt=1;\n"
                       "BOX name=\"signal2\"; CX=1; CY=1.025; w=1; h=0.05; volt=1;\n"
                       "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
                       "CAPACITANCE signal1; signal2;\n"),
              0);
    ASSERT_EQ(run.engine.mesh.state.outputMode, 0);
    ASSERT_EQ(run.solve(false), 0);
    const std::string text = readText(run.dir.file("case.lcf.out"));
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "SFEM: 2.0.0: for Capacitance Calculation [F/um]:");
    std::getline(in, line);
    std::getline(in, line);
    EXPECT_EQ(line, "*** CAPACITANCE [Farad / (1e-06*m)]");
    std::getline(in, line);
    std::getline(in, line);
    EXPECT_EQ(line, std::string(14, ' ') + "     signal1        signal2   ");
    const std::vector<double>& c = run.engine.solution;  // pF/cm
    for (int i = 0; i < 2; ++i) {
        std::getline(in, line);
        char name[64];
        double a = 0, b = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%63s %lf %lf", name, &a, &b), 3) << line;
        EXPECT_EQ(std::string(name), i == 0 ? "signal1" : "signal2");
        // pF/cm = 1e-12 F / 1e-2 m; F/um = 1e-6 F/m: a factor of 1e-16.
        EXPECT_NEAR(a, c[i * 2] * 1e-16, 1e-5 * std::fabs(a));
        EXPECT_NEAR(b, c[i * 2 + 1] * 1e-16, 1e-5 * std::fabs(b));
    }
    EXPECT_GT(c[0], 0.0);
    EXPECT_LT(c[1], 0.0);
    EXPECT_NEAR(c[0], c[3], 2e-2 * c[0]);  // mirror pair, not a mirrored mesh
}

TEST(SfemOutput, PotentialWithOneConductorGivesItsCharges) {
    GeometryRun run;
    ASSERT_EQ(run.read("BOX name=\"gnd\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
                       "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4.0;\n"
                       "BOX name=\"a\"; CX=-1; CY=1.025; w=1; h=0.05; volt=2;\n"
                       "BOX name=\"b\"; CX=1; CY=1.025; w=1; h=0.05; volt=0;\n"
                       "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
                       "POTENTIAL a; b;\n"),
              0);
    ASSERT_EQ(run.engine.mesh.state.outputMode, 1);
    ASSERT_EQ(run.solve(false), 0);
    const std::string text = readText(run.dir.file("case.lcf.out"));
    EXPECT_EQ(text.rfind("SFEM: 2.0.0: for Capacitance Calculation [F/um]:\n\n", 0), 0u);
    const int nc = run.engine.mesh.state.topology.conductorListCount();
    ASSERT_GE(nc, 1);
    const size_t at = text.find("\tCharge on a = ");
    ASSERT_NE(at, std::string::npos) << text;
    const double q = std::atof(text.c_str() + at + 15);
    int index = -1;
    for (const RaphaelBox& b : run.engine.mesh.state.geometry.boxes)
        if (b.name == "\"a\"") index = b.marker - 3;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, nc);
    // The row of conductor a, read at a's own place: its self capacitance times 2 V.
    EXPECT_NEAR(q, run.engine.solution[index] * 2 * 1e-16, 1e-6 * std::fabs(q));
    EXPECT_GT(q, 0.0);
    if (nc == 2) {
        const size_t atB = text.find("\tCharge on b = ");
        ASSERT_NE(atB, std::string::npos) << text;
        EXPECT_LT(std::atof(text.c_str() + atB + 15), 0.0);  // induced charge on the grounded b
    }
}

TEST(SfemOutput, HolderGetsCapacitanceAndDerivedConductance) {
    GridMesh g = threePlates();
    g.engine.mesh.state.lossMode = 1;
    g.engine.mesh.state.materials.entries[1].lossTan = 0.01;
    ASSERT_EQ(g.solve(), 0);
    RlgcResult holder{};
    ASSERT_EQ(sfemCapacitanceOutput(g.engine, &holder), 0);
    ASSERT_EQ(holder.count, 2);
    const double unit = kEps0 * 2.5 * 3.0 * kPfPerCm;
    EXPECT_NEAR(holder.C[0][0], 2 * unit, 1e-12 * unit);
    EXPECT_NEAR(holder.G[0][1], -unit * kTwoPi * 0.01 * 1e-12, 1e-12 * unit * 1e-13);
    freeRlgcMatrices(&holder);
}

TEST(SfemFiles, SolutionFileAndItsRefusals) {
    GridMesh g = threePlates();
    ASSERT_EQ(g.solve(), 0);
    ScratchDir dir;
    ASSERT_EQ(writeSolutionDat(g.engine, dir.file("s.dat"), 0), 0);
    std::istringstream in(readText(dir.file("s.dat")));
    long index = 0;
    double x = 0, y = 0, phi = 0;
    int lines = 0;
    while (in >> index >> x >> y >> phi) {
        EXPECT_EQ(index, lines);
        EXPECT_NEAR(phi, y <= 1.0 ? y : 2.0 - y, 1e-9);  // 0 at ground, 1 on conductor 1, 0 on 2
        ++lines;
    }
    EXPECT_EQ(lines, g.engine.mesh.state.topology.mesh.nodeCount());
    testing::internal::CaptureStdout();
    EXPECT_EQ(writeSolutionDat(g.engine, dir.file("t.dat"), 2), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("non-existent condutors"),
              std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(writeSolutionDat(g.engine, dir.file("missing/t.dat"), 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("to write solution to"),
              std::string::npos);
}

TEST(SfemFrame, Mesh2VtkWritesTheGridAndRefusesBadInput) {
    ScratchDir dir;
    {
        std::ofstream in(dir.file("m.prism_mesh"));
        in << "3\n0 0\n1 0\n0 1\n1\n0 1 2 7 7 7\n4\n";
    }
    ASSERT_EQ(mesh2vtk(dir.file("m.prism_mesh"), dir.file("m.vtk")), 0);
    const std::string vtk = readText(dir.file("m.vtk"));
    EXPECT_EQ(vtk.rfind("# vtk DataFile Version 1.0\nORLA Version 3.0 2D 4\nASCII\n\nDATASET "
                        "UNSTRUCTURED_GRID\n\n"
                        "POINTS 3 float\n0.000000e+00 0.000000e+00 0.0\n",
                        0),
              0u)
        << vtk;
    EXPECT_NE(vtk.find("\nCELLS 1 4\n3 0 1 2\n\nCELL_TYPES 1\n5\n\nPOINT_DATA 3\n"),
              std::string::npos);
    EXPECT_NE(vtk.find("\nVECTORS E_fields float\n1.000000e+00 1.000000e+00 1.000000e+00\n"),
              std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh2vtk(dir.file("none.prism_mesh"), dir.file("n.vtk")), 1);
    {
        std::ofstream in(dir.file("short.prism_mesh"));
        in << "5\n0 0\n";
    }
    EXPECT_EQ(mesh2vtk(dir.file("short.prism_mesh"), dir.file("s.vtk")), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: Cannot open"), std::string::npos);
}

namespace {

// Ground at y = 0, conductor 1 at y = 2, conductor 2 at y = 4 across a 3-wide strip; under
// conductor 1 eps 4 (tan 0.01) from 0 to 1 and eps 2 (tan 0.03) from 1 to 2, above it eps 1
// lossless. The field is uniform in each layer, so the linear elements are exact.
GridMesh lossyLayers() {
    GridMesh g(6, 8, 3.0, 4.0, 1.0, {-1, 0, 0, 0, 1, 0, 0, 0, 2});
    std::vector<MaterialEntry>& m = g.engine.mesh.state.materials.entries;
    m.resize(4);
    m[1] = {0, 0, 4.0, 0, 0.01, 0};
    m[2] = {0, 0, 2.0, 0, 0.03, 0};
    m[3] = {0, 0, 1.0, 0, 0.0, 0};
    const FemMesh& mesh = g.engine.mesh.state.topology.mesh;
    for (FemElement& el : g.engine.mesh.state.topology.mesh.elements) {
        double y = 0;
        for (int a = 0; a < 3; ++a) y += mesh.nodes[el.nodes[a]].y / 3;
        el.region = y < 1 ? 1 : y < 2 ? 2 : 3;
    }
    g.engine.mesh.state.lossMode = 1;
    return g;
}

}  // namespace

TEST(SfemOutput, ConductanceWeighsEachDielectricByItsShareOfTheFieldEnergy) {
    // Below conductor 1 two layers in series: C_a = eps0 w / (1/4 + 1/2) = 4 eps0; the same D
    // in both, so the energy splits as 1/4 : 1/2, a third in the eps-4 layer. Above it
    // C_b = eps0 w / 2 = 1.5 eps0, lossless. G11 = 2 pi C_a (0.01/3 + 0.03 * 2/3), the rest 0.
    // A second solve with eps tan(delta) as the permittivity would give the series conductance
    // 2 pi eps0 w / (1/0.04 + 1/0.06) instead, 23 % lower.
    const double ca = 4 * kEps0 * kPfPerCm, cb = 1.5 * kEps0 * kPfPerCm;
    const double g11 = kTwoPi * 1e-12 * ca * (0.01 / 3 + 0.03 * 2 / 3);
    for (double budget : {1e12, 0.0}) {  // stored vectors, then streamed
        GridMesh g = lossyLayers();
        g.engine.storedBudget = budget;
        ASSERT_EQ(g.solve(), 0);
        ASSERT_EQ(g.engine.system.streamed, budget == 0.0);
        RlgcResult holder{};
        ASSERT_EQ(sfemCapacitanceOutput(g.engine, &holder), 0);
        EXPECT_NEAR(holder.C[0][0], ca + cb, 1e-9 * ca);
        EXPECT_NEAR(holder.C[0][1], -cb, 1e-9 * ca);
        EXPECT_NEAR(holder.G[0][0], g11, 1e-9 * g11) << budget;
        EXPECT_NEAR(holder.G[0][1], 0.0, 1e-9 * g11) << budget;
        EXPECT_NEAR(holder.G[1][0], 0.0, 1e-9 * g11) << budget;
        EXPECT_NEAR(holder.G[1][1], 0.0, 1e-9 * g11) << budget;
        freeRlgcMatrices(&holder);
    }
}
