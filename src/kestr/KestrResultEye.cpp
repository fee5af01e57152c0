// Eye-measurement results of a case: the result file checked against the case's limits.
#include "kestr/KestrData.h"
#include "kestr/KestrKeywords.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace kestr {

namespace {

// Cuts a bracketed list into its entries. Inside the character class the plus is a plain
// character, so it separates just as brackets and white space do: "[0.2 +1]" gives "0.2" and "1".
// Runs of separators leave no empty entries.
QStringList SplitLimits(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\[\\]\\s+]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString Verdict(const QString& value, const QString& limit, const QString& sign) {
    // Single precision, a text that is not a number reading as 0, as the engine compares.
    const float v = value.toFloat();
    // The sign picks the side of the limit that fails: 1 fails a value above it, -1 a value below
    // it. Value 0.5 against limit 0.25 gives 0.25 * 1 > 0, a FAIL, and with sign -1 a PASS. A
    // value equal to its limit passes, and a value that is not a number fails.
    const float l = limit.toFloat();
    const float s = sign.toFloat();
    return std::isnan(v) || (v - l) * s > 0 ? QStringLiteral("FAIL") : QStringLiteral("PASS");
}

}  // namespace

// Appends rows in the column order of the result table: load, measurement, value, verdict, limit.
// The load argument only sets how many lines the file must have; it does not filter, so rows of
// the other loads are added too.
bool KestrData::LoadEyeMeasurements(const QString& path, int load, QList<QStringList>& rows,
                                    int& columns) {
    QStringList limits = SplitLimits(eyePassFail_);
    QStringList signs = SplitLimits(eyePassFailSign_);
    if (limits.size() != signs.size()) {
        logger_->error()->Write(QStringLiteral(
            "Inconsistent number of eye_pass_fail parameters in input Platform File.\n"));
        return false;
    }
    // A limit of "NaN" means the measurement is not shown. Its sign goes with it, so both lists
    // stay parallel, and walking backwards keeps the indexes still to be visited valid.
    for (int k = limits.size() - 1; k >= 0; --k) {
        if (limits[k] == QLatin1String("NaN")) {
            limits.removeAt(k);
            signs.removeAt(k);
        }
    }
    if (limits.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("Nothing was requested to show in input Platform File.\n"));
        return false;
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logger_->error()->Write(
            QStringLiteral("Can not open Eye Measurements CSV File : %1\n").arg(path));
        return false;
    }
    // Empty parts are dropped, so blank lines do not count as data in the size check below.
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(lineEnds, Qt::SkipEmptyParts);
    const QStringList header = lines.value(0).split(QLatin1Char(','));
    columns = header.size();
    // The file needs a header, a node line and one line per load up to the requested one: load 3
    // takes 5 lines. The sum is done in 64 bits so that a large load cannot overflow it.
    if (qint64(lines.size()) < qint64(load) + 2) {
        logger_->error()->Write(
            QStringLiteral(
                "Corrupted Eye Measurements CSV File: '%1', has no data for requested load = %2\n")
                .arg(path)
                .arg(load));
        return false;
    }
    // Limits are matched to header fields by position, so this comparison has to come after the
    // "NaN" entries are removed.
    if (limits.size() != header.size()) {
        logger_->error()->Write(
            QStringLiteral("The data in Eye Measurements CSV File : %1 doesn't match the one "
                           "requested to show in input Platform File.\n")
                .arg(path));
        return false;
    }
    const bool showVihlac = DataTableHasSeveralRows();
    // The rows of one load are the columns shown; the result table and the report find a load's
    // rows by this count.
    columns = 0;
    for (const QString& field : header)
        if (showVihlac || !field.contains(QLatin1String("VIHLAC"))) ++columns;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QStringList values = lines[i + 1].split(QLatin1Char(','));
        // Guards the indexing below: values, limits and signs are read with the header's index.
        if (values.size() != header.size()) {
            logger_->error()->Write(
                QStringLiteral("Corrupted Eye Measurements CSV File : %1\n").arg(path));
            return false;
        }
        // The first data line is the node itself, which makes the later line numbers equal the
        // load numbers.
        const QString label = i == 0 ? QStringLiteral("Node") : QStringLiteral("Load %1").arg(i);
        for (int j = 0; j < header.size(); ++j) {
            // Skipping by header index, instead of removing the column, keeps the values aligned
            // with their limits.
            if (!showVihlac && header[j].contains(QLatin1String("VIHLAC"))) continue;
            rows.append(
                {label, header[j], values[j], Verdict(values[j], limits[j], signs[j]), limits[j]});
        }
    }
    return true;
}

}  // namespace kestr
