// Cost of the PDF convolution kernels, called through the host loader as a script would.
// Both kernels cost one bin update per pair of points, so pairs per second is the figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "zorvic/Array.h"
#include "zorvic/KernelLibrary.h"

#include "BenchLoader.h"

namespace {

std::unique_ptr<zorvic::Array> randomMatrix(size_t rows, size_t cols, double lo, double hi,
                                            unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(lo, hi);
    auto a = zorvic::Array::doubleMatrix(rows, cols);
    for (size_t i = 0; i < rows * cols; ++i) a->pr()[i] = value(random);
    return a;
}

// One pair of PDFs of n points each onto 1024 bins: n * n pairs.
void BM_PdfConvolve(benchmark::State& state) {
    auto kernel = loadKernel("zvx_pdf_convolve");
    if (!kernel) return state.SkipWithError("kernel not found");
    size_t n = static_cast<size_t>(state.range(0));
    auto v1 = randomMatrix(n, 1, -1, 1, 1);
    auto p1 = randomMatrix(n, 1, 0.1, 1, 2);
    auto v2 = randomMatrix(n, 1, -0.5, 0.5, 3);
    auto p2 = randomMatrix(n, 1, 0.1, 1, 4);
    auto bins = zorvic::Array::doubleScalar(1024);
    zorvic::Host host;
    for (auto _ : state) {
        zorvic::CallResult r =
            kernel->call(host, 2, {v1.get(), p1.get(), v2.get(), p2.get(), bins.get()});
        if (!r.ok) return state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.outputs[1]->pr());
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(n * n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PdfConvolve)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 512 pairs of PDFs of n points each onto 1024 bins per column: 512 * n * n pairs.
void BM_PdfConvolveMatrix(benchmark::State& state) {
    auto kernel = loadKernel("zvx_pdf_convolve_matrix");
    if (!kernel) return state.SkipWithError("kernel not found");
    size_t n = static_cast<size_t>(state.range(0));
    const size_t pairs = 512;
    const size_t bins = 1024;
    auto v1 = randomMatrix(n, pairs, -1, 1, 5);
    auto p1 = randomMatrix(n, pairs, 0, 1, 6);
    auto v2 = randomMatrix(n, pairs, -0.5, 0.5, 7);
    auto p2 = randomMatrix(n, pairs, 0, 1, 8);
    auto upper = zorvic::Array::doubleMatrix(pairs, 1, std::vector<double>(pairs, 1.5));
    auto lower = zorvic::Array::doubleMatrix(pairs, 1, std::vector<double>(pairs, -1.5));
    auto pdf = zorvic::Array::doubleMatrix(bins, pairs);
    auto grid = zorvic::Array::doubleMatrix(bins, pairs);
    zorvic::Host host;
    for (auto _ : state) {
        zorvic::CallResult r = kernel->call(host, 0,
                                            {v1.get(), p1.get(), v2.get(), p2.get(), upper.get(),
                                             lower.get(), pdf.get(), grid.get()});
        if (!r.ok) return state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(pdf->pr());
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(pairs * n * n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PdfConvolveMatrix)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
