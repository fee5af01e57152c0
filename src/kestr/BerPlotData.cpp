/*
 * Loads the data behind the BER plots and answers the queries made while drawing them.
 * UpDnPlotData picks the two curve columns of one load out of a numeric CSV table.
 * BerGradientPlotData reads two sorted axes from a text file, then a binary grid whose size must
 * match them, and keeps the logarithms. Value then finds the grid cell around a point with
 * FindValuesAndIndexes and interpolates between its corners, so a load has to succeed before its
 * results mean anything.
 */
#include "kestr/BerPlotData.h"

#include "framework/NumericHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestr {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// Both parts are put in by one arg call, so a "%2" inside the folder name is not taken for a
// placeholder.
QString PdaEyeFilePath(const QString& folder, const QString& name) {
    return QStringLiteral("%1/%2.eye_Vref.dat").arg(folder, name);
}

QString OsUsEyeFilePath(const QString& folder, const QString& name) {
    return QStringLiteral("%1/%2.OS_US.eye_Vref.dat").arg(folder, name);
}

// Index 2 gives "_ber_mat_load_3" without looking at the disk. Index 0 gives "_ber_mat_load_1" if
// that .dat file exists, else plain "_ber_mat", so the answer for the first load can change once
// files are written.
QString BerMatrixBaseName(const QString& folder, const QString& name, int loadIndex) {
    const QString plain = QStringLiteral("%1/%2_ber_mat").arg(folder, name);
    const QString withLoad = QStringLiteral("%1_load_%2").arg(plain).arg(loadIndex + 1);
    if (loadIndex == 0 && !QFileInfo::exists(withLoad + QStringLiteral(".dat"))) return plain;
    return withLoad;
}

bool UpDnPlotData::LoadFromFile(const QString& path, int loadIndex) {
    QStringList names;
    QVector<QVector<double>> table;
    const int count = harlo::ReadNumericCsv(path, logger_, names, table);
    // Column 0 is x and each load adds an up/dn pair: load 0 uses columns 1 and 2, load 1 uses 3
    // and 4 and so needs at least 5 names. The 64-bit arithmetic keeps a huge index from wrapping
    // round into the valid range.
    const qint64 upColumn = 2 * qint64(loadIndex) + 1;
    if (count <= 0 || loadIndex < 0 || names.size() < upColumn + 2) return false;
    // Every row has the header's field count, so both columns are present.
    rows_.resize(count);
    for (int k = 0; k < count; ++k)
        rows_[k] = {table[k][0], table[k][int(upColumn)], table[k][int(upColumn + 1)]};
    return true;
}

// Gives minus infinity when there are no rows. A NaN x is passed over, because std::max keeps its
// first argument when the comparison is false.
double UpDnPlotData::MaxX() const {
    double best = -kInfinity;
    for (const Row& row : rows_) best = std::max(best, row.x);
    return best;
}

// A ratio of 0.001 is stored as -3, 0 as -20, and anything above 1 as 0.
double BerGradientPlotData::ClampedLog(double ber) {
    if (std::isnan(ber) || ber < 0) return std::numeric_limits<double>::quiet_NaN();
    const double value = std::log10(ber);  // log10(0) is -inf, limited below
    return std::clamp(value, -20.0, 0.0);
}

double BerGradientPlotData::UniformStep(const QVector<double>& axis) {
    if (axis.size() < 3) return 0;
    const double step = axis[1] - axis[0];
    // The negated comparison also rejects NaN differences. For the axis 0, 1, 2.0005 the second
    // difference is off by 0.0005, within 0.001, and the step is 1; with 2.002 the result is 0 and
    // lookups search the axis instead.
    for (int k = 2; k < axis.size(); ++k)
        if (!(std::fabs(axis[k] - axis[k - 1] - step) <= step / 1000)) return 0;
    return step;
}

// A missing line arrives as an empty string, fails the conversion and is reported like any other
// malformed count.
bool BerGradientPlotData::ReadCount(const QString& line, const QString& path, int lineNumber,
                                    quint64& count) {
    bool ok = false;
    count = line.trimmed().toULongLong(&ok);
    if (!ok) {
        logger_->error()->Write(
            QStringLiteral("Badly formatted file :%1, line: %2\n").arg(path).arg(lineNumber));
        return false;
    }
    return true;
}

bool BerGradientPlotData::ReadAxis(const QString& line, const QString& path, int lineNumber,
                                   quint64 count, QVector<double>& axis) {
    axis.clear();
    // The field count is bounded by the line length, so nothing is sized from the header count.
    const QStringList fields = line.trimmed().split(QLatin1Char(','));
    // An empty line still splits into one empty field, so a count of 0 does not match and an
    // accepted axis has at least one point.
    if (quint64(fields.size()) != count || harlo::ToDoubleVector(fields, axis) != fields.size()) {
        logger_->error()->Write(
            QStringLiteral("Badly formatted file :%1, line: %2\n").arg(path).arg(lineNumber));
        return false;
    }
    for (int k = 1; k < axis.size(); ++k) {
        // Equal neighbours are allowed; only a falling value is refused, since the binary search
        // for uneven axes needs ascending order.
        if (axis[k] < axis[k - 1]) {
            logger_->error()->Write(
                QStringLiteral("Unsorted axe data file :%1, line: %2\n").arg(path).arg(lineNumber));
            return false;
        }
    }
    return true;
}

bool BerGradientPlotData::LoadFromFile(const QString& axesPath, const QString& valuesPath) {
    QFile axesFile(axesPath);
    if (axesPath.isEmpty() || !axesFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logger_->error()->Write(QStringLiteral("Can't open file :%1\n").arg(axesPath));
        return false;
    }
    QTextStream axes(&axesFile);
    quint64 nx = 0;
    quint64 ny = 0;
    if (!ReadCount(axes.readLine(), axesPath, 1, nx)) return false;
    if (!ReadCount(axes.readLine(), axesPath, 2, ny)) return false;
    if (!ReadAxis(axes.readLine(), axesPath, 3, nx, x_)) return false;
    if (!ReadAxis(axes.readLine(), axesPath, 4, ny, y_)) return false;

    QFile valuesFile(valuesPath);
    // Opened without the Text flag, unlike the axes file: line-end translation would alter the
    // binary values.
    if (valuesPath.isEmpty() || !valuesFile.open(QIODevice::ReadOnly)) {
        logger_->error()->Write(QStringLiteral("Can't open file :%1\n").arg(valuesPath));
        return false;
    }
    // Both counts come from the axis lines just read, so the product fits in 64 bits; the size
    // check comes before any read or allocation of the values.
    const quint64 count = quint64(x_.size()) * quint64(y_.size());
    // The division drops a remainder, so up to 7 stray bytes at the end are tolerated. A 3 by 4
    // grid needs 12 values, and 96 to 103 bytes pass.
    const quint64 available = quint64(valuesFile.size()) / 8;
    if (available != count || count > quint64(std::numeric_limits<int>::max()) / 8) {
        logger_->error()->Write(QStringLiteral("File :%1 doesn't correlate %2 in amount of data\n")
                                    .arg(valuesPath, axesPath));
        return false;
    }
    const QByteArray bytes = valuesFile.read(qint64(count) * 8);
    if (quint64(bytes.size()) != count * 8) {
        logger_->error()->Write(QStringLiteral("File :%1 doesn't correlate %2 in amount of data\n")
                                    .arg(valuesPath, axesPath));
        return false;
    }
    values_.resize(int(count));
    for (int k = 0; k < values_.size(); ++k) {
        // Decoding from little-endian explicitly gives the same values on a host of either byte
        // order.
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + 8 * k);
        double ber;
        static_assert(sizeof(ber) == sizeof(bits), "binary64 values");
        std::memcpy(&ber, &bits, sizeof(ber));
        values_[k] = ClampedLog(ber);
    }
    xStep_ = UniformStep(x_);
    yStep_ = UniformStep(y_);
    return true;
}

// Finds the two neighbouring axis points around a position. At or beyond an end both indexes are
// that end, which makes the caller's cell width 0 and holds the edge value. A NaN point ends in
// the first cell on an even axis, but on an uneven one the result is not ok.
BerGradientPlotData::Bracket BerGradientPlotData::FindValuesAndIndexes(const QVector<double>& axis,
                                                                       double point, double step) {
    Bracket found;
    const int n = axis.size();
    if (n == 0) return found;
    if (point <= axis[0]) {
        found.lower = found.upper = 0;
    } else if (point >= axis[n - 1]) {
        found.lower = found.upper = n - 1;
    } else if (step != 0) {
        // Limited as a double first: a huge or NaN quotient must not reach the conversion.
        double position = (point - axis[0]) / step;
        if (!(position >= 0)) position = 0;
        position = std::min(position, double(n - 1));
        found.lower = int(position);
        found.upper = found.lower + 1;
    } else {
        // This gives the first axis value not below the point: for 0, 1, 10 and point 4 it is
        // index 2, so the bracket is 1 to 2.
        const auto upper = std::lower_bound(axis.begin(), axis.end(), point);
        if (upper == axis.begin() || upper == axis.end()) return found;
        found.upper = int(upper - axis.begin());
        found.lower = found.upper - 1;
    }
    // Rounding in the quotient can put lower on the last point and upper one past it, so both are
    // limited before the axis is read.
    found.lower = std::min(found.lower, n - 1);
    found.upper = std::min(found.upper, n - 1);
    found.lowerValue = axis[found.lower];
    found.upperValue = axis[found.upper];
    found.ok = true;
    return found;
}

double BerGradientPlotData::Value_(int i, int j) const {
    // The grid is stored with y running fastest: with 4 y values, cell (2, 1) is at 2 * 4 + 1 = 9.
    const qint64 index = qint64(i) * y_.size() + j;
    if (i < 0 || j < 0 || i >= x_.size() || j >= y_.size() || index >= values_.size()) {
        logger_->error()->Write(
            QStringLiteral("BerGradientPlotData::Value_ bad indexes (%1,%2)\n").arg(i).arg(j));
        return kInfinity;
    }
    return values_[int(index)];
}

double BerGradientPlotData::Value(double x, double y) const {
    const Bracket bx = FindValuesAndIndexes(x_, x, xStep_);
    if (!bx.ok) {
        logger_->fatal()->Write(
            QStringLiteral("BerGradientPlotData FindValuesAndIndexes failed on x axes data.\n"));
        return kInfinity;
    }
    const Bracket by = FindValuesAndIndexes(y_, y, yStep_);
    if (!by.ok) {
        logger_->fatal()->Write(
            QStringLiteral("BerGradientPlotData FindValuesAndIndexes failed on y axes data.\n"));
        return kInfinity;
    }
    const double x0 = bx.lowerValue, x1 = bx.upperValue;
    const double y0 = by.lowerValue, y1 = by.upperValue;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    if (dx != 0 && dy != 0) {
        // Each corner is weighted by the area of the part of the cell opposite to it. A NaN corner
        // makes the whole result NaN, even where its weight is 0.
        return (Value_(bx.upper, by.lower) * (x - x0) * (y1 - y) +
                Value_(bx.lower, by.lower) * (x1 - x) * (y1 - y) +
                Value_(bx.lower, by.upper) * (x1 - x) * (y - y0) +
                Value_(bx.upper, by.upper) * (x - x0) * (y - y0)) /
               (dx * dy);
    }
    // Here y lies on or beyond an edge, so only x is interpolated. Between x = 0 with -4 and x =
    // 10 with -8, x = 2.5 gives (-8 * 2.5 - 4 * 7.5) / 10 = -5. The mean is taken of the
    // logarithms, not of the ratios.
    if (dx != 0)
        return (Value_(bx.upper, by.lower) * (x - x0) + Value_(bx.lower, by.lower) * (x1 - x)) / dx;
    if (dy != 0)
        return (Value_(bx.lower, by.upper) * (y - y0) + Value_(bx.lower, by.lower) * (y1 - y)) / dy;
    return Value_(bx.lower, by.lower);
}

// With no axis loaded the minimum is minus infinity and the maximum plus infinity, here and for y,
// so the range is unbounded rather than empty.
double BerGradientPlotData::XMin() const {
    return x_.isEmpty() ? -kInfinity : x_.first();
}
double BerGradientPlotData::XMax() const {
    return x_.isEmpty() ? kInfinity : x_.last();
}
double BerGradientPlotData::YMin() const {
    return y_.isEmpty() ? -kInfinity : y_.first();
}
double BerGradientPlotData::YMax() const {
    return y_.isEmpty() ? kInfinity : y_.last();
}

}  // namespace kestr
