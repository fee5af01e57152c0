/*
 * Reads and writes the port mappings of links, texts such as "[1 2;3 4]" with output ports before
 * the semicolon and input ports after it. Reading goes from an attribute through Pieces and
 * SidePorts to a list, and writing goes back through ComposeMapping. ApplyMapping stores an edited
 * mapping and, for a source or sink link, renumbers the links of that type under the same parent
 * in document order. UpdateUsedPorts collects ports from the stored mappings, so it has to run
 * after ApplyMapping to see an edit.
 */
#include "channel_builder/PortMapping.h"

#include <QRegularExpression>

namespace cb_data {
namespace {

const QString kType = QStringLiteral("type");
const QString kPortMapping = QStringLiteral("port_mapping");
const QString kToPortMapping = QStringLiteral("to_port_mapping");
const QString kPrevPortMapping = QStringLiteral("prev_port_mapping");
const QLatin1Char kBlank(' ');

QStringList Pieces(const QString& mapping) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    QString text = mapping;
    text.remove(brackets);
    return text.split(QLatin1Char(';'));
}

// A missing bound and one that is no number both read as 0.
qint64 RangeBound(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// "3:5" gives 3 4 5, and "5:3" gives an empty list. A longer range is cut off at kMaxRangePorts
// entries.
QStringList ExpandRange(const QString& side) {
    const QStringList parts = side.split(QLatin1Char(':'));
    const qint64 first = RangeBound(parts.value(0));
    const qint64 last = RangeBound(parts.value(1));
    QStringList ports;
    for (qint64 port = first; port <= last && ports.size() < kMaxRangePorts; ++port) {
        ports << QString::number(port);
        if (port == last) break;  // ++port would overflow at the largest bound
    }
    return ports;
}

QStringList SidePorts(const QString& side, TokenReading reading) {
    if (side.contains(QLatin1Char(':'))) return ExpandRange(side);
    // The stored reading keeps empty tokens and "NaN" as entries, so an empty side yields one
    // empty entry. The other reading drops both, which matters where ports are counted.
    if (reading == TokenReading::Stored) return side.split(kBlank);
    QStringList ports;
    for (const QString& token : side.trimmed().split(kBlank)) {
        if (!token.isEmpty() && token != QLatin1String("NaN")) ports << token;
    }
    return ports;
}

QString Join(const QStringList& ports) {
    return ports.join(kBlank).trimmed();
}

QStringList Numbers(int first, int count) {
    QStringList numbers;
    for (int i = 0; i < count; ++i) numbers << QString::number(first + i);
    return numbers;
}

}  // namespace

QStringList MappingPorts(const QString& mapping, MappingSide side, TokenReading reading) {
    const QStringList pieces = Pieces(mapping);
    // Without a semicolon there are no two sides to choose from, so the result is empty.
    if (pieces.size() < 2) return {};
    return SidePorts(pieces.at(side == MappingSide::Out ? 0 : 1), reading);
}

QString CurrentMapping(const QDomElement& link) {
    if (link.attribute(kType) == QLatin1String("merge")) return link.attribute(kToPortMapping);
    // The attribute wins as soon as it exists, even when it is empty.
    if (link.hasAttribute(kPrevPortMapping)) return link.attribute(kPrevPortMapping);
    return link.attribute(kPortMapping);
}

QStringList CurrentOutputPorts(const QDomElement& link) {
    return MappingPorts(CurrentMapping(link), MappingSide::Out, TokenReading::Stored);
}

QStringList CurrentInputPorts(const QDomElement& link) {
    return MappingPorts(CurrentMapping(link), MappingSide::In, TokenReading::Stored);
}

QString ComposeMapping(const QStringList& out, const QStringList& in) {
    return QLatin1Char('[') + Join(out) + QLatin1Char(';') + Join(in) + QLatin1Char(']');
}

QString JoinUsedPorts(const QStringList& ports) {
    return Join(ports);
}

QStringList OtherUseList(const QString& usedPorts, const QStringList& ownPorts) {
    QStringList remaining = usedPorts.trimmed().split(kBlank);
    // Removes one occurrence per own port, so a port that another link uses too stays: "1 2 2"
    // without an own 2 leaves 1 and 2.
    for (const QString& port : ownPorts) remaining.removeOne(port);
    return remaining;
}

bool MappingComplete(bool startIsSource, bool endIsSink, const QStringList& out,
                     const QStringList& in) {
    // One side is enough at a source or sink, because ApplyMapping makes the numbers of the other
    // side itself.
    return (startIsSource && !in.isEmpty()) || (endIsSink && !out.isEmpty()) ||
           (!in.isEmpty() && !out.isEmpty());
}

// The element is passed by value, but copies of a QDomElement share one node, so the changes reach
// the document.
QString ApplyMapping(QDomElement link, const QStringList& out, const QStringList& in) {
    const QString type = link.attribute(kType);
    const bool source = type == QLatin1String("src");
    const bool sink = type == QLatin1String("sink");
    QString text = ComposeMapping(out, in);

    if (source || sink) {
        // The edited link's own numbers are only known once the siblings before it are counted.
        int next = 1;
        const QDomNode parent = link.parentNode();
        for (QDomElement sibling = parent.firstChildElement(QStringLiteral("Link"));
             !sibling.isNull(); sibling = sibling.nextSiblingElement(QStringLiteral("Link"))) {
            if (sibling.attribute(kType) != type) continue;
            // The edited link is counted by its new lists, not by its stored text. After a source
            // link "[1 2;5 6]", an edited one with input 7 gets "[3;7]". It is written after the
            // loop, since more than one attribute may need the text.
            if (sibling == link) {
                const QStringList numbers = Numbers(next, source ? in.size() : out.size());
                next += numbers.size();
                text = source ? ComposeMapping(numbers, in) : ComposeMapping(out, numbers);
                continue;
            }
            const QString mapping = sibling.attribute(kPortMapping);
            const int count = MappingPorts(mapping, source ? MappingSide::In : MappingSide::Out,
                                           TokenReading::Cleaned)
                                  .size();
            const QStringList numbers = Numbers(next, count);
            next += count;
            // Such a sibling has no second piece to keep. It counted 0 ports, so the numbering
            // goes on unchanged.
            if (!mapping.contains(QLatin1Char(';'))) continue;
            const QStringList pieces = Pieces(mapping);
            const QString kept = pieces.at(source ? 1 : 0);
            const QString rewritten =
                source
                    ? QLatin1Char('[') + Join(numbers) + QLatin1Char(';') + kept + QLatin1Char(']')
                    : QLatin1Char('[') + kept + QLatin1Char(';') + Join(numbers) + QLatin1Char(']');
            sibling.setAttribute(kPortMapping, rewritten);
        }
    }

    // CurrentMapping prefers this attribute and, for merge links, the one below; an old value left
    // in either would hide the edit.
    if (link.hasAttribute(kPrevPortMapping)) link.setAttribute(kPrevPortMapping, text);
    if (type == QLatin1String("merge")) link.setAttribute(kToPortMapping, text);
    link.setAttribute(kPortMapping, text);
    return text;
}

void UpdateUsedPorts(QDomElement start, const QList<QDomElement>& outgoingLinks, QDomElement end,
                     const QList<QDomElement>& incomingLinks) {
    QStringList outPorts;
    // Ports used by several links are collected several times, and OtherUseList relies on these
    // repeats.
    for (const QDomElement& link : outgoingLinks) outPorts << CurrentOutputPorts(link);
    QStringList inPorts;
    for (const QDomElement& link : incomingLinks) inPorts << CurrentInputPorts(link);
    // A missing end is skipped. An end without links gets an empty list, which clears what was
    // stored before.
    if (!start.isNull())
        start.setAttribute(QStringLiteral("right_used_ports"), JoinUsedPorts(outPorts));
    if (!end.isNull()) end.setAttribute(QStringLiteral("left_used_ports"), JoinUsedPorts(inPorts));
}

}  // namespace cb_data
