/*
 * Turns bracket notation into a sorted vector of integers. The constructor does all the parsing
 * and throws std::invalid_argument on bad or oversized input, so an object that exists holds a
 * complete list; text without any tokens gives an empty one.
 */
#include "framework/IndexList.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void Unsupported(const QString& text) {
    throw std::invalid_argument(
        QStringLiteral("unsupported ZorvicArray format:%1").arg(text).toStdString());
}

int ReadInt(const QString& part, const QString& text) {
    bool ok = false;
    // toInt also fails on numbers outside the int range, so these are reported as a bad format.
    const int value = part.toInt(&ok, 10);
    if (!ok) Unsupported(text);
    return value;
}

// A list names ports or columns; beyond this it is a typing slip, not a list to allocate.
constexpr qint64 kMaxIndices = 1000000;

[[noreturn]] void TooLong(const QString& text) {
    throw std::invalid_argument(QStringLiteral("index list too long (more than %1 indices):%2")
                                    .arg(kMaxIndices)
                                    .arg(text)
                                    .toStdString());
}

}  // namespace

IndexList::IndexList(const QString& text) : text_(text) {
    QString stripped = text;
    stripped.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList parts =
        stripped.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<int> parsed;
    for (const QString& part : parts) {
        if (!part.contains(QLatin1Char(':'))) {
            if (qint64(parsed.size()) >= kMaxIndices) TooLong(text);
            parsed.push_back(ReadInt(part, text));
            continue;
        }
        const QStringList bounds = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Empty parts are skipped, so "5:" leaves one bound and is refused, as is "1:2:3" with
        // three.
        if (bounds.size() != 2) Unsupported(text);
        // 64 bits: a range up to INT_MAX must neither wrap the loop nor the count.
        const qint64 a = ReadInt(bounds[0], text);
        const qint64 b = ReadInt(bounds[1], text);
        const qint64 low = std::min(a, b);
        const qint64 high = std::max(a, b);
        // Checked before the loop so that nothing is allocated for an oversized range. The limit
        // covers the whole list: "1:1000000" just fits, but one more index before or after it
        // throws.
        if (high - low + 1 > kMaxIndices - qint64(parsed.size())) TooLong(text);
        // The bounds may come in either order: "8:5" gives 5, 6, 7, 8 just like "5:8".
        for (qint64 i = low; i <= high; ++i) parsed.push_back(int(i));
    }
    std::sort(parsed.begin(), parsed.end());
    indices_ = std::move(parsed);
}

QStringList IndexList::toStringList() const {
    QStringList out;
    for (int i : indices_) out << QString::number(i);
    return out;
}
