#pragma once

#include <QString>

#include <cstddef>

// 8b/10b coding of the transmitter's bit stream (data code groups Dx.y of IEEE 802.3
// clause 36), written as a text of "0"/"1" in the order of transmission a b c d e i f g h j.

// One code group: the ten bits in order of transmission and the group's disparity (ones minus
// zeros: 0, +2 or -2).
struct CodeGroup8b10b {
    int bits[10];
    int disparity;
};

// The data code group of an octet for the current running disparity (+1 or -1).
const CodeGroup8b10b& DataCodeGroup(int octet, int runningDisparity);

// The twelve control code groups K28.0..K28.7, K23.7, K27.7, K29.7, K30.7 (index 0..11) for
// the current running disparity. The coder sends none; they complete the code for checks.
constexpr int kControlCodeCount = 12;
const CodeGroup8b10b& ControlCodeGroup(int index, int runningDisparity);

// Appends "0" and then floor(length / 10) code groups to out, starting at running disparity +1.
// Octet k is formed from buffer elements 8k+1..8k+8 (each modulo 2, the first the most
// significant bit); element 0 is never read. A buffer of fewer than 8 * floor(length / 10) + 1
// elements is refused: nothing is appended and the result is false.
bool Encode8b10b(const unsigned char* buffer, std::size_t bufferSize, QString& out, int length);
