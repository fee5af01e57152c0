/*
 * Splits CTLE table text into lines, derives the number of peaking indices from the header width,
 * and turns one index's real/imaginary columns into amplitude and phase curves.
 */
#include "property_dialogs/CtleTable.h"

#include <QRegularExpression>

#include <cmath>

namespace harlo {

QStringList CtleTableLines(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

int CtlePeakingCount(int headerFields) {
    // Integer division drops an unpaired last column: 7 or 8 fields both give 3 indices, and 0
    // fields give 0.
    return (headerFields - 1) / 2;
}

int CtleHeaderFieldCount(const QStringList& lines) {
    return lines.isEmpty() ? 0 : lines.first().split(QLatin1Char(',')).size();
}

CtleResponse CtleResponseOf(const QStringList& lines, int c) {
    // The phase factor is the table tools' 180 / 3.14159265, kept so plots agree with them.
    constexpr double kDegreesPerRadian = 57.29577957855229;
    CtleResponse response;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        bool ok = false;
        const double f = fields.first().toDouble(&ok);
        if (!ok || f == 0) continue;
        // Index c uses fields 2c-1 and 2c, so c = 2 reads fields 3 and 4; c must be at least 1.
        const double re = 2 * c - 1 < fields.size() ? fields.at(2 * c - 1).toDouble() : 0.0;
        const double im = 2 * c < fields.size() ? fields.at(2 * c).toDouble() : 0.0;
        response.frequency.append(f);
        response.amplitude.append(20.0 * std::log10(std::sqrt(re * re + im * im)));
        response.phase.append(std::atan2(im, re) * kDegreesPerRadian);
    }
    return response;
}

}  // namespace harlo
