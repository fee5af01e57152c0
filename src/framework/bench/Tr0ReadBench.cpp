// Reading speed of the .tr0 step-response reader on a 50 MB file of single-precision values
// (time and four signals), written once by the fixture writer of the tests.
// Run: build/bin/harlo_framework_bench [--benchmark_repetitions=N]
#include "framework/StepResponceFile.h"
#include "support/Tr0Writer.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>

namespace {

using harlo::testing::Tr0Header;
using harlo::testing::Tr0Writer;

constexpr qint64 kTargetBytes = 50LL << 20;
constexpr int kColumns = 5;
constexpr int kValuesPerBlock = 4000;  // a multiple of the column count

// Writes the file block by block, so that making it costs little memory.
QString WriteBenchFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("bench.tr0");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    Tr0Writer writer(file, false);
    Tr0Header header;
    header.countA = kColumns;
    header.names = "TIME v(out_p) v(out_n) v(in_p) v(in_n)";
    writer.WriteHeader(header);
    std::vector<double> block(kValuesPerBlock);
    long sample = 0;
    while (file.size() + (kValuesPerBlock * 4 + 20) < kTargetBytes) {
        for (int i = 0; i < kValuesPerBlock; i += kColumns, ++sample) {
            const double t = sample * 1e-12;  // s
            block[i] = t;
            for (int c = 1; c < kColumns; ++c) block[i + c] = std::tanh(sample * 1e-3 - c);
        }
        writer.WriteDataBlock(block, false);
    }
    writer.WriteDataBlock({Tr0Writer::kEndValue}, false);
    return path;
}

void ReadTr0(benchmark::State& state) {
    static QTemporaryDir dir;
    static const QString path = WriteBenchFile(dir);
    const qint64 bytes = QFileInfo(path).size();
    auto logger = std::make_shared<harlo::DevNullLogger>();
    int samples = 0;
    for (auto _ : state) {
        harlo::StepResponceFile file(logger, path);
        if (!file.Parse(false, nullptr)) {
            state.SkipWithError("the benchmark file did not read");
            break;
        }
        samples = file.SampleCount();
        benchmark::DoNotOptimize(samples);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["samples"] = samples;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(ReadTr0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
