// The kernels that work on the largest inputs, at the sizes their callers use, called through
// the host loader as a script would. bench/numpy_same_work.py does the same work with numpy,
// for comparison on the same machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "zorvic/Array.h"
#include "zorvic/KernelLibrary.h"

#include "BenchLoader.h"

namespace {

// A PDF on an ascending grid of n points over [lo, hi]: a normal density, every point positive.
void gaussianPdf(size_t n, double lo, double hi, zorvic::Array& values, zorvic::Array& p) {
    const double mean = 0.5 * (lo + hi), sigma = (hi - lo) / 8;
    for (size_t i = 0; i < n; ++i) {
        const double x = lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1);
        values.pr()[i] = x;
        p.pr()[i] = std::exp(-0.5 * (x - mean) * (x - mean) / (sigma * sigma)) + 1e-300;
    }
}

// A normal density on origin + i * step, i = 0 .. n - 1 (values as a caller computes them),
// every point positive.
void latticePdf(size_t n, double origin, double step, zorvic::Array& values, zorvic::Array& p) {
    const double mean = origin + 0.5 * step * static_cast<double>(n - 1);
    const double sigma = step * static_cast<double>(n - 1) / 8;
    for (size_t i = 0; i < n; ++i) {
        const double x = origin + static_cast<double>(i) * step;
        values.pr()[i] = x;
        p.pr()[i] = std::exp(-0.5 * (x - mean) * (x - mean) / (sigma * sigma)) + 1e-300;
    }
}

// Convolves the two PDFs onto `bins` bins, n1 * n2 pairs per call.
void convolvePair(benchmark::State& state, const zorvic::Array& v1, const zorvic::Array& p1,
                  const zorvic::Array& v2, const zorvic::Array& p2, double binCount) {
    auto kernel = loadKernel("zvx_pdf_convolve");
    if (!kernel) return state.SkipWithError("kernel not found");
    auto bins = zorvic::Array::doubleScalar(binCount);
    zorvic::Host host;
    for (auto _ : state) {
        zorvic::CallResult r = kernel->call(host, 2, {&v1, &p1, &v2, &p2, bins.get()});
        if (!r.ok) return state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.outputs[1]->pr());
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(v1.rows() * v2.rows()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Two PDFs of n1 and n2 ascending points onto 1024 bins.
void convolveGrids(benchmark::State& state, size_t n1, size_t n2) {
    auto v1 = zorvic::Array::doubleMatrix(n1, 1), p1 = zorvic::Array::doubleMatrix(n1, 1);
    auto v2 = zorvic::Array::doubleMatrix(n2, 1), p2 = zorvic::Array::doubleMatrix(n2, 1);
    gaussianPdf(n1, -1, 1, *v1, *p1);
    gaussianPdf(n2, -0.3, 0.7, *v2, *p2);
    convolvePair(state, *v1, *p1, *v2, *p2, 1024);
}

// Steps 2 / (n - 1) and 1 / (n - 1): both grids lie on one lattice.
void BM_PdfConvolveGrid(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    convolveGrids(state, n, n);
}
BENCHMARK(BM_PdfConvolveGrid)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// Steps 2 / (n - 1) and 1 / (n - 2): no common lattice, so the runs are searched.
void BM_PdfConvolveOffLattice(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    convolveGrids(state, n, n - 1);
}
BENCHMARK(BM_PdfConvolveOffLattice)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// Full resolution: two PDFs of n points from one binning (step 1e-3, side 2 offset by 250
// steps), one bin per index sum (2n - 1 bins), the work of np.convolve in the numpy twin.
void BM_PdfConvolveFullResolution(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    auto v1 = zorvic::Array::doubleMatrix(n, 1), p1 = zorvic::Array::doubleMatrix(n, 1);
    auto v2 = zorvic::Array::doubleMatrix(n, 1), p2 = zorvic::Array::doubleMatrix(n, 1);
    latticePdf(n, 0.0, 1e-3, *v1, *p1);
    latticePdf(n, 0.25, 1e-3, *v2, *p2);
    convolvePair(state, *v1, *p1, *v2, *p2, static_cast<double>(2 * n - 1));
}
BENCHMARK(BM_PdfConvolveFullResolution)->Arg(65536)->Unit(benchmark::kMillisecond);

// A step function of L ascending breakpoints evaluated on a grid of G points.
void BM_BinCumulativePdf(benchmark::State& state) {
    auto kernel = loadKernel("zvx_bin_cumulative_pdf");
    if (!kernel) return state.SkipWithError("kernel not found");
    const size_t points = static_cast<size_t>(state.range(0));
    const size_t breaks = static_cast<size_t>(state.range(1));
    std::vector<double> x(breaks), y(breaks + 1);
    for (size_t i = 0; i < breaks; ++i) x[i] = -1 + 2.0 * static_cast<double>(i + 1) / (breaks + 1);
    for (size_t i = 0; i <= breaks; ++i)
        y[i] = static_cast<double>(i) / static_cast<double>(breaks);
    zorvic::Host host;
    for (auto _ : state) {
        state.PauseTiming();
        auto steps = zorvic::Array::structArray({1, 1}, {"x", "y"});
        steps->setField(0, "x", zorvic::Array::doubleMatrix(breaks, 1, x));
        steps->setField(0, "y", zorvic::Array::doubleMatrix(breaks + 1, 1, y));
        auto count = zorvic::Array::doubleScalar(static_cast<double>(points));
        auto range = zorvic::Array::doubleMatrix(1, 2, {-1.5, 1.5});
        state.ResumeTiming();
        zorvic::CallResult r = kernel->call(host, 1, {steps.get(), count.get(), range.get()});
        if (!r.ok) return state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.outputs[0].get());
    }
}
BENCHMARK(BM_BinCumulativePdf)->Args({10000000, 10000})->Unit(benchmark::kMillisecond);

// L weighted values quantised to c bins and merged.
void BM_ValueWeightShrink(benchmark::State& state) {
    auto kernel = loadKernel("zvx_value_weight_shrink");
    if (!kernel) return state.SkipWithError("kernel not found");
    const size_t length = static_cast<size_t>(state.range(0));
    const double bins = static_cast<double>(state.range(1));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> v(length), w(length);
    for (size_t i = 0; i < length; ++i) {
        v[i] = unit(random);
        w[i] = unit(random);
    }
    zorvic::Host host;
    for (auto _ : state) {
        state.PauseTiming();
        auto values = zorvic::Array::doubleMatrix(1, length, v);  // written back by the kernel
        auto weights = zorvic::Array::doubleMatrix(1, length, w);
        auto lo = zorvic::Array::doubleScalar(0), span = zorvic::Array::doubleScalar(1);
        auto count = zorvic::Array::doubleScalar(bins);
        state.ResumeTiming();
        zorvic::CallResult r =
            kernel->call(host, 3, {values.get(), weights.get(), lo.get(), span.get(), count.get()});
        if (!r.ok) return state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.outputs[0].get());
    }
}
BENCHMARK(BM_ValueWeightShrink)->Args({10000000, 10000})->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
