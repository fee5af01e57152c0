#include "framework/Prbs.h"

#include <array>
#include <iostream>
#include <vector>

namespace {

constexpr int kTapColumns = 21;

// One row per order 1..30: the order, the further tap delays in descending order, zeros, and in
// the last slot the number of taps in use. Each row's polynomial is primitive, so a non-zero
// seed gives a sequence of period 2^N - 1.
constexpr int kPrbsTaps[kMaxPrbsOrder][kTapColumns] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {8, 6, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {10, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {11, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {12, 7, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {13, 4, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {14, 12, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {15, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {16, 5, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {18, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {19, 6, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {20, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {21, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {22, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {23, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {24, 4, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {25, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {26, 8, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {27, 8, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    {28, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {29, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {30, 16, 15, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
};

}  // namespace

bool GeneratePrbs(int order, int lastIndex, QString& out, unsigned char* reg, std::size_t regSize) {
    if (order <= 1) {
        std::cout << "Number of register stages must be bigger than 1" << std::endl;
        return false;
    }
    if (order > kMaxPrbsOrder) {
        std::cout << "Number of register stages must not exceed " << kMaxPrbsOrder << std::endl;
        return false;
    }
    if (reg == nullptr || regSize < static_cast<std::size_t>(order)) {
        std::cout << "Register buffer holds " << (reg == nullptr ? 0 : regSize)
                  << " elements; order " << order << " needs " << order << std::endl;
        return false;
    }
    if (lastIndex > kMaxPrbsLastIndex) {
        std::cout << "Pattern length must not exceed " << kMaxPrbsLastIndex << std::endl;
        return false;
    }
    if (lastIndex < 0) return true;

    const int* row = kPrbsTaps[order - 1];
    const int tapCount = row[kTapColumns - 1];
    // reg[p] holds the bit produced order steps ago, reg[(p + order - t) % order] the one t steps
    // ago; stepping a pointer to each tap avoids a modulo per tap and bit.
    std::array<int, kTapColumns> offsets{};
    for (int i = 0; i < tapCount; ++i) offsets[i] = order - row[i];

    const int count = lastIndex + 1;
    const int start = out.size();
    out.resize(start + count);
    QChar* dst = out.data() + start;
    int p = 0;
    for (int k = 0; k < count; ++k) {
        int d = 0;
        for (int i = 0; i < tapCount; ++i) {
            int index = p + offsets[i];
            if (index >= order) index -= order;
            d ^= reg[index] & 1;
        }
        reg[p] = static_cast<unsigned char>(d);
        dst[k] = QLatin1Char(d != 0 ? '1' : '0');
        if (++p == order) p = 0;
    }
    return true;
}

QString PrbsSeedOf(int order, const QString& pattern) {
    if (order <= 1 || order > kMaxPrbsOrder || pattern.size() < order ||
        pattern.size() - 1 > kMaxPrbsLastIndex)
        return QString();
    for (const QChar c : pattern)
        if (c != QLatin1Char('0') && c != QLatin1Char('1')) return QString();
    const int* row = kPrbsTaps[order - 1];
    const int tapCount = row[kTapColumns - 1];
    // s[k] = XOR of s[k - t] over the taps, the largest tap being the order itself, so
    // s[k - order] = s[k] XOR the other taps' bits. Seed element j is s[j - order]; going down
    // from the last, the bits a tap reaches before the pattern are seed elements found already.
    std::vector<unsigned char> seed(static_cast<std::size_t>(order), 0);
    auto bit = [&](int k) {
        return k >= 0 ? (pattern.at(k) == QLatin1Char('1') ? 1 : 0) : seed[k + order];
    };
    for (int k = order - 1; k >= 0; --k) {
        int d = bit(k);
        for (int i = 1; i < tapCount; ++i) d ^= bit(k - row[i]);
        seed[k] = static_cast<unsigned char>(d);
    }
    QString regenerated;
    std::vector<unsigned char> reg = seed;
    if (!GeneratePrbs(order, pattern.size() - 1, regenerated, reg.data(), reg.size()) ||
        regenerated != pattern)
        return QString();
    QString text;
    for (unsigned char b : seed) text += QLatin1Char(b != 0 ? '1' : '0');
    return text;
}
