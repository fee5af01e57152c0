#pragma once

#include <QString>

#include <cstddef>

// Pseudo-random binary sequences of the transmitter's bit stream, written as texts of "0"/"1".

// Longest pattern the generator produces: the last index is clamped to this, so a pattern holds
// at most kMaxPrbsLastIndex + 1 bits.
constexpr int kMaxPrbsLastIndex = 10000000;
constexpr int kMaxPrbsOrder = 30;

// Runs the shift register of the given order (2..30) from the seed in reg[0..order-1] (element j
// is the bit produced order - j steps before the first output bit) and appends lastIndex + 1
// bits to out; reg holds the final register state afterwards. Refused with a message on the
// standard output and nothing appended: an order outside 2..30, a register of fewer than order
// elements, an all-zero seed. A negative lastIndex appends nothing and succeeds.
bool GeneratePrbs(int order, int lastIndex, QString& out, unsigned char* reg, std::size_t regSize);
