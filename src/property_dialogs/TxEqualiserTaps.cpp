/*
 * Turns decibel settings into the taps either side of the main tap and reads or writes tap lists
 * as text. No values are kept between calls, and the readers edit their own copy of the text.
 */
#include "property_dialogs/TxEqualiserTaps.h"

#include <QRegularExpression>

#include <cmath>

TxFirTaps DeEmphasisTaps(double deEmphasisDb) {
    // 6 dB gives b = 0.501 and a post tap of about -0.249; 0 dB gives b = 1 and no tap.
    const double b = std::pow(10.0, -std::abs(deEmphasisDb) / 20.0);
    return {0.0, -(1.0 - b) / 2.0};
}

TxFirTaps PreShootTaps(double preShootDb, double deEmphasisDb) {
    const double c = std::pow(10.0, std::abs(preShootDb) / 20.0);
    const double d = std::pow(10.0, -std::abs(deEmphasisDb) / 20.0);
    // Since c >= 1 and d > 0, f = 2d(c - 1) + 2 is at least 2, so the divisions below cannot hit
    // zero.
    const double f = 2 * c * d - 2 * d + 2;
    return {(d - c * d) / f, (d - 1) / f};
}

QList<int> ReadTapPositions(QString text) {
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList pieces =
        text.split(text.contains(QLatin1Char(',')) ? QStringLiteral(",") : QStringLiteral(" "));
    QList<int> positions;
    for (const QString& piece : pieces) positions << piece.toInt();
    return positions;
}

QStringList ReadTapCoefficients(QString text) {
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Several bracket groups: only the first one counts.
    if (text.count(QLatin1Char('[')) > 1)
        text = text.trimmed().split(blanks, Qt::SkipEmptyParts).value(0);
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (text.contains(QLatin1Char(','))) return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return text.split(blanks, Qt::SkipEmptyParts);
}

QString TapPlacementText(const QStringList& positions) {
    // An empty list gives "[]".
    return QLatin1Char('[') + positions.join(QLatin1Char(' ')).trimmed() + QLatin1Char(']');
}
