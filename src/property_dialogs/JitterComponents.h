#pragma once

#include <QString>

// Jitter component rules of the jitter page, apart from any widget. Values in picoseconds.

// A component text (split variables already substituted) in picoseconds: empty counts as
// 1 ps, a text holding "UI" as that many unit intervals ("*UI" removed), anything else as
// seconds; unreadable numbers read as 0.
double JitterComponentPs(const QString& text, int unitIntervalPs);

// The complaint about random a, uniform b, bi-modal c and DCD d, or an empty text when they
// can be drawn: each must stay below half a unit interval, and a random part of 0 is refused
// next to any other part.
QString JitterComponentsProblem(double random, double uniform, double bimodal, double dcd,
                                int unitIntervalPs);
