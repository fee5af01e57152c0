// libFuzzer target for the expression evaluator of typed fields: any text must give a finite
// value or a refusal with a reason, never a crash, hang or stack exhaustion.
#include "framework/ArithmeticEvaluator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ArithmeticEvaluator evaluator;
    const std::optional<double> value = evaluator.Evaluate(text);
    if (value ? !std::isfinite(*value) : evaluator.error().isEmpty()) std::abort();
    return 0;
}
