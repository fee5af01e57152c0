#include "framework/Encode8b10b.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string Bits(const CodeGroup8b10b& group) {
    std::string text;
    for (int bit : group.bits) text += bit != 0 ? '1' : '0';
    return text;
}

int CountDisparity(const std::string& bits) {
    int d = 0;
    for (char c : bits) d += c == '1' ? 1 : -1;
    return d;
}

int LongestRun(const std::string& bits) {
    int longest = 0;
    int run = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        run = (i > 0 && bits[i] == bits[i - 1]) ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Buffer element 0 is never read; the octets follow from element 1, most significant bit first.
std::vector<unsigned char> BufferOf(const std::string& bits) {
    std::vector<unsigned char> buffer(1, 7);
    for (char c : bits) buffer.push_back(c == '1' ? 1 : 0);
    return buffer;
}

QString Encode(const std::string& bits, int length) {
    const std::vector<unsigned char> buffer = BufferOf(bits);
    QString out;
    EXPECT_TRUE(Encode8b10b(buffer.data(), buffer.size(), out, length));
    return out;
}

TEST(Encode8b10b, KnownCodeGroups) {
    // D3.0 from RD+ (disparity -2), then D3.0 from RD-.
    EXPECT_EQ(Encode("0000001100000011", 20),
              "0"
              "1100010100"
              "1100011011");
    // D31.7 from RD+ leaves RD at +1, so the next D0.0 is also taken from RD+.
    EXPECT_EQ(Encode("1111111100000000", 20),
              "0"
              "0101001110"
              "0110001011");
    // D0.0 is neutral from RD+: the second group again comes from RD+.
    EXPECT_EQ(Encode("0000000000000000", 20),
              "0"
              "0110001011"
              "0110001011");
    // Elements are read modulo 2.
    const std::vector<unsigned char> odd = {9, 3, 3, 3, 3, 3, 3, 3, 3};
    QString out;
    ASSERT_TRUE(Encode8b10b(odd.data(), odd.size(), out, 10));
    EXPECT_EQ(out, QString("0") + QString::fromStdString(Bits(DataCodeGroup(0xff, +1))));
}

TEST(Encode8b10b, OutputLengthIsOnePlusTenGroups) {
    const std::string bits(80, '1');
    for (int length : {-5, 0, 1, 9, 10, 19, 20, 95}) {
        const int groups = length > 0 ? length / 10 : 0;
        EXPECT_EQ(Encode(bits, length).size(), 1 + 10 * groups) << length;
    }
}

TEST(Encode8b10b, RefusesShortBuffer) {
    const std::vector<unsigned char> buffer(16, 1);  // 8 * 2 + 1 = 17 needed for L = 20
    QString out = QStringLiteral("x");
    EXPECT_FALSE(Encode8b10b(buffer.data(), buffer.size(), out, 20));
    EXPECT_EQ(out, QStringLiteral("x"));
    EXPECT_TRUE(Encode8b10b(buffer.data(), buffer.size(), out, 19));
    EXPECT_TRUE(Encode8b10b(nullptr, 0, out, 9));
}

TEST(Encode8b10b, TablesKeepRunningDisparityBalanced) {
    // From RD+ a group is neutral or -2, from RD- neutral or +2, for data and control codes; the
    // stored disparity is the counted one.
    for (int rd : {+1, -1}) {
        for (int octet = 0; octet < 256; ++octet) {
            const CodeGroup8b10b& group = DataCodeGroup(octet, rd);
            const int counted = CountDisparity(Bits(group));
            EXPECT_EQ(group.disparity, counted) << octet;
            EXPECT_TRUE(counted == 0 || counted == -2 * rd) << "D" << octet << " rd " << rd;
        }
        for (int k = 0; k < kControlCodeCount; ++k) {
            const int counted = CountDisparity(Bits(ControlCodeGroup(k, rd)));
            EXPECT_EQ(ControlCodeGroup(k, rd).disparity, counted);
            EXPECT_TRUE(counted == 0 || counted == -2 * rd) << "K" << k << " rd " << rd;
        }
    }
}

TEST(Encode8b10b, DataCodesDecodeUniquelyAndNeverFormACommaOrLongRun) {
    // Every code group names one octet whatever the disparity it was sent at.
    std::set<std::string> seen[256];
    std::set<std::string> all;
    for (int rd : {+1, -1})
        for (int octet = 0; octet < 256; ++octet)
            seen[octet].insert(Bits(DataCodeGroup(octet, rd)));
    for (int octet = 0; octet < 256; ++octet)
        for (const std::string& code : seen[octet]) EXPECT_TRUE(all.insert(code).second) << code;

    // Over any two consecutive data groups: at most five equal bits in a row and no comma
    // (0011111 or 1100000), so a receiver can align on the control codes alone. The alternate
    // D.x.A7 groups are what keeps this true.
    for (int rd : {+1, -1})
        for (int a = 0; a < 256; ++a) {
            const CodeGroup8b10b& first = DataCodeGroup(a, rd);
            const int next = rd + first.disparity;
            for (int b = 0; b < 256; ++b) {
                const std::string pair = Bits(first) + Bits(DataCodeGroup(b, next));
                ASSERT_LE(LongestRun(pair), 5) << a << " " << b << " rd " << rd;
                ASSERT_EQ(pair.find("0011111"), std::string::npos) << a << " " << b << " rd " << rd;
                ASSERT_EQ(pair.find("1100000"), std::string::npos) << a << " " << b << " rd " << rd;
            }
        }
    // K28.5 carries the comma in both disparities.
    EXPECT_NE(Bits(ControlCodeGroup(5, -1)).find("0011111"), std::string::npos);
    EXPECT_NE(Bits(ControlCodeGroup(5, +1)).find("1100000"), std::string::npos);
}

TEST(Encode8b10b, CodedStreamStaysWithinOneOfBalance) {
    std::string bits;
    for (int octet = 0; octet < 256; ++octet)
        for (int i = 7; i >= 0; --i) bits += ((octet >> i) & 1) != 0 ? '1' : '0';
    const QString out = Encode(bits, 2560);
    ASSERT_EQ(out.size(), 1 + 2560);
    int rd = +1;
    for (int k = 0; k < 256; ++k) {
        rd += CountDisparity(out.mid(1 + 10 * k, 10).toStdString());
        ASSERT_TRUE(rd == 1 || rd == -1) << "after group " << k;
    }
}

}  // namespace
