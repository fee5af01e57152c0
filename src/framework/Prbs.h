#pragma once

#include <QString>

#include <cstddef>

// Pseudo-random binary sequences of the transmitter's bit stream, written as texts of "0"/"1".

// Longest pattern the generator produces: the longest length the Bit Stream tab offers, 2^24 - 1
// (order 24), so every default length is written whole. A longer one is refused, never cut.
constexpr int kMaxPrbsLastIndex = 16777215;
constexpr int kMaxPrbsOrder = 30;

// Runs the shift register of the given order (2..30) from the seed in reg[0..order-1] (element j
// is the bit produced order - j steps before the first output bit) and appends lastIndex + 1
// bits to out; reg holds the final register state afterwards. An all-zero seed stays zero and
// gives only "0" bits. Refused with a message on the standard output and nothing appended: an
// order outside 2..30, a register of fewer than order elements, a lastIndex above
// kMaxPrbsLastIndex. A negative lastIndex appends nothing and succeeds.
bool GeneratePrbs(int order, int lastIndex, QString& out, unsigned char* reg, std::size_t regSize);

// The seed (in the register form GeneratePrbs takes, as "0"/"1" characters) from which the
// generator of `order` makes `pattern`; empty when the order is outside 2..30 or the pattern is
// not such a sequence of that order (too short, other characters, or bits the register does not
// make).
QString PrbsSeedOf(int order, const QString& pattern);
