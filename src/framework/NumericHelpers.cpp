#include "framework/NumericHelpers.h"

#include <cmath>

#include "framework/FileHelpers.h"
#include "framework/RegularFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace harlo {

namespace {

// Overwrites value even when it returns false; text that does not convert leaves 0 there.
bool ParsePositive(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok && value > 0;
}

}  // namespace

bool ParseSplitRange(const QString& text, int& first, int& last) {
    if (!text.contains(':')) return false;
    const QStringList parts = text.split(':', Qt::KeepEmptyParts);
    if (parts.size() != 2) return false;
    // The outputs can change although the call fails: "3:x" leaves first at 3 and last at 0. On
    // success "8:3" is swapped below to 3 and 8.
    if (!ParsePositive(parts[0], first) || !ParsePositive(parts[1], last)) return false;
    if (last < first) std::swap(first, last);
    return true;
}

// The returned size includes what target held before, so it can be compared with the number of
// texts only if target started empty, as it does in ReadNumericCsv.
int ToDoubleVector(const QStringList& texts, QVector<double>& target) {
    target.reserve(target.size() + texts.size());
    for (const QString& text : texts) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // "inf" and "nan" convert, but are no sample of a table.
        if (!ok || !std::isfinite(value)) break;
        target.append(value);
    }
    return target.size();
}

int ReadNumericCsv(const QString& path, const std::shared_ptr<Logger>& logger, QStringList& names,
                   QVector<QVector<double>>& rows) {
    int mode = kReadPlain;
    const QString text = ReadTextFile(path, logger, mode);
    // Returning before the clears leaves the caller's names and rows as they were.
    if (text.isEmpty()) return 0;
    rows.clear();
    rows.reserve(512);
    names.clear();

    static const QRegularExpression lineBreak("[\r\n]");
    const QStringList lines = text.split(lineBreak, Qt::SkipEmptyParts);
    if (lines.isEmpty()) return 0;
    // Only the line as a whole is trimmed: "a, b" gives the names "a" and " b".
    names = lines.first().trimmed().split(',', Qt::KeepEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',', Qt::KeepEmptyParts);
        if (fields.size() != names.size()) break;
        QVector<double> row;
        // The row starts empty, so equal counts mean that each field converted to a finite number.
        if (ToDoubleVector(fields, row) != fields.size()) break;
        rows.append(row);
    }
    return rows.size();
}

bool ReadFileHeaderWord(const QString& path, quint16& word, const std::shared_ptr<Logger>& logger) {
    const RegularFileRead read = ReadRegularFileHead(path, kMaxWaveformBytes, 2);
    if (!read.ok()) {
        logger->error()->Write(
            QStringLiteral("The file cannot be read (%1): %2\n").arg(read.problem, path));
        return false;
    }
    const QByteArray& bytes = read.bytes;
    const auto byteAt = [&bytes](int i) {
        // Going through unsigned char prevents sign extension of bytes from 0x80 up, which would
        // otherwise spill into the other half of the word. Bytes 0x34 0x12 give 0x1234.
        return i < bytes.size() ? static_cast<quint16>(static_cast<unsigned char>(bytes[i])) : 0;
    };
    word = static_cast<quint16>(byteAt(0) | (byteAt(1) << 8));
    return true;
}

int ModelFilePortCount(const QString& path, const std::shared_ptr<Logger>& logger) {
    const QFileInfo info(path);
    int mode = kReadDetect;
    // An enciphered model file is read deciphered, never as its raw bytes.
    const QString text = path.isEmpty() || !info.isFile()
                             ? QString()
                             : ReadTextFile(path, std::make_shared<DevNullLogger>(), mode);
    // A readable file that yields no text is not reported here; it falls through to the final
    // return of 0.
    if (text.isEmpty() && (path.isEmpty() || !info.isFile() || !info.isReadable())) {
        if (logger) {
            logger->fatal()->Write(QString("File Read Error::Can not read file: %1\n")
                                       .arg(QDir::toNativeSeparators(path)));
        }
        return 0;
    }
    static const QRegularExpression lineBreak("[\r\n]");
    // The greedy middle part makes the last "n=" of the line count when there are several.
    static const QRegularExpression modelLine("^.model.*\\bn=(\\d+)",
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = modelLine.match(line);
        // Each conductor of the model has a near and a far end.
        if (!match.hasMatch()) continue;
        // Capped: a huge N would overflow and size the callers' port tables.
        constexpr qint64 kMaxConductors = 500000;
        bool ok = false;
        const qint64 conductors = match.captured(1).toLongLong(&ok);
        // The pattern captured digits only, so a failed conversion means a number too large for
        // qint64 and is treated like the cap. n=4 gives 8 ports; the largest result is 1000000.
        return int(2 * (ok ? std::min(conductors, kMaxConductors) : kMaxConductors));
    }
    return 0;
}

// Walks the curve once, keeping a sample and then passing over the next step points unless the
// direction turns among them. With 100 points and n = 10, step is 10, so a steadily rising curve
// keeps points 0, 1, 12, 23 and so on, plus the last.
QList<QPointF> DecimateCurve(const QVector<double>& x, const QVector<double>& y, int n,
                             double& firstX, double& lastX, double& minY, double& maxY) {
    Q_ASSERT(n > 0);
    // Q_ASSERT vanishes in release builds, so n is tested again before the division; the four
    // outputs stay untouched on this return.
    if (x.isEmpty() || x.size() != y.size() || n <= 0) return {};
    const int size = x.size();
    // Becomes 0 when n exceeds the number of points, and then each point is kept.
    const int step = size / n;
    firstX = x[0];
    lastX = x[size - 1];
    minY = y[0];
    maxY = y[0];

    QList<QPointF> points;
    points.reserve(n + 10);
    const auto add = [&](int i) {
        points.append(QPointF(x[i], y[i]));
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    };

    add(0);
    double previous = y[0];
    bool rising = true;
    int countdown = 0;
    for (int i = 1; i < size - 1; ++i) {
        if (countdown > 0) {
            --countdown;
            // The turn shows one point late: after a rise to 7, a 5 reveals 7 as the peak, so the
            // point before i is stored.
            const bool turns = rising ? y[i] < previous : y[i] > previous;
            if (i > 1 && turns) {
                add(i - 1);
                countdown = step;
            }
        } else {
            add(i);
            countdown = step;
        }
        rising = previous < y[i];
        previous = y[i];
    }
    // The loop stops short of the last point so that it is added here whatever the countdown says.
    add(size - 1);
    return points;
}

}  // namespace harlo
