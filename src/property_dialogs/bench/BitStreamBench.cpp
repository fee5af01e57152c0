// Time of the transmitter's bit-stream generation at its largest size: a PRBS-31-class pattern
// (order 30, the longest register the generator has) and the 8b/10b coding of 10^7 bits.
#include "framework/Encode8b10b.h"
#include "framework/Prbs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBits = 10000000;

void BM_Prbs(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<unsigned char> reg(order, 1);
        QString out;
        GeneratePrbs(order, kBits - 1, out, reg.data(), reg.size());
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetItemsProcessed(state.iterations() * kBits);
}
BENCHMARK(BM_Prbs)->Arg(7)->Arg(23)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Encode8b10b(benchmark::State& state) {
    std::vector<unsigned char> reg(30, 1);
    QString pattern;
    GeneratePrbs(30, kBits, pattern, reg.data(), reg.size());
    std::vector<unsigned char> buffer(pattern.size() + 1, 0);
    for (int i = 0; i < pattern.size(); ++i) buffer[i] = pattern.at(i) == QLatin1Char('1');
    for (auto _ : state) {
        QString coded;
        Encode8b10b(buffer.data(), buffer.size(), coded, kBits);
        benchmark::DoNotOptimize(coded.constData());
    }
    state.SetItemsProcessed(state.iterations() * kBits);
}
BENCHMARK(BM_Encode8b10b)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
