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
    const int value = part.toInt(&ok, 10);
    if (!ok) Unsupported(text);
    return value;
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
            parsed.push_back(ReadInt(part, text));
            continue;
        }
        const QStringList bounds = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (bounds.size() != 2) Unsupported(text);
        const int a = ReadInt(bounds[0], text);
        const int b = ReadInt(bounds[1], text);
        for (int i = std::min(a, b); i <= std::max(a, b); ++i) parsed.push_back(i);
    }
    std::sort(parsed.begin(), parsed.end());
    indices_ = std::move(parsed);
}

QStringList IndexList::toStringList() const {
    QStringList out;
    for (int i : indices_) out << QString::number(i);
    return out;
}
