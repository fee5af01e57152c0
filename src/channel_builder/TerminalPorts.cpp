#include "channel_builder/TerminalPorts.h"

#include "channel_builder/ComponentPortRules.h"

#include <QRegularExpression>

namespace cb_data {

QStringList TerminalLinkPorts(const QString& portMapping, bool sinkSide) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    const QStringList sides =
        QString(portMapping).remove(brackets).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (sides.size() < 2) return {};
    const QString side = sides.at(sinkSide ? 0 : 1);
    if (!side.contains(QLatin1Char(':'))) return side.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const QStringList ends = side.split(QLatin1Char(':'));
    const long long first = ends.at(0).toLongLong(nullptr, 10);
    const long long last = ends.at(1).toLongLong(nullptr, 10);
    // A range no component could have (a damaged document) would only fill memory.
    if (last - first >= kMaxComponentPorts) return {};
    QStringList ports;
    for (long long port = first; port <= last; ++port) ports << QString::number(port);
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
