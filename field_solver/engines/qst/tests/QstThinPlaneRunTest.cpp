// Lines over planes from 35 um down to 0.56 nm thick, MODE 1 at 10 GHz (copper: skin depth
// 0.661 um), through the built orlaRun on the surface road: a trapezoid microstrip on the open
// top of its stack, and a stripline whose top or ground plane is the thin one. Planes thinner
// than the skin depth once took minutes to hours to fill; the guard below fails a run that
// never ends instead of hanging CTest.
#include "QstThinPlaneInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

constexpr unsigned kGuardSeconds = 600;
constexpr double kSigma = 5.8e7, kFrequency = 1e10;
constexpr double kMu0 = 4e-7 * M_PI;
const double kSkinDepth = 1 / std::sqrt(M_PI * kFrequency * kMu0 * kSigma);  // m

// R1,1 at the top frequency, ohm/cm.
double topResistance(const std::string& imp, const std::string& what) {
    EXPECT_FALSE(imp.empty()) << what;
    const orla_bench::ChildRun r = orla_bench::runOrlaChild(
        ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 0, kGuardSeconds);
    EXPECT_TRUE(r.ok) << what << ": " << r.err;
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(r.lcf), "R1,1");
}

// The strip (0.285 mm wide, 35 um thick, 0.106 mm up) over a plane `planeMm` thick.
double topResistance(double planeMm) {
    return topResistance(qstThinPlaneInput(planeMm), std::to_string(planeMm) + " mm plane");
}

// Resistance of a slab of thickness t whose one face carries the current, over that of a slab
// of many skin depths: Re[k coth(k t)] / Re[k], k = (1 + j) / delta. It is delta / t when the
// slab is thin, the sheet resistance 1 / (sigma t) over 1 / (sigma delta).
double slabFactor(double t) {
    const std::complex<double> k(1, 1);
    return (k / std::tanh(k * (t / kSkinDepth))).real();
}

// The plane's share of R scales with slabFactor as long as the plane shields the strip, so
// R(t) = Rstrip + S slabFactor(t); a 35 um plane and a 0.1 um one give Rstrip and S, and
// every other plane down to 25 nm lies on that law. At 25 nm the sheet resistance, 0.69 ohm,
// is 8 % of omega mu0 times the height, and the return spreads a little: -0.5 %.
TEST(QstThinPlaneRun, ResistanceFollowsTheSheetResistanceOfThePlane) {
    const double thickMm = 0.035, thinMm = 1e-4;
    const double thick = topResistance(thickMm), thin = topResistance(thinMm);
    ASSERT_GT(thick, 0);
    ASSERT_GT(thin, thick);
    const double share = (thin - thick) / (slabFactor(thinMm * 1e-3) - slabFactor(thickMm * 1e-3));
    const double strip = thick - share * slabFactor(thickMm * 1e-3);
    // The strip's own loss above a perfect plane, and the plane's share, against the boundary
    // elements' 0.917 ohm/cm on the thick plane: about 0.64 and 0.28.
    EXPECT_GT(strip, 0.5 * thick);
    EXPECT_GT(share, 0.2 * thick);
    double thinnestOnTheLaw = 0;
    for (const double planeMm : {2.5e-3, 2.5e-4, 5e-5, 2.5e-5}) {
        const double want = strip + share * slabFactor(planeMm * 1e-3);
        thinnestOnTheLaw = topResistance(planeMm);
        EXPECT_NEAR(thinnestOnTheLaw, want, 0.01 * want) << planeMm << " mm";
    }

    // 0.56 nm (2.2e-5 mil): the sheet resistance, 31 ohm, is 3.7 times omega mu0 times the
    // height; the return spreads over a millimetre, and the plane's share lies between that of
    // a 2.5 nm plane and omega mu0 / 4, the limit of a sheet of no conductance (the return
    // current of a line over a resistive sheet, in Fourier terms,
    // J(k) = -I exp(-|k| h) / (1 - j |k| 2 Rsheet / (omega mu0))).
    const double thinner = topResistance(2.5e-6), thinnest = topResistance(5.588e-7);
    EXPECT_GT(thinner, thinnestOnTheLaw);
    EXPECT_GT(thinnest, thinner);
    EXPECT_LT(thinnest - strip, 2 * M_PI * kFrequency * kMu0 / 4 / 100);
}

// A stripline midway between its planes is its own mirror image: a thin top plane over a
// thick ground plane gives the line of the thin plane below, whichever road of the surface
// mesh each plane takes, and more R than two thick planes.
TEST(QstThinPlaneRun, ThinTopPlaneGivesTheLineOfTheSameGroundPlane) {
    const std::string stripline = qstStoredInput("thin_plane_stripline");
    const double thick = topResistance(stripline, "thick planes");
    for (const double planeMm : {2.5e-4, 5.588e-7}) {
        const std::string what = std::to_string(planeMm) + " mm ";
        const double top =
            topResistance(qstWithPlane(stripline, "TOPPLANE", planeMm), what + "top plane");
        const double ground = topResistance(qstWithPlane(stripline, "GROUNDPLANE", planeMm),
                                            what + "ground plane");
        EXPECT_NEAR(top, ground, 1e-6 * ground) << what;
        EXPECT_GT(top, thick) << what;
    }
}

// The filaments' road (MOMFORHIGHFREQRES 0) over a plane thinner than its rings: cells through
// the plane's thickness under the strip. As one filament the plane spread its return evenly
// over its whole width and gave two fifths too little R, the less the wider the plane.
TEST(QstThinPlaneRun, FilamentsOverAThinPlaneGiveTheSurfaceRoadsResistance) {
    const auto onFilaments = [](std::string imp) {
        const size_t at = imp.find("\nMODE 1\n");
        if (at == std::string::npos) return std::string();
        return imp.insert(at + 8, "MOMFORHIGHFREQRES 0\n");
    };
    const std::string stripline = qstStoredInput("thin_plane_stripline");
    for (const double planeMm : {2.5e-4, 2.5e-5}) {
        const std::string what = std::to_string(planeMm) + " mm ";
        const std::string lines[] = {qstThinPlaneInput(planeMm),
                                     qstWithPlane(stripline, "TOPPLANE", planeMm)};
        for (const std::string& imp : lines) {
            const double surface = topResistance(imp, what + "surface road");
            const double filaments = topResistance(onFilaments(imp), what + "filaments");
            EXPECT_NEAR(filaments, surface, 0.05 * surface) << what;
        }
    }
}

// A trapezoid strip thinner than the filaments' rings, 0.2 um on the same stack: cells along
// it graded from its corners, where the current crowds. As one filament it came out 58 %
// below the surface road at 0.8 um; cells each slanting across a whole slanted end left it
// 6 % low.
TEST(QstThinPlaneRun, FilamentsOfAThinStripFollowItsEdges) {
    std::string imp = qstStoredInput("thin_plane_microstrip");
    const std::string strip = "X2=0.285 Z2=0.106 X3=0.275 Z3=0.141";
    const size_t at = imp.find(strip);
    ASSERT_NE(at, std::string::npos);
    imp.replace(at, strip.size(), "X2=0.285 Z2=0.106 X3=0.275 Z3=0.1062");
    const double surface = topResistance(imp, "surface road");
    const size_t mode = imp.find("\nMODE 1\n");
    ASSERT_NE(mode, std::string::npos);
    const double filaments =
        topResistance(imp.insert(mode + 8, "MOMFORHIGHFREQRES 0\n"), "filaments");
    EXPECT_NEAR(filaments, surface, 0.05 * surface);
}

}  // namespace
