// libFuzzer target for the crosstalk list syntax: any parameter text from a project must split,
// join, count and convert without a crash, a hang or a stored "nan".
#include "property_dialogs/data_channel/XTalkLists.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int count = xtalk::ParseCount(text);
    if (count < 0 || count > xtalk::kMaxCrosstalkCount) std::abort();
    for (bool braceStripping : {false, true}) {
        const QStringList elements = xtalk::ParseList(text, 8, braceStripping);
        for (int row = 0; row < xtalk::kRowCount; ++row) xtalk::JoinRow(row, elements);
        for (const QString& e : elements) {
            const std::optional<QString> steps = xtalk::PsToSteps(e, QStringLiteral("1e-12"));
            const std::optional<QString> ps = xtalk::StepsToPs(e, QStringLiteral("1e-12"));
            for (const std::optional<QString>& value : {steps, ps})
                if (value && value->contains(QLatin1String("nan"), Qt::CaseInsensitive))
                    std::abort();
        }
    }
    QStringList tx;
    QStringList rx;
    xtalk::CollectPortGroups(text.split(QLatin1Char('\n')), &tx, &rx);
    if (tx.size() != rx.size()) std::abort();
    xtalk::PortCountOfFile(text);
    return 0;
}
