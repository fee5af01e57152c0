#pragma once

// Shape tests of polygon outlines read from the input files.

// True when the closed outline of n points crosses or touches itself anywhere but at the
// shared corner of neighbouring edges (a bow tie, a loop wound twice, a corner on another edge).
// Outlines with fewer than three points or with non-finite coordinates are left to other
// checks and answer false.
bool polygonCrossesItself(const double* x, const double* z, int n);
