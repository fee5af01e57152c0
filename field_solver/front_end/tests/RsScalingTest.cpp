#include "LineModelTestSupport.h"

#include "LineModels.h"
#include "ModelFiles.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

class RsScalingTest : public LineModelFixture {
protected:
    void SetUp() override {
        LineModelFixture::SetUp();
        setConductors({{1, 100e-6}, {2, 200e-6}});
    }
    // Conductors of 35 um copper; each pair is (group id, width in m).
    void setConductors(std::initializer_list<std::pair<int, double>> list) {
        records_.assign(list.size(), ConductorRecord{});
        nodes_.assign(list.size(), ConductorNode{});
        size_t k = 0;
        for (const auto& [group, width] : list) {
            ConductorRecord& c = records_[k];
            std::strcpy(c.shape, "RECTANGLE");
            c.groupID = static_cast<int16_t>(group);
            c.index = static_cast<int32_t>(k);
            c.width = width;
            c.height = 35e-6;
            c.conductivity = 5.8e7;
            nodes_[k].conductor = &c;
            nodes_[k].next = k + 1 < list.size() ? &nodes_[k + 1] : nullptr;
            ++k;
        }
        conductors_ = nodes_.data();
    }
    // R at 1 GHz of 3.16227766 ohm/cm on both diagonals: a coefficient of 1e-4 ohm/cm/sqrt(Hz).
    HolderPtr low_ = uniformHolder(2, 0.01, 3.0, 1e-12, 1.0);
    HolderPtr high_ = uniformHolder(2, 3.16227766016838, 2.5, 1e-12, 1.0);
    std::vector<ConductorRecord> records_;
    std::vector<ConductorNode> nodes_;
};

TEST_F(RsScalingTest, ReferenceRunWritesCoefficientsPerUnitGeometry) {
    RsScaling s;
    ASSERT_EQ(writeRsCoeffFile(run(20), 1e9, *low_, *high_, &s), 0);
    // Skin depth at 1 GHz in copper: 1 / (2 pi sqrt(5.8e7 x 1e9 x 1e-7)) = 2.09 um, so both
    // exponentials are negligible and the factor is 1 / (w h): 1e-4 x 100 um x 35 um = 3.5e-13,
    // and 7.0e-13 for the 200 um conductor.
    EXPECT_EQ(readText(kRsCoeffFileName),
              "1 \t 3.500000e-13 \t 0.000000e+00 \n"
              "2 \t 7.000000e-13 \t 0.000000e+00 \n");
    ASSERT_EQ(s.coefficient.size(), 2u);
    EXPECT_NEAR(s.coefficient[0], 1e-4, 1e-12);
    EXPECT_NEAR(s.skinDepth[0], 2.08978e-6, 1e-10);
}

TEST_F(RsScalingTest, LaterRunRescalesToItsOwnWidth) {
    struct Case {
        const char* name;
        int gc;
        double widthFactor;
        double expected;  // Rs diagonal of conductor 1 over the reference 1e-4
    };
    const Case cases[] = {
        {"SameGeometry", 0, 1.0, 1.0},
        // Twice as wide: the factor 1 / (w h) halves.
        {"TwiceAsWide", 0, 2.0, 0.5},
        // The GC models scale the width by w^0.975.
        {"TwiceAsWideGc", 1, 2.0, std::pow(2.0, -0.975)},
    };
    for (const Case& c : cases) {
        settings_.GCTLMODELA = c.gc;
        setConductors({{1, 100e-6}, {2, 200e-6}});
        RsScaling reference;
        ASSERT_EQ(writeRsCoeffFile(run(20), 1e9, *low_, *high_, &reference), 0) << c.name;
        setConductors({{1, 100e-6 * c.widthFactor}, {2, 200e-6}});
        LineModelBasis basis;
        ASSERT_EQ(buildLineModelBasis(run(21), *low_, *high_, 1e9, &basis), 0) << c.name;
        EXPECT_NEAR(basis.at(basis.Rs, 0, 0), 1e-4 * c.expected, 1e-4 * c.expected * 2e-6)
            << c.name;
        EXPECT_NEAR(basis.at(basis.Rs, 1, 1), 1e-4, 1e-4 * 2e-6) << c.name;
        // Off the diagonal the coefficient stays the solved one.
        EXPECT_NEAR(basis.at(basis.Rs, 0, 1), 1e-4, 1e-12) << c.name;
    }
}

TEST_F(RsScalingTest, ListingOfALaterRunPrintsTheRescaledDiagonal) {
    RsScaling reference;
    ASSERT_EQ(writeRsCoeffFile(run(20), 1e9, *low_, *high_, &reference), 0);
    setConductors({{1, 200e-6}, {2, 200e-6}});
    ASSERT_EQ(writeRlgcListing(run(21), out_, 1e9, low_.get(), high_.get()), 0);
    const std::string text = written();
    const size_t at = text.find("* Rs (ohms/m/Hz^0.5) \n");
    ASSERT_NE(at, std::string::npos) << text;
    double rs11 = 0, rs21 = 0, rs22 = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "* Rs (ohms/m/Hz^0.5) \n %le \n %le %le", &rs11, &rs21,
                          &rs22),
              3)
        << text;
    // ohm/m: the reference 1e-2 halves for the doubled width; the second conductor kept its own.
    EXPECT_NEAR(rs11, 5e-3, 5e-3 * 2e-6);
    EXPECT_NEAR(rs21, 1e-2, 1e-9);
    EXPECT_NEAR(rs22, 1e-2, 1e-2 * 2e-6);
}

TEST_F(RsScalingTest, UnusableRunsEndWithACodeAndTheirMessage) {
    struct Case {
        const char* name;
        int mode;
        std::initializer_list<std::pair<int, double>> conductors;
        const char* file;  // "_rscoeff.dat" written first when not null
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"NoReferenceRun",
         21,
         {{1, 1e-4}, {2, 2e-4}},
         nullptr,
         -1075,
         "\n***Must run a case of mode=20 first!***\n"},
        {"TwoConductorsInOneGroup",
         20,
         {{1, 1e-4}, {1, 2e-4}},
         nullptr,
         -1075,
         "Conductor grouping is not supported in this mode\n"},
        {"GroupBeyondTheMatrix",
         20,
         {{1, 1e-4}, {3, 2e-4}},
         nullptr,
         -1075,
         "Conductor grouping is not supported in this mode\n"},
        {"ShortFile",
         21,
         {{1, 1e-4}, {2, 2e-4}},
         "1 \t 3.5e-13 \t 0 \n",
         -1075,
         "Input IMP file mode parameter is not set correctly\n"},
        {"NotANumber",
         22,
         {{1, 1e-4}, {2, 2e-4}},
         "1 \t 3.5e-13 \t 0 \n2 \t x \t 0 \n",
         -1075,
         "Input IMP file mode parameter is not set correctly\n"},
        {"NoWidth",
         20,
         {{1, 0.0}, {2, 2e-4}},
         nullptr,
         -1075,
         "R-scaling needs a positive width, height and conductivity for every conductor\n"},
    };
    for (const Case& c : cases) {
        std::remove(kRsCoeffFileName);
        if (c.file != nullptr) {
            std::FILE* f = std::fopen(kRsCoeffFileName, "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.file, f);
            std::fclose(f);
        }
        setConductors(c.conductors);
        resetOut();
        testing::internal::CaptureStdout();
        const int rc = writeRlgcListing(run(c.mode), out_, 1e9, low_.get(), high_.get());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, c.code) << c.name;
        EXPECT_EQ(printed, c.message) << c.name;
        EXPECT_EQ(written(), "") << c.name;  // refused before the listing begins
        if (c.file == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(kRsCoeffFileName)) << c.name;
        }
    }
}

TEST_F(RsScalingTest, OrdinaryModesNeitherReadNorWrite) {
    RsScaling s;
    ASSERT_EQ(writeRsCoeffFile(run(0), 1e9, *low_, *high_, &s), 0);
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
