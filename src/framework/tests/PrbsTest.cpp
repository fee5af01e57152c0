#include "framework/Prbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Seed(const char* bits) {
    std::vector<unsigned char> reg;
    for (const char* c = bits; *c != '\0'; ++c) reg.push_back(*c == '1' ? 1 : 0);
    return reg;
}

QString Generate(int order, int lastIndex, const char* seed) {
    std::vector<unsigned char> reg = Seed(seed);
    QString out;
    EXPECT_TRUE(GeneratePrbs(order, lastIndex, out, reg.data(), reg.size())) << order;
    return out;
}

// Prime factors of n by trial division (n < 2^25 here).
std::vector<std::uint32_t> PrimeFactors(std::uint32_t n) {
    std::vector<std::uint32_t> factors;
    for (std::uint32_t p = 2; p * p <= n; ++p) {
        if (n % p != 0) continue;
        factors.push_back(p);
        while (n % p == 0) n /= p;
    }
    if (n > 1) factors.push_back(n);
    return factors;
}

TEST(Prbs, KnownPatternsFromSeeds) {
    struct Case {
        int order;
        int lastIndex;
        const char* seed;
        const char* expected;
    };
    const Case cases[] = {
        {7, 15, "1111111", "0101010011001110"},
        {2, 6, "01", "1011011"},
        {3, 7, "001", "11010011"},
        // An all-zero register stays zero.
        {7, 15, "0000000", "0000000000000000"},
        {30, 4, "000000000000000000000000000000", "00000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generate(c.order, c.lastIndex, c.seed), c.expected) << c.order;
}

TEST(Prbs, Order7FollowsItsRecurrence) {
    // s[k] = s[k-7] XOR s[k-1], with the seed standing for s[-7..-1].
    const QString out = Generate(7, 299, "1011001");
    std::string s = "1011001" + out.toStdString();
    for (std::size_t k = 7; k < s.size(); ++k)
        ASSERT_EQ(s[k] - '0', (s[k - 7] - '0') ^ (s[k - 1] - '0')) << k;
}

TEST(Prbs, MaximalPeriodForOrders2To24) {
    // The register state after m bits is the last `order` bits; it equals the seed again after
    // 2^N - 1 bits and after no proper divisor P/q of it, so the period is exactly 2^N - 1.
    for (int order = 2; order <= 24; ++order) {
        const std::uint32_t period = (1u << order) - 1;
        std::vector<unsigned char> reg(order, 0);
        reg[0] = 1;
        // Chunks of a whole number of register lengths continue the sequence from the
        // register left behind.
        const int chunk = order * (kMaxPrbsLastIndex / order);
        QString out;
        while (static_cast<std::uint32_t>(out.size()) < period) {
            const int count = std::min<std::uint32_t>(chunk, period - out.size());
            ASSERT_TRUE(GeneratePrbs(order, count - 1, out, reg.data(), reg.size()));
        }
        ASSERT_EQ(static_cast<std::uint32_t>(out.size()), period);
        std::string all(order, '0');
        all[0] = '1';
        all += out.toStdString();
        auto stateAt = [&](std::uint32_t m) { return all.substr(m, order); };
        EXPECT_EQ(stateAt(period), stateAt(0)) << "order " << order;
        for (std::uint32_t q : PrimeFactors(period))
            EXPECT_NE(stateAt(period / q), stateAt(0)) << "order " << order << " q " << q;
        // A maximal-length sequence holds 2^(N-1) ones per period.
        EXPECT_EQ(static_cast<std::uint32_t>(out.count(QLatin1Char('1'))), 1u << (order - 1))
            << "order " << order;
    }
}

TEST(Prbs, RefusesBadOrdersWithTheirMessages) {
    struct Case {
        int order;
        const char* message;
    };
    const Case cases[] = {
        {0, "Number of register stages must be bigger than 1\n"},
        {1, "Number of register stages must be bigger than 1\n"},
        {31, "Number of register stages must not exceed 30\n"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> reg(40, 1);
        QString out = QStringLiteral("x");
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(GeneratePrbs(c.order, 10, out, reg.data(), reg.size()));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(out, QStringLiteral("x")) << "nothing appended for order " << c.order;
    }
    std::vector<unsigned char> reg(30, 1);
    QString out;
    EXPECT_TRUE(GeneratePrbs(30, 99, out, reg.data(), reg.size()));
    EXPECT_EQ(out.size(), 100);
}

TEST(Prbs, RefusesShortRegister) {
    std::vector<unsigned char> shortReg(6, 1);
    QString out;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(GeneratePrbs(7, 10, out, shortReg.data(), shortReg.size()));
    EXPECT_FALSE(GeneratePrbs(7, 10, out, nullptr, 7));
    const std::string messages = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(messages.find("order 7 needs 7"), std::string::npos) << messages;
    EXPECT_TRUE(out.isEmpty());
}

TEST(Prbs, OnlyBitZeroOfARegisterElementCounts) {
    // 2 is a zero bit, 3 a one bit.
    std::vector<unsigned char> evens(7, 2);
    QString out;
    ASSERT_TRUE(GeneratePrbs(7, 9, out, evens.data(), evens.size()));
    EXPECT_EQ(out, QStringLiteral("0000000000"));
    std::vector<unsigned char> odds(7, 3);
    out.clear();
    ASSERT_TRUE(GeneratePrbs(7, 15, out, odds.data(), odds.size()));
    EXPECT_EQ(out, QStringLiteral("0101010011001110"));
}

TEST(Prbs, NegativeLastIndexAppendsNothingAndALongerPatternIsRefusedWhole) {
    std::vector<unsigned char> reg(7, 1);
    QString out = QStringLiteral("keep");
    EXPECT_TRUE(GeneratePrbs(7, -1, out, reg.data(), reg.size()));
    EXPECT_EQ(out, QStringLiteral("keep"));

    // The longest pattern (order 24's 2^24 - 1 as last index) is written whole; one bit more is
    // refused with the limit named, nothing appended.
    std::vector<unsigned char> reg24(24, 1);
    QString longest;
    ASSERT_TRUE(GeneratePrbs(24, kMaxPrbsLastIndex, longest, reg24.data(), reg24.size()));
    EXPECT_EQ(longest.size(), 16777216);
    for (const int lastIndex : {kMaxPrbsLastIndex + 1, 3 * kMaxPrbsLastIndex}) {
        std::vector<unsigned char> reg30(30, 1);
        QString refused = QStringLiteral("keep");
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(GeneratePrbs(30, lastIndex, refused, reg30.data(), reg30.size()));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Pattern length must not exceed 16777215\n");
        EXPECT_EQ(refused, QStringLiteral("keep")) << lastIndex;
    }
}

TEST(Prbs, AppendsAfterExistingTextAndLeavesRegisterForContinuation) {
    // Two runs of 8 + 8 bits through the same register equal one run of 16.
    std::vector<unsigned char> reg = Seed("1111111");
    QString out = QStringLiteral("ab");
    ASSERT_TRUE(GeneratePrbs(7, 6, out, reg.data(), reg.size()));
    // After 7 outputs the write position is back at 0, so a new call continues the sequence.
    ASSERT_TRUE(GeneratePrbs(7, 8, out, reg.data(), reg.size()));
    EXPECT_EQ(out, QStringLiteral("ab0101010011001110"));
}

}  // namespace

// The seed a stored pattern began from comes back from the pattern alone: the known patterns
// above, and a seed of every order run forward and read back.
TEST(Prbs, SeedOfAPatternIsTheSeedThatMadeIt) {
    EXPECT_EQ(PrbsSeedOf(7, "0101010011001110"), "1111111");
    EXPECT_EQ(PrbsSeedOf(2, "1011011"), "01");
    EXPECT_EQ(PrbsSeedOf(3, "11010011"), "001");
    for (int order = 2; order <= kMaxPrbsOrder; ++order) {
        QString seed;
        for (int i = 0; i < order; ++i) seed += QLatin1Char((i * 7 + order) % 3 == 0 ? '1' : '0');
        const QString pattern = Generate(order, 2 * order + 5, seed.toLatin1().constData());
        EXPECT_EQ(PrbsSeedOf(order, pattern), seed) << order;
    }
}

TEST(Prbs, SeedOfSomethingElseIsEmpty) {
    const QString order9 = Generate(9, 510, "011100100");
    EXPECT_EQ(PrbsSeedOf(9, order9), "011100100");
    QString flipped = order9;
    flipped[300] = flipped[300] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(PrbsSeedOf(9, flipped), "");        // a bit the register does not make
    EXPECT_EQ(PrbsSeedOf(7, order9), "");         // another order's sequence
    EXPECT_EQ(PrbsSeedOf(9, order9.left(8)), "");  // shorter than the register
    EXPECT_EQ(PrbsSeedOf(9, order9.left(20) + "2"), "");
    EXPECT_EQ(PrbsSeedOf(1, "0101"), "");
    EXPECT_EQ(PrbsSeedOf(31, order9), "");
}
