/*
 * Drives a solver session through its C-style calls and checks the fields, return codes and
 * messages it leaves behind. Tests fill a session with terminals, points or boxes, then group
 * them, look them up or run a solver. The recovery test plugs in a fake engine whose cells follow
 * simple formulas, so the scaled R, L, G and C can be worked out by hand. Engines and the recover
 * counter outlive a session, so the tests that use them reset them.
 */
#include "SessionRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Ties the release to scope, so a test that leaves early at a failed ASSERT still gives its
// session back.
struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
using SessionPtr = std::unique_ptr<orlaSession, SessionDeleter>;

SessionPtr newSession() {
    orlaSession* s = nullptr;
    EXPECT_EQ(inductSessionCreate(&s, "ses"), 0);
    return SessionPtr(s);
}

// Reads the slice of ids that sessionGroupTerminals filled, so grouping must come first. Sorting
// keeps the checks independent of the order inside a group.
std::vector<int> members(const orlaSession* s, int group) {
    std::vector<int> m(s->groupMembers[group], s->groupMembers[group] + s->groupSizes[group]);
    std::sort(m.begin(), m.end());
    return m;
}

TEST(SessionTest, TerminalLabelsBecomeSortedGroups) {
    SessionPtr s = newSession();
    // Adds ids 30, 10, 30, 20 under labels 3, 1, 3, 2. Index 2 is therefore label 3, and id 30
    // stays in it twice.
    for (int label : {3, 1, 3, 2}) sessionAddTerminal(s.get(), label * 10, 0, label);
    sessionGroupTerminals(s.get());
    ASSERT_EQ(s->groupCount, 3);
    EXPECT_EQ(s->groupLabels[0], 1);
    EXPECT_EQ(s->groupLabels[2], 3);
    EXPECT_EQ(members(s.get(), 2), (std::vector<int>{30, 30}));
}

TEST(SessionTest, ConnectedPointsJoinTheirTerminalsGroup) {
    SessionPtr s = newSession();
    const SessionPoint p{0, 0, 0};
    for (int id : {1, 2, 3, 4}) sessionAddPoint(s.get(), &p, id);
    // The chain 1-2, 2-3 pulls points 2 and 3 into label 5's group through the terminal on point
    // 1; point 4 has no connection and stands alone under label 6.
    sessionAddConnection(s.get(), 1, 2);
    sessionAddConnection(s.get(), 2, 3);
    sessionAddTerminal(s.get(), 1, 0, 5);
    sessionAddTerminal(s.get(), 4, 0, 6);
    sessionGroupTerminals(s.get());
    ASSERT_EQ(s->groupCount, 2);
    EXPECT_EQ(members(s.get(), 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(members(s.get(), 1), (std::vector<int>{4}));
}

TEST(SessionTest, MessagesAndCodesOfFailedOperations) {
    SessionPtr s = newSession();
    EXPECT_EQ(sessionDeleteInput(s.get(), 1), -2);
    EXPECT_STREQ(s->message, "-W- No Geometry Exists");
    const SessionBox box{0, 1, 0, 1, 1, 5.8e7};
    int id = 0;
    ASSERT_EQ(sessionAddInput(s.get(), &box, 0, 0, &id), 0);
    EXPECT_EQ(id, 1);
    // The code is the same -2 as on the empty session, so the message alone tells the two cases
    // apart.
    EXPECT_EQ(sessionDeleteInput(s.get(), 7), -2);
    EXPECT_STREQ(s->message, "-W- Not a Valid Id");
    EXPECT_EQ(sessionAddInput(s.get(), &box, 9, 0, &id), -1);
    EXPECT_STREQ(s->message, "-E- Unrecognized Input Data Struct");
    EXPECT_EQ(sessionGetResult(s.get(), 6), nullptr);
    EXPECT_STREQ(s->message, "-E- Undefined Result Code");
    EXPECT_EQ(sessionSetParameter(s.get(), 1, 99), -1);
    EXPECT_STREQ(s->message, "-E- invalid parameter code");
    s->solverCode = 9;
    EXPECT_EQ(runSessionSolver(s.get()), -1);
    EXPECT_STREQ(s->message, "-E- Unknown Solver");
}

TEST(SessionTest, BoxLookupAndBoundingBox) {
    SessionPtr s = newSession();
    const SessionBox conductor{0, 2, 0, 1, 1, 5.8e7}, dielectric{-5, 5, -1, 3, 4.2, 0};
    int id = 0;
    sessionAddInput(s.get(), &dielectric, 0, 1, &id);
    sessionAddInput(s.get(), &conductor, 0, 0, &id);
    const SessionPoint inside{1, 0, 0.5};
    sessionAddPoint(s.get(), &inside, 42);
    EXPECT_EQ(sessionBoxIdOfPoint(s.get(), 42), 2);
    ASSERT_NE(sessionFindBoxAt(s.get(), &inside), nullptr);
    double x0, x1, z0, z1;
    ASSERT_EQ(sessionBoundingBox(s.get(), 0, &x0, &x1, &z0, &z1), 0);
    EXPECT_EQ(x0, -5);
    EXPECT_EQ(z1, 3);
}

// A fake engine: result cells r*10+c (resistance) and 2*pi*1000*f*(r+c+1) (reactance).
int fakeEngine(orlaSession* s) {
    sessionAllocResult(s, s->gMode ? 3 : (s->solverCode == 1 ? 0 : 2));
    const int n = s->resultSize;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int cell = r * n + c;
            // Type 2 holds one real number per cell; the other types hold a real and imaginary
            // pair, hence the doubled index below.
            if (s->resultType == 2) {
                s->result[cell] = r == c ? 2e-12 : -1e-12;
            } else {
                s->result[2 * cell] = r * 10 + c;
                // Being proportional to the frequency, the reactance yields the same L at any
                // frequency: cell (2,2) gives 2 + 2 + 1 = 5.
                s->result[2 * cell + 1] = 2 * M_PI * 1000 * s->frequency * (r + c + 1);
            }
        }
    return 0;
}

TEST(SessionTest, RecoverResultsScalesEveryMatrixAndLeavesGZeroWhenLossless) {
    SessionPtr s = newSession();
    setSessionEngines(SessionEngines{fakeEngine, fakeEngine, nullptr, nullptr});
    resetRecoverCounter();
    for (int label : {1, 2, 3}) sessionAddTerminal(s.get(), label, 0, label);
    s->loopMode = 1;
    s->backPlane.present = 1;
    s->scale = 1e6;  // 1 m in micrometres: s = scale * unit = 1
    RlgcResult* h = nullptr;
    allocRlgcResult(0, &h);
    // The holder was allocated with size 0, so recoverResults must size it and its matrices
    // itself.
    ASSERT_EQ(recoverResults(s.get(), 1, 0, 1e9, h), 0);
    ASSERT_EQ(h->count, 3);  // loop mode with a plane: n = groupCount
    EXPECT_DOUBLE_EQ(h->C[0][0], 2e-12 * 0.01 * 1e12);  // pF/cm
    EXPECT_DOUBLE_EQ(h->R[1][2], 12 * 0.01);
    EXPECT_NEAR(h->L[2][2], 5 * 0.01, 1e-12);
    // Compared exactly: a G taken from the fake engine would start from 0 * 10 + 1 = 1 in this
    // cell.
    EXPECT_EQ(h->G[0][1], 0.0);
    freeRlgcResult(h);
    setSessionEngines(SessionEngines{});
    resetRecoverCounter();
}

TEST(SessionTest, MissingEngineIsAFailedSolveNotACrash) {
    SessionPtr s = newSession();
    setSessionEngines(SessionEngines{});
    s->solverCode = 1;
    EXPECT_EQ(runSessionSolver(s.get()), -1);
    RlgcResult* h = nullptr;
    allocRlgcResult(0, &h);
    EXPECT_EQ(recoverResults(s.get(), 1, 0, 1e9, h), -1);
    EXPECT_EQ(recoverResults(s.get(), 1, 0, 1e9, nullptr), -1);
    freeRlgcResult(h);
    resetRecoverCounter();
}

}  // namespace
