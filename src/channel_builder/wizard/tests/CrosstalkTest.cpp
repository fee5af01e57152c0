/*
 * Checks the text functions behind the crosstalk table: proposing the k-th aggressor from the TX
 * vector, and turning stored port params back into rows. They work on plain strings, so no page or
 * scene is needed.
 */
#include "channel_builder/wizard/Crosstalk.h"

#include <gtest/gtest.h>

namespace cb_wizard {
namespace {

// The ISI ports are taken out of the vector and the rest is cut into groups of the ISI side's
// size. For "3>>9" the rest is 1 2 4, so k = 3 gives [4]. With k at 2000000000, twice k no longer
// fits a 32-bit int, yet the answer must still be the empty proposal.
TEST(CrosstalkTest, ProposalsWalkTheRemainingTxVector) {
    const struct {
        const char* isi;
        const char* vector;
        int k;
        const char* proposed;
    } cases[] = {
        {"[1 2]>>[7 8]", "[1 2 3 4 5 6]", 1, "[3 4]>>[7 8]"},
        {"[1 2]>>[7 8]", "[1 2 3 4 5 6]", 2, "[5 6]>>[7 8]"},
        {"[1 2]>>[7 8]", "[1 2 3 4 5 6]", 3, "[]>>[]"},
        {"[5 6]>>[9 10]", "1 2 3 4 5 6", 2, "[3 4]>>[9 10]"},  // ISI ports at the end
        {"3>>9", "[1 2 3 4]", 3, "[4]>>[9]"},                  // single-ended
        {"[1 2] [7 8]", "[1 2 3 4]", 1, "[]>>[]"},             // edited by hand, no ">>"
        {"", "[1 2 3 4]", 1, "[]>>[]"},
        {"[]>>[]", "[1 2 3 4]", 1, "[]>>[]"},
        {"[1 2]>>[7 8]", "", 1, "[]>>[]"},
        {"[1 2]>>[7 8]", "[1 2 3 4]", 2000000000, "[]>>[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.isi) + " / " + c.vector + " / " + std::to_string(c.k));
        EXPECT_EQ(ProposeCrosstalk(QString::fromLatin1(c.isi), QString::fromLatin1(c.vector), c.k)
                      .toStdString(),
                  c.proposed);
    }
}

TEST(CrosstalkTest, StoredRowsAndIsiRestore) {
    EXPECT_EQ(IsiFromStoredPorts(QStringLiteral("[3 4]"), QStringLiteral("[9 10]")),
              QStringLiteral("[3 4]>>[9 10]"));
    EXPECT_EQ(IsiFromStoredPorts(QString(), QString()), QStringLiteral("[]>>[]"));
    // The empty entry between the semicolons is dropped, not kept as a blank row.
    EXPECT_EQ(StoredCrosstalkPorts(QStringLiteral("[5 6;;7 8]")), (QStringList{"5 6", "7 8"}));
    EXPECT_TRUE(StoredCrosstalkPorts(QString()).isEmpty());
    const QString many = QStringLiteral("1;").repeated(kMaxCrosstalkRows + 50);
    EXPECT_EQ(StoredCrosstalkPorts(many).size(), kMaxCrosstalkRows);
}

}  // namespace
}  // namespace cb_wizard
