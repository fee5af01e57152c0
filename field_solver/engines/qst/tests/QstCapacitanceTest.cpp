// The capacitance step: the generated geometry, the two SFEM runs, the external inductance, and
// what the step leaves behind in the file system and the run's settings.
#include "QstCapacitance.h"
#include "QstFixture.h"
#include "QstTrace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr double kLightSquared = 89875517873681760.0;

struct SurfaceGeometry {
    QstGeometry g;
    QstBox box;
    QstInputs in;
};

SurfaceGeometry surfaceGeometry() {
    SurfaceGeometry s;
    qstInitGeometry(s.g);
    s.g.mode = kQstSurface;
    s.in = qstRunInputs();
    EXPECT_EQ(qstBuildGeometry(nullptr, 1e9, s.g, s.box, s.in), 0);
    return s;
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QstCapacitanceTest, GeometryTextFollowsTheRaphaelLayout) {
    QstRun run;
    run.addLayer(1e-3, 2.0);
    run.rectangle(1, 0, 0.4e-3, 0.2e-3, 0.1e-3);
    run.rectangle(0, 0.4e-3, 0.4e-3, 0.2e-3, 0.1e-3);
    const SurfaceGeometry s = surfaceGeometry();
    // The window of the stack road: air up to forty stack heights (40 mm), side walls five window
    // heights beside the conductors, the bottom 1 % of the scale (five stack heights) below 0.
    EXPECT_EQ(
        qstCapacitanceGeometry(s.g, s.box, s.in),
        "$ ORLA-generated raphael file for capacitance\n\n"
        "BOX name=\"DUMMY\"; CX=0; CY=-2000; w=1000; h=1000; diel=1;\n\n"
        "POLYGON name=\"ILD1\"; NUMPTS=4; XN=-200000; YN=0; XN=200600; YN=0;\n"
        "XN=200600; YN=1000; XN=-200000; YN=1000; DIEL=2;\n"
        "\n"
        "POLYGON name=\"signal1\"; NUMPTS=4; XN=0; YN=400; XN=200; YN=400; XN=200; YN=500; \n"
        "XN=0; YN=500; VOLT=0;\n"
        "POLYGON name=\"return0\"; NUMPTS=4; XN=400; YN=400; XN=600; YN=400; XN=600; YN=500; \n"
        "XN=400; YN=500; VOLT=0;\n"
        "\nWINDOW X1=-200000; Y1=-50; X2=200600; Y2=40000; DIEL=1;\n"
        "\nCAPACITANCE signal1; \n$ end of raphael input\n");
    run.settings.hasEnclosure = 1;
    const SurfaceGeometry enclosed = surfaceGeometry();
    const std::string text = qstCapacitanceGeometry(enclosed.g, enclosed.box, enclosed.in);
    EXPECT_NE(text.find("\nWINDOW X1=-6; Y1=399; X2=606; Y2=501; DIEL=1;\n$ ENCLOSURE\n"),
              std::string::npos)
        << text;
}

TEST(QstCapacitanceTest, AGroupOfSeveralOutlinesIsOneConductor) {
    QstRun run;
    run.addLayer(1e-3, 1.0);
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.1e-3);
    run.rectangle(1, 0.3e-3, 0.4e-3, 0.1e-3, 0.1e-3);
    run.rectangle(0, 0.15e-3, 0.1e-3, 0.1e-3, 0.1e-3);
    const SurfaceGeometry s = surfaceGeometry();
    const std::string text = qstCapacitanceGeometry(s.g, s.box, s.in);
    size_t count = 0;
    for (size_t at = text.find("name=\"signal1\""); at != std::string::npos;
         at = text.find("name=\"signal1\"", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    RlgcHolder low, high;
    ASSERT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), 0);
    EXPECT_EQ(low->count, 1);
    EXPECT_GT(low->C[0][0], 0);
}

TEST(QstCapacitanceTest, ExternalInductanceIsTheInverseOfTheAirCapacitance) {
    // In vacuum both steps solve the same problem: L C = 1e17 / c^2 (nH/cm times pF/cm), for
    // the whole 2 x 2 matrices.
    QstRun run;
    run.addLayer(1e-3, 1.0);
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(2, 0.3e-3, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(0, -0.2e-3, 0.1e-3, 0.7e-3, 0.05e-3);
    const SurfaceGeometry s = surfaceGeometry();
    RlgcHolder low, high;
    ScopedEnv trace("ORLA_QST_DEBUG", "1");
    qstReadTraceLevel();
    testing::internal::CaptureStderr();
    ASSERT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // No layer has a loss tangent: the conductance problem stops at once, C stays.
    EXPECT_NE(err.find("QST> G problem aborted; vanishing loss tangent\n"), std::string::npos);
    ASSERT_EQ(high->count, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double product = 0;
            for (int k = 0; k < 2; ++k) product += high->L[i][k] * low->C[k][j];
            EXPECT_NEAR(product, i == j ? 1e17 / kLightSquared : 0, 1e-9) << i << j;
            EXPECT_EQ(high->C[i][j], low->C[i][j]);
            EXPECT_EQ(low->G[i][j], 0);
        }
    EXPECT_LT(low->C[0][1], 0);
    qstSetTraceLevel(0);
}

TEST(QstCapacitanceTest, ConductanceFollowsTheLossOfTheDielectrics) {
    // A microstrip on a lossy substrate under air: the effective loss tangent G / (2 pi f C)
    // lies between the air's 0 and the substrate's 0.02; with the same loss in every layer it
    // is that loss but for the little field in the lossless air above the listed stack.
    auto effectiveLoss = [](double airLoss) {
        QstRun run;
        run.addLayer(0.2e-3, 4.0, 0.02);
        run.addLayer(0.8e-3, 1.0, airLoss);
        run.addBackPlane(35e-6);
        run.rectangle(1, 0, 0.2e-3, 0.1e-3, 0.05e-3);
        const SurfaceGeometry s = surfaceGeometry();
        RlgcHolder low, high;
        EXPECT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), 0);
        EXPECT_EQ(high->G[0][0], low->G[0][0]);
        return low->G[0][0] / (2 * M_PI * 1e-12 * low->C[0][0]);
    };
    const double mixed = effectiveLoss(0);
    EXPECT_GT(mixed, 0.01);
    EXPECT_LT(mixed, 0.02);
    const double uniform = effectiveLoss(0.02);
    EXPECT_LT(uniform, 0.02);
    EXPECT_GT(uniform, 0.0198);
}

TEST(QstCapacitanceTest, TemporaryFilesStayInTheirOwnFolder) {
    QstRun run;
    run.addLayer(1e-3, 4.0, 0.02);
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(0, -0.2e-3, 0.1e-3, 0.5e-3, 0.05e-3);
    const SurfaceGeometry s = surfaceGeometry();
    // Files of the user's that carry the names the step removes unconditionally.
    const std::string dir = run.dir.path();
    for (const char* name : {"ses_cap_run.mlog", "ses_cap_run.log", "ses_cap_run.lcf.raphael"})
        std::ofstream(dir + "/" + name) << "mine\n";
    const std::vector<std::string> before = folderEntries(dir);
    {
        RlgcHolder low, high;
        ASSERT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), 0);
        EXPECT_GT(low->C[0][0], 0);
        EXPECT_EQ(folderEntries(dir), before);
    }
    ScopedEnv keep("ORLA_KEEP_TEMPORARY_FILES", "1");
    RlgcHolder low, high;
    ASSERT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), 0);
    const std::vector<std::string> after = folderEntries(dir);
    ASSERT_EQ(after.size(), before.size() + 1);
    std::string kept;
    for (const std::string& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end()) kept = name;
    ASSERT_EQ(kept.rfind("ses_cap_", 0), 0u);
    // The geometry and its capacitance output stay; the mesher's logs never do.
    EXPECT_EQ(folderEntries(dir + "/" + kept),
              (std::vector<std::string>{"ses_cap_run.lcf.raphael", "ses_cap_run.lcf.raphael.out"}));
    for (const char* name : {"ses_cap_run.mlog", "ses_cap_run.log", "ses_cap_run.lcf.raphael"})
        EXPECT_EQ(readText(dir + "/" + name), "mine\n");
}

TEST(QstCapacitanceTest, AFailedStepPutsBackTheRunsNamesAndStack) {
    QstRun run;
    run.addLayer(1e-3, 1.0);
    // Groups 1 and 3: the list names signal2, which no conductor carries.
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(3, 0.3e-3, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(0, -0.2e-3, 0.1e-3, 0.7e-3, 0.05e-3);
    std::strcpy(run.settings.geomFile, "");
    const std::string model = run.settings.rlgcfile;
    const SurfaceGeometry s = surfaceGeometry();
    RlgcHolder low, high;
    EXPECT_EQ(qstCapacitance(s.g, s.box, s.in, low.get(), high.get()), -2600);
    EXPECT_EQ(std::string(run.settings.rlgcfile), model);
    EXPECT_EQ(std::string(run.settings.geomFile), "");
    EXPECT_EQ(gSessionRoot->stack, &run.stack);
    EXPECT_EQ(folderEntries(run.dir.path()), std::vector<std::string>{});
}

}  // namespace
