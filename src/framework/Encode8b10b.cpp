#include "framework/Encode8b10b.h"

#include <QByteArray>

#include <array>

namespace {

// Sub-block codes as bit strings in transmission order; column 0 for RD-, column 1 for RD+.
// 5b/6b (abcdei) by the five low bits EDCBA of the octet.
constexpr const char* kSixBit[32][2] = {
    {"100111", "011000"}, {"011101", "100010"}, {"101101", "010010"}, {"110001", "110001"},
    {"110101", "001010"}, {"101001", "101001"}, {"011001", "011001"}, {"111000", "000111"},
    {"111001", "000110"}, {"100101", "100101"}, {"010101", "010101"}, {"110100", "110100"},
    {"001101", "001101"}, {"101100", "101100"}, {"011100", "011100"}, {"010111", "101000"},
    {"011011", "100100"}, {"100011", "100011"}, {"010011", "010011"}, {"110010", "110010"},
    {"001011", "001011"}, {"101010", "101010"}, {"011010", "011010"}, {"111010", "000101"},
    {"110011", "001100"}, {"100110", "100110"}, {"010110", "010110"}, {"110110", "001001"},
    {"001110", "001110"}, {"101110", "010001"}, {"011110", "100001"}, {"101011", "010100"},
};
// 3b/4b (fghj) by the three high bits HGF, for the running disparity after the 6b sub-block;
// row 8 is the alternate A7.
constexpr const char* kFourBit[9][2] = {
    {"1011", "0100"}, {"1001", "1001"}, {"0101", "0101"}, {"1100", "0011"}, {"1101", "0010"},
    {"1010", "1010"}, {"0110", "0110"}, {"1110", "0001"}, {"0111", "1000"},
};
// Control code groups as whole groups: K28.0..K28.7, K23.7, K27.7, K29.7, K30.7.
constexpr const char* kControl[kControlCodeCount][2] = {
    {"0011110100", "1100001011"}, {"0011111001", "1100000110"}, {"0011110101", "1100001010"},
    {"0011110011", "1100001100"}, {"0011110010", "1100001101"}, {"0011111010", "1100000101"},
    {"0011110110", "1100001001"}, {"0011111000", "1100000111"}, {"1110101000", "0001010111"},
    {"1101101000", "0010010111"}, {"1011101000", "0100010111"}, {"0111101000", "1000010111"},
};

int Disparity(const char* bits) {
    int d = 0;
    for (const char* c = bits; *c != '\0'; ++c) d += *c == '1' ? 1 : -1;
    return d;
}

CodeGroup8b10b Group(const char* six, const char* four) {
    CodeGroup8b10b group{};
    for (int i = 0; i < 6; ++i) group.bits[i] = six[i] == '1' ? 1 : 0;
    for (int i = 0; i < 4; ++i) group.bits[6 + i] = four[i] == '1' ? 1 : 0;
    group.disparity = Disparity(six) + Disparity(four);
    return group;
}

// Rows 0..255 for RD+ (table 0) and RD- (table 1).
struct Tables {
    std::array<std::array<CodeGroup8b10b, 256>, 2> data;
    std::array<std::array<CodeGroup8b10b, kControlCodeCount>, 2> control;

    Tables() {
        for (int table = 0; table < 2; ++table) {
            const int rd = table == 0 ? +1 : -1;
            for (int octet = 0; octet < 256; ++octet) {
                const int x = octet & 0x1f;
                const int y = octet >> 5;
                const char* six = kSixBit[x][rd > 0 ? 1 : 0];
                // A non-neutral 6b sub-block flips the running disparity for the 4b one.
                const int rdMid = Disparity(six) == 0 ? rd : -rd;
                // D.x.A7 avoids a run of five equal bits across the sub-block boundary.
                const bool alternate = y == 7 && ((rdMid < 0 && (x == 17 || x == 18 || x == 20)) ||
                                                  (rdMid > 0 && (x == 11 || x == 13 || x == 14)));
                const char* four = kFourBit[alternate ? 8 : y][rdMid > 0 ? 1 : 0];
                data[table][octet] = Group(six, four);
            }
            for (int k = 0; k < kControlCodeCount; ++k) {
                const char* whole = kControl[k][rd > 0 ? 1 : 0];
                const QByteArray text(whole);
                control[table][k] = Group(text.left(6).constData(), text.mid(6).constData());
            }
        }
    }
};

const Tables& CodeTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

const CodeGroup8b10b& DataCodeGroup(int octet, int runningDisparity) {
    return CodeTables().data[runningDisparity > 0 ? 0 : 1][octet & 0xff];
}

const CodeGroup8b10b& ControlCodeGroup(int index, int runningDisparity) {
    return CodeTables().control[runningDisparity > 0 ? 0 : 1][index];
}

bool Encode8b10b(const unsigned char* buffer, std::size_t bufferSize, QString& out, int length) {
    const int groups = length > 0 ? length / 10 : 0;
    const std::size_t needed = 8 * static_cast<std::size_t>(groups) + 1;
    if (groups > 0 && (buffer == nullptr || bufferSize < needed)) return false;

    const int start = out.size();
    out.resize(start + 1 + 10 * groups);
    QChar* dst = out.data() + start;
    *dst++ = QLatin1Char('0');
    // The coder starts at RD +1, not at the -1 a transmitter uses after power-on.
    int rd = +1;
    const Tables& tables = CodeTables();
    for (int k = 0; k < groups; ++k) {
        const unsigned char* bits = buffer + 8 * k + 1;
        int octet = 0;
        for (int i = 0; i < 8; ++i) octet = (octet << 1) | (bits[i] & 1);
        const CodeGroup8b10b& group = tables.data[rd > 0 ? 0 : 1][octet];
        for (int i = 0; i < 10; ++i) *dst++ = QLatin1Char(group.bits[i] != 0 ? '1' : '0');
        rd += group.disparity;
    }
    return true;
}
