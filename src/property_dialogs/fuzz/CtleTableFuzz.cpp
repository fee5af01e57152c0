// libFuzzer target for the CTLE table reading of the receiver's CTLE tab and plot.
#include "framework/NumericHelpers.h"
#include "property_dialogs/CtleTable.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    const QStringList lines = harlo::CtleTableLines(text);
    const int k = harlo::CtlePeakingCount(harlo::CtleHeaderFieldCount(lines));
    // Indices beyond the header are what a hand-edited list may still ask for.
    for (int c = 1; c <= std::min(k + 1, 8); ++c) {
        const harlo::CtleResponse response = harlo::CtleResponseOf(lines, c);
        if (response.frequency.isEmpty()) continue;
        double f0 = 0, f1 = 0, low = 0, high = 0;
        harlo::DecimateCurve(response.frequency, response.amplitude, 1000, f0, f1, low, high);
        harlo::DecimateCurve(response.frequency, response.phase, 1000, f0, f1, low, high);
    }
    return 0;
}
