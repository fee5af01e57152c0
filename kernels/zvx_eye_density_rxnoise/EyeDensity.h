// Eye-diagram density images from a coarsely sampled int16 waveform walked at a fine step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvx {

struct EyeWalk {
    const std::int16_t* x;  // coarse sample k at fine time (k + 1) * dt
    size_t samples;
    long long reduce;  // n_reduce, coarse samples per unit interval
    long long nsp;     // fine steps per unit interval
    long long dt;      // fine steps per coarse sample, at least 1
    long long bins;    // rows of each image
};

// Coarse interval (u - 1 .. u) that holds the start of the walk of a position; false when
// the position is no number or too large to be one.
bool eyeStartInterval(const EyeWalk& walk, double position, long long* u);

// True when every coarse sample the walk from interval u reads, and the decision sample, lie
// inside the waveform (samples u - 1 .. u + 2 n_reduce + 1).
bool eyeWalkInside(const EyeWalk& walk, long long u);

// Adds one count per visited column to above (trace one unit interval later above offsets[0])
// or below; both are bins x 2 nsp, column-major. Every position passed eyeWalkInside.
void eyeDensity(const EyeWalk& walk, const double* positions, const std::int16_t* offsets,
                size_t count, double* above, double* below);

}  // namespace zvx
