#include "zvx_eye_density_rxnoise/EyeDensity.h"

#include <cmath>

namespace zvx {
namespace {

// The image columns of one walk: column c holds fine step c, row the level bin.
struct Image {
    double* cells;
    long long bins;
    long long size;  // cells
    long long base;  // row of level 0

    void count(long long column, double level) const {
        // A level off the column's rows is dropped, as the PDF kernels drop a sum off a pair's
        // grid: carried into the neighbouring column it would count at another time.
        const double row = std::trunc(base + level);
        if (!(row >= 0.0 && row < static_cast<double>(bins))) return;
        long long cell = column * bins + static_cast<long long>(row);
        if (cell >= 0 && cell < size) cells[cell] += 1.0;
    }
};

double startOf(const EyeWalk& walk, double position) {
    return position - static_cast<double>(walk.nsp);
}

}  // namespace

bool eyeStartInterval(const EyeWalk& walk, double position, long long* u) {
    double start = startOf(walk, position);
    double interval = std::floor(start * (1.0 / static_cast<double>(walk.dt)));
    if (!(interval >= -9.0e15 && interval <= 9.0e15)) return false;  // NaN fails both
    *u = static_cast<long long>(interval);
    return true;
}

bool eyeWalkInside(const EyeWalk& walk, long long u) {
    long long samples = static_cast<long long>(walk.samples);
    return u - 1 >= 0 && u + 2 * walk.reduce + 1 < samples && u + walk.reduce < samples;
}

void eyeDensity(const EyeWalk& walk, const double* positions, const std::int16_t* offsets,
                size_t count, double* above, double* below) {
    const std::int16_t* x = walk.x;
    const double dt = static_cast<double>(walk.dt);
    const long long half = static_cast<long long>(std::floor(static_cast<double>(walk.bins) * 0.5));
    const long long lastColumn = 2 * walk.nsp - 1;
    const long long size = 2 * walk.nsp * walk.bins;
    for (size_t i = 0; i < count; ++i) {
        double s = startOf(walk, positions[i]);
        long long u = 0;
        eyeStartInterval(walk, positions[i], &u);
        bool isAbove = offsets[0] < x[u + walk.reduce];
        Image image{isAbove ? above : below, walk.bins, size, half - offsets[i]};

        // The rest of the interval from sample u - 1 (at u dt) to sample u, from s on.
        double slope = (x[u] - x[u - 1]) / dt;
        double level = x[u - 1] + (s - static_cast<double>(u) * dt) * slope;
        long long column = 0;
        double firstSteps = std::ceil(static_cast<double>(u + 1) * dt - s);
        for (long long step = 0; step < firstSteps && column <= lastColumn; ++step) {
            image.count(column++, level);
            level += slope;
        }
        // Then whole intervals of dt fine steps, each from its own first sample.
        for (long long k = u; k < u + 2 * walk.reduce && column <= lastColumn; ++k) {
            slope = (x[k + 1] - x[k]) / dt;
            level = x[k];
            for (long long step = 0; step < walk.dt && column <= lastColumn; ++step) {
                image.count(column++, level);
                level += slope;
            }
        }
    }
}

}  // namespace zvx
