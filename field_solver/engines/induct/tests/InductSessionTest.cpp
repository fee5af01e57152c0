#include "InductSession.h"
#include "SessionRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
using SessionPtr = std::unique_ptr<orlaSession, SessionDeleter>;

constexpr double kCopper = 5.8e7;

// A session with one conductor box per entry (x from, x to; z 0..35 um), a point at each
// centre and a terminal with the given label; 1 m of line.
SessionPtr sessionWith(std::initializer_list<std::pair<double, int>> conductors, int loopMode,
                       double frequencyMHz) {
    orlaSession* raw = nullptr;
    EXPECT_EQ(inductSessionCreate(&raw, "ses"), 0);
    SessionPtr s(raw);
    sessionSetParameter(s.get(), 1, 2);
    sessionSetParameter(s.get(), frequencyMHz, 3);
    sessionSetParameter(s.get(), 1e6, 4);
    sessionSetParameter(s.get(), loopMode, 10);
    int point = 100;
    for (const auto& c : conductors) {
        const SessionBox box{c.first, c.first + 100, 0, 35, 1, kCopper};
        int id = 0;
        EXPECT_EQ(sessionAddInput(s.get(), &box, 0, 0, &id), 0);
        const SessionPoint centre{c.first + 50, 0, 17.5};
        sessionAddPoint(s.get(), &centre, point);
        sessionAddTerminal(s.get(), point, 0, c.second);
        ++point;
    }
    sessionGroupTerminals(s.get());
    return s;
}

std::string message(const orlaSession* s) {
    return s->message;
}

TEST(InductSessionTest, PlanesInPartialModeAreRefusedInOrder) {
    struct Case {
        int substrate, back, top;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, 1, "-E- Substrate and Partial Mode not Compatible"},
                          Case{0, 1, 1, "-E- Backplane and Partial Mode not Compatible"},
                          Case{0, 0, 1, "-E- Topplane and Partial Mode not Compatible"}}) {
        SessionPtr s = sessionWith({{0, 1}}, 0, 100);
        sessionSetParameter(s.get(), c.substrate, 11);
        sessionSetParameter(s.get(), c.back, 13);
        sessionSetParameter(s.get(), c.top, 12);
        EXPECT_EQ(runInductSolver(s.get()), -1);
        EXPECT_EQ(message(s.get()), c.text);
    }
}

TEST(InductSessionTest, NonBoxConductorIsUnsupported) {
    SessionPtr s = sessionWith({{0, 1}}, 0, 100);
    double x[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    const SessionPolygon polygon{3, x, z};
    ASSERT_EQ(sessionAddInput(s.get(), &polygon, 1, 0, nullptr), 0);
    EXPECT_EQ(runInductSolver(s.get()), -1);
    EXPECT_EQ(message(s.get()), "-E- Unsupported Geometry Type");
}

TEST(InductSessionTest, GroupMemberWithoutPointIsInvalid) {
    SessionPtr s = sessionWith({{0, 1}}, 0, 100);
    sessionAddTerminal(s.get(), 999, 0, 2);  // no point 999
    sessionGroupTerminals(s.get());
    EXPECT_EQ(runInductSolver(s.get()), -1);
    EXPECT_EQ(message(s.get()), "-E- Invalid Induct geometry");
}

TEST(InductSessionTest, PointOutsideEveryBoxIsWrongNodePosition) {
    SessionPtr s = sessionWith({{0, 1}}, 0, 100);
    const SessionPoint away{500, 0, 500};
    sessionAddPoint(s.get(), &away, 7);
    sessionAddTerminal(s.get(), 7, 0, 2);
    sessionGroupTerminals(s.get());
    EXPECT_EQ(runInductSolver(s.get()), -1);
    EXPECT_EQ(message(s.get()), "-E- Wrong Node Position");
}

TEST(InductSessionTest, LoopModeWithoutReturnOrPlaneIsAnError) {
    SessionPtr s = sessionWith({{0, 1}}, 1, 100);
    EXPECT_EQ(runInductSolver(s.get()), -1);
    EXPECT_EQ(message(s.get()), "-E- Loop Mode needs a return conductor or a plane");
}

// Partial mode with a return group: (n + 1) by (n + 1), the return conductor last; R and L
// come back through the session's result codes 0 and 1.
TEST(InductSessionTest, PartialModeWithReturnGroupGivesLargerMatrix) {
    SessionPtr s = sessionWith({{0, 1}, {300, 2}, {150, 0}}, 0, 10);
    sessionSetParameter(s.get(), 1, 21);  // one solve on the skin-depth cuts: mirror-exact
    ASSERT_EQ(runInductSolver(s.get()), 0) << message(s.get());
    ASSERT_EQ(s->resultSize, 3);
    double** r = sessionGetResult(s.get(), 0);
    double** l = sessionGetResult(s.get(), 1);
    ASSERT_NE(r, nullptr);
    // 10 MHz: skin depth 20.9 um, so R is above DC (4.926 ohm) but of that order.
    EXPECT_GT(r[0][0], 4.926);
    EXPECT_LT(r[0][0], 20.0);
    EXPECT_NEAR(r[0][0] / r[1][1], 1.0, 1e-6);
    // Partial self inductance of a 1 m bar: (mu0/2pi)(ln(2 l / g) - 1) with g = 0.2235 (w + h)
    // = 30.2 um (Grover) is 2020 nH; the skin effect lowers it a little.
    EXPECT_NEAR(l[0][0] / 2020.0, 1.0, 0.03);
    EXPECT_NEAR(l[0][2], l[2][0], 1e-9 * l[0][0]);
    sessionFreeResultArray(s.get(), r, 0);
    sessionFreeResultArray(s.get(), l, 1);
}

// At 0 Hz the engine gives the DC resistance and the low-frequency inductance; the session
// returns the inductance without dividing by a zero frequency.
TEST(InductSessionTest, ZeroFrequencyGivesDcResistanceAndFiniteInductance) {
    SessionPtr s = sessionWith({{0, 1}, {200, 0}}, 1, 0);
    ASSERT_EQ(runInductSolver(s.get()), 0) << message(s.get());
    ASSERT_EQ(s->resultSize, 1);
    double** r = sessionGetResult(s.get(), 0);
    double** l = sessionGetResult(s.get(), 1);
    // Loop of two 100 x 35 um bars in series: 2 x 4.926108 ohm.
    EXPECT_NEAR(r[0][0] / (2 / (kCopper * 100e-6 * 35e-6)), 1.0, 1e-9);
    EXPECT_TRUE(std::isfinite(l[0][0]));
    EXPECT_GT(l[0][0], 0);
    sessionFreeResultArray(s.get(), r, 0);
    sessionFreeResultArray(s.get(), l, 1);
}

TEST(InductSessionTest, ReachedThroughTheSolverDispatch) {
    SessionEngines engines{};
    engines.induct = runInductSolver;
    setSessionEngines(engines);
    SessionPtr s = sessionWith({{0, 1}, {200, 0}}, 1, 100);
    EXPECT_EQ(runSessionSolver(s.get()), 0) << message(s.get());
    EXPECT_EQ(s->resultType, 1);
    setSessionEngines(SessionEngines{});
}

}  // namespace
