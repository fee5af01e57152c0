#include "zvx_edge_accumulate/EdgeAccumulate.h"

#include <cmath>

namespace zvx {
namespace {

// Position of 0-based edge u as a sample index (the conversion truncates).
long long position(const EdgeInputs& in, size_t u) {
    return static_cast<long long>(std::trunc(in.positions[u]));
}

// 0-based index of the first tail edge: the edge right after the last group is never added.
size_t firstTailEdge(const EdgeInputs& in) {
    return static_cast<size_t>(in.groupStarts[in.groups - 1]) + kGroupEdges;
}

}  // namespace

void checkEdges(const EdgeInputs& in, size_t samples, const Refusal& groupRefusal,
                const Refusal& spanRefusal) {
    if (in.groups == 0) return;
    if (in.length == 0) refuse(spanRefusal);  // r[R - 1] is read for every edge
    const auto r = static_cast<long long>(in.length);
    auto checkedPosition = [&](size_t u) {
        return checkedIndex(in.positions[u], 0, kMaxIndex, spanRefusal);
    };
    // Edges b - 1 .. b + 9 (1-based) must exist: b from 2 to E - 9.
    const auto lastStart =
        static_cast<long long>(in.edges) - static_cast<long long>(kGroupEdges) + 1;
    for (size_t g = 0; g < in.groups; ++g) {
        auto b = static_cast<size_t>(checkedIndex(in.groupStarts[g], 2, lastStart, groupRefusal));
        long long groupEnd = checkedPosition(b + 8) + r - 1;  // edge b + 9, 0-based b + 8
        long long before = checkedPosition(b - 2);            // edge b - 1
        requireSpan(before + r - 2, before + r - 1, samples, spanRefusal);  // the base sample
        requireSpan(before + r - 1, groupEnd, samples, spanRefusal);
        for (size_t u = b - 1; u < b - 1 + kGroupEdges; ++u) {
            long long p = checkedPosition(u);
            requireSpan(p - 1, p - 1 + r, samples, spanRefusal);
            requireSpan(p + r - 1, groupEnd, samples, spanRefusal);
        }
    }
    for (size_t u = firstTailEdge(in); u < in.edges; ++u) {
        long long p = checkedPosition(u);
        checkedPosition(u - 1);  // its base is read below the window, so inside the waveform
        requireSpan(p, p + r, samples, spanRefusal);
    }
}

void accumulateEdges(const EdgeInputs& in, double* out) {
    if (in.groups == 0) return;
    const size_t r = in.length;
    const double* resp = in.response;
    const double last = resp[r - 1];
    for (size_t g = 0; g < in.groups; ++g) {
        auto b = static_cast<size_t>(in.groupStarts[g]);  // 1-based; edge e is 0-based e - 1
        auto groupEnd = static_cast<size_t>(position(in, b + 8)) + r - 1;
        auto before = static_cast<size_t>(position(in, b - 2));
        // The last sample of edge b - 1's window is held across the group.
        double base = out[before + r - 2];
        for (size_t k = before + r - 1; k < groupEnd; ++k) out[k] = base;
        for (size_t u = b - 1; u < b - 1 + kGroupEdges; ++u) {
            double w = in.weights[u];
            auto start = static_cast<size_t>(position(in, u)) - 1;
            for (size_t k = 0; k < r; ++k) out[start + k] += w * resp[k];
            for (size_t k = start + r; k < groupEnd; ++k) out[k] += w * last;
        }
    }
    for (size_t u = firstTailEdge(in); u < in.edges; ++u) {
        auto p = static_cast<size_t>(position(in, u));
        auto baseIndex = static_cast<size_t>(position(in, u - 1)) + r - 1;
        double w = in.weights[u];
        // The base is read at the moment it is needed: it may lie inside this window.
        for (size_t j = p; j < p + r; ++j) {
            out[j] = w * resp[j - p] + (j > baseIndex ? out[baseIndex] : out[j]);
        }
    }
}

}  // namespace zvx
