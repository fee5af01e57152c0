#include "channel_builder/TerminalPorts.h"

#include "channel_builder/ComponentPortRules.h"

#include <QRegularExpression>

namespace cb_data {

QStringList TerminalLinkPorts(const QString& portMapping, bool sinkSide, bool* refused) {
    if (refused) *refused = false;
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    const QStringList sides =
        QString(portMapping).remove(brackets).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (sides.size() < 2) return {};
    const QString side = sides.at(sinkSide ? 0 : 1);
    if (!side.contains(QLatin1Char(':'))) return side.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const QStringList ends = side.split(QLatin1Char(':'));
    const long long first = ends.at(0).toLongLong(nullptr, 10);
    const long long last = ends.at(1).toLongLong(nullptr, 10);
    if (last < first) return {};
    // A range no component could have (a damaged document) would only fill memory. The span
    // is taken in unsigned arithmetic: last - first overflows a signed type for far-apart ends.
    const unsigned long long span =
        static_cast<unsigned long long>(last) - static_cast<unsigned long long>(first);
    if (span >= static_cast<unsigned long long>(kMaxComponentPorts)) {
        if (refused) *refused = true;
        return {};
    }
    QStringList ports;
    // Counted by offset, so the largest bound ends the loop instead of overflowing it.
    for (unsigned long long offset = 0; offset <= span; ++offset)
        ports << QString::number(first + static_cast<long long>(offset));
    return ports;
}

int SinkNodeOffset(const QDomElement& sinkElement) {
    const QString used = sinkElement.parentNode()
                             .firstChildElement(QStringLiteral("Source"))
                             .attribute(QStringLiteral("right_used_ports"));
    // Counted as ports, so no used ports (or doubled blanks) add no phantom node.
    return used.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

}  // namespace cb_data
