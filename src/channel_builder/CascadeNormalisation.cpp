/*
 * Brings a cascade list into a fixed form: missing thru maps are filled in, elements are put in a
 * set order and terminal ports are numbered consecutively. NormalizeCascadeList drives the rest
 * and edits the document in place through shared element handles. Sorting has to come before both
 * the appending and the numbering, as each follows the sorted lists.
 */
#include "channel_builder/CascadeNormalisation.h"

#include "channel_builder/ChannelGridDocument.h"

#include <QStringList>

#include <algorithm>

namespace cb_data {

namespace {

const QChar kBlank(QLatin1Char(' '));
const QChar kSemicolon(QLatin1Char(';'));

// Groups of one side: the thru-map groups when given, else every listed port on its own.
QStringList SideGroups(const QDomElement& component, const QString& thruAttribute,
                       const QString& portsAttribute) {
    const QString thru = component.attribute(thruAttribute);
    // "[1 2;3 4]" as a thru map gives the groups "1 2" and "3 4", while "[1 2]" as a port list
    // gives "1" and "2".
    if (!thru.isEmpty()) return WithoutBrackets(thru).split(kSemicolon);
    return WithoutBrackets(component.attribute(portsAttribute)).split(kBlank);
}

int FirstGroupHolding(const QStringList& groups, const QString& port) {
    // Compares whole entries after splitting, so port 1 is not found in a group that holds only
    // 12.
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i).split(kBlank).contains(port)) return i;
    return -1;
}

void CheckAppend(const QDomNode& result, const std::shared_ptr<harlo::Logger>& logger) {
    if (result.isNull() && logger)
        logger->warning()->Write(QStringLiteral("Null QDomNode operation result.\n"));
}

// Rewrites one side of every terminal link with consecutive numbers from 1; `componentSide` is
// the side (0 out, 1 in) that holds the component's ports and stays as it is.
void RenumberTerminalSide(const QList<QDomElement>& links, int componentSide) {
    // The counter runs on across links. With componentSide 1, links whose component ports are "1
    // 2" and "5" become "[1 2;1 2]" and "[3;5]".
    int counter = 1;
    for (QDomElement link : links) {
        const QStringList parts =
            WithoutBrackets(link.attribute(QStringLiteral("port_mapping"))).split(kSemicolon);
        // Needs both halves of the mapping, which IsTerminalLink has checked for each link passed
        // in.
        const QString ports = parts.at(componentSide).trimmed();
        QStringList numbers;
        const int count = ports.split(kBlank).size();
        for (int k = 0; k < count; ++k) numbers.append(QString::number(counter++));
        const QString channel = numbers.join(kBlank);
        link.setAttribute(QStringLiteral("port_mapping"),
                          componentSide == 1 ? QStringLiteral("[%1;%2]").arg(channel, ports)
                                             : QStringLiteral("[%1;%2]").arg(ports, channel));
    }
}

bool IsTerminalLink(const QDomElement& link, const QString& type) {
    // A link of the right type whose mapping does not have exactly two halves is treated as an
    // ordinary link and keeps its mapping text.
    return link.attribute(QStringLiteral("type")) == type &&
           WithoutBrackets(link.attribute(QStringLiteral("port_mapping")))
                   .split(kSemicolon)
                   .size() == 2;
}

// Orders elements by two integer attributes; stable, so equal cells keep document order and the
// numbering that follows from it does not depend on the sort's internals.
void SortByCell(QList<QDomElement>& elements, const QString& column, const QString& row) {
    std::stable_sort(elements.begin(), elements.end(),
                     [&](const QDomElement& a, const QDomElement& b) {
                         const int ca = IntAttribute(a, column);
                         const int cb = IntAttribute(b, column);
                         // Column decides before row: column 2, row 5 comes ahead of column 3, row
                         // 1.
                         if (ca != cb) return ca < cb;
                         return IntAttribute(a, row) < IntAttribute(b, row);
                     });
}

}  // namespace

// Writes one entry per port, listing the ports it connects to: the rest of its own group and the
// group with the same index on the other side. With left ports "[1 2]", right ports "[3 4]" and
// four ports, the map is "[3;4;1;2]".
void BuildComponentThruMap(QDomElement component) {
    const QStringList left =
        SideGroups(component, QStringLiteral("left_thrumap_ports"), QStringLiteral("left_ports"));
    const QStringList right =
        SideGroups(component, QStringLiteral("right_thrumap_ports"), QStringLiteral("right_ports"));
    // The largest group on either side sets the least number of values in an entry that is filled
    // in.
    int width = 1;
    for (const QStringList* side : {&left, &right})
        for (const QString& group : *side) width = std::max(width, int(group.split(kBlank).size()));

    int count = IntAttribute(component, QStringLiteral("ports"));
    count = std::max(count, IntAttribute(component, QStringLiteral("expand_ports")));
    // The cap bounds the loop below whatever port count the document gives.
    count = std::min(count, kMaxComponentPorts);

    // Joining and splitting again flattens the groups into single port numbers.
    const QStringList allLeft = left.join(kBlank).split(kBlank);
    const QStringList allRight = right.join(kBlank).split(kBlank);
    QStringList entries;
    for (int port = 1; port <= count; ++port) {
        const QString name = QString::number(port);
        int group = -1;
        // The left side is searched first, so a port listed on both sides takes its left group.
        if (allLeft.contains(name))
            group = FirstGroupHolding(left, name);
        else if (allRight.contains(name))
            group = FirstGroupHolding(right, name);
        if (group < 0) {
            // An unlisted port still gets an empty entry, because an entry's position is its port
            // number.
            entries.append(QString());
            continue;
        }
        QStringList pieces;
        // The sides may have different numbers of groups, so the index is checked against each.
        if (group < left.size()) pieces += left.at(group).split(kBlank);
        if (group < right.size()) pieces += right.at(group).split(kBlank);
        // A port is not listed as connected to itself. Zeros then fill short entries: at width 2,
        // port 4 joined only to port 5 gives "5 0". Longer entries are not cut.
        pieces.removeAll(name);
        while (pieces.size() < width) pieces.append(QStringLiteral("0"));
        entries.append(pieces.join(kBlank));
    }
    component.setAttribute(QStringLiteral("thru_map"),
                           QStringLiteral("[%1]").arg(entries.join(kSemicolon)));
}

void NormalizeCascadeList(const QDomNode& dovel, const std::shared_ptr<harlo::Logger>& logger) {
    QDomElement list = FirstCascadeList(dovel);
    const QDomElement source = list.firstChildElement(QStringLiteral("Source"));
    const QDomElement sink = list.firstChildElement(QStringLiteral("Sink"));

    QList<QDomElement> components = ElementsBelow(list, QStringLiteral("Component"));
    // A thru map that is already there is kept, even if the port attributes would give another
    // one.
    for (QDomElement& component : components)
        if (component.attribute(QStringLiteral("thru_map")).isEmpty())
            BuildComponentThruMap(component);
    SortByCell(components, QStringLiteral("column"), QStringLiteral("row"));

    // Only the two terminal groups are sorted and renumbered; the other links keep the order in
    // which they were collected.
    QList<QDomElement> sourceLinks;
    QList<QDomElement> sinkLinks;
    QList<QDomElement> otherLinks;
    for (const QDomElement& link : ElementsBelow(list, QStringLiteral("Link"))) {
        if (IsTerminalLink(link, QStringLiteral("src")))
            sourceLinks.append(link);
        else if (IsTerminalLink(link, QStringLiteral("sink")))
            sinkLinks.append(link);
        else
            otherLinks.append(link);
    }
    SortByCell(sourceLinks, QStringLiteral("to_column"), QStringLiteral("to_row"));
    SortByCell(sinkLinks, QStringLiteral("from_column"), QStringLiteral("from_row"));

    // appendChild on a null list or a null element yields a null node: that is the warning.
    auto append = [&](const QDomElement& element) {
        CheckAppend(list.isNull() || element.isNull() ? QDomNode() : list.appendChild(element),
                    logger);
    };
    // Appending a node that is already in the list moves it to the end, so these calls set the
    // final order: source, components by cell, sink, source links, other links, sink links.
    // Children not appended here stay ahead of them.
    append(source);
    for (const QDomElement& component : components) append(component);
    append(sink);
    for (const QDomElement& link : sourceLinks) append(link);
    for (const QDomElement& link : otherLinks) append(link);
    for (const QDomElement& link : sinkLinks) append(link);

    // Source links carry the component's ports in the second half of the mapping, sink links in
    // the first. Each set is numbered from 1 on its own.
    RenumberTerminalSide(sourceLinks, 1);
    RenumberTerminalSide(sinkLinks, 0);
}

}  // namespace cb_data
