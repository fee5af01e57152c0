#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace harlo {

// Non-empty lines of a CTLE table text (CR, LF or both end a line).
QStringList CtleTableLines(const QString& text);

// Peaking indices of a table whose header has the given number of comma-separated fields: a
// frequency column, then one real/imaginary pair per index.
int CtlePeakingCount(int headerFields);
// Header fields of the first line (empty fields count); 0 without lines.
int CtleHeaderFieldCount(const QStringList& lines);

// Frequency response of peaking index c (from 1) over the data lines (all lines after the
// header). Lines whose first field is not a number or is 0 are skipped; missing real or
// imaginary fields read as 0.
struct CtleResponse {
    QVector<double> frequency;  // Hz
    QVector<double> amplitude;  // dB
    QVector<double> phase;      // degrees
};
CtleResponse CtleResponseOf(const QStringList& lines, int c);

}  // namespace harlo
