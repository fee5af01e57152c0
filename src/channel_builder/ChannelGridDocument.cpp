/*
 * Reads grid size, port counts and default mappings from the channel's DOM tree and makes small
 * edits to its links. The readers look below the first CascadeList and take port lists apart with
 * shared helpers, so a missing element or attribute counts as nothing and raises no error.
 * Elements passed by value are handles to shared nodes, so the edits show in the caller's document
 * at once.
 */
#include "channel_builder/ChannelGridDocument.h"

#include <QDomNodeList>
#include <QRegularExpression>

#include <algorithm>

namespace cb_data {

namespace {

const QString kCascadeList = QStringLiteral("CascadeList");

}  // namespace

QDomElement FirstCascadeList(const QDomNode& dovel) {
    if (dovel.isNull()) return {};
    return dovel.firstChildElement(kCascadeList);
}

QList<QDomElement> ElementsBelow(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> result;
    if (parent.isNull()) return result;
    const QDomNodeList nodes = parent.elementsByTagName(tag);
    // A QDomNodeList follows later changes of the tree. The copied list does not, so a caller can
    // replace elements while walking through it.
    for (int i = 0; i < nodes.size(); ++i) result.append(nodes.at(i).toElement());
    return result;
}

int IntAttribute(const QDomElement& element, const QString& name) {
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok);
    return ok ? value : 0;
}

QString WithoutBrackets(const QString& text) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    QString copy = text;
    return copy.remove(brackets);
}

QStringList PortListPieces(const QString& text) {
    return WithoutBrackets(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QPair<int, int> GridExtentOf(const QDomNode& dovel) {
    // Starting at 1 covers an empty channel and components with a missing, zero or negative
    // position. A largest row of 3 and a largest column of 250 give 3 and 100.
    int rows = 1;
    int columns = 1;
    for (const QDomElement& component :
         ElementsBelow(FirstCascadeList(dovel), QStringLiteral("Component"))) {
        rows = std::max(rows, IntAttribute(component, QStringLiteral("row")));
        columns = std::max(columns, IntAttribute(component, QStringLiteral("column")));
    }
    return {std::min(rows, kMaxGridExtent), std::min(columns, kMaxGridExtent)};
}

namespace {

// Ports named by one side of the mapping of every link of the given type.
int CountMappedPorts(const QDomNode& dovel, const QString& type, int side) {
    // For "[1 2;3]" side 0 adds 2 and side 1 adds 1. A mapping without a second part, such as "[1
    // 2]", adds nothing to side 1.
    int total = 0;
    for (const QDomElement& link : ElementsBelow(FirstCascadeList(dovel), QStringLiteral("Link"))) {
        if (link.attribute(QStringLiteral("type")) != type) continue;
        const QString mapping = link.attribute(QStringLiteral("port_mapping"));
        if (mapping.split(QLatin1Char(';'), Qt::SkipEmptyParts).size() < side + 1) continue;
        const QStringList parts =
            WithoutBrackets(mapping).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "[;3]" keeps one part once the brackets go: its missing side adds nothing.
        if (parts.size() <= side) continue;
        total += parts.at(side).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    }
    return total;
}

}  // namespace

int SourcePortCount(const QDomNode& dovel) {
    return CountMappedPorts(dovel, QStringLiteral("src"), 0);
}

int SinkPortCount(const QDomNode& dovel) {
    return CountMappedPorts(dovel, QStringLiteral("sink"), 1);
}

QDomElement ReplaceMergeLink(QDomDocument& document, QDomElement merge) {
    QDomElement link = document.createElement(QStringLiteral("Link"));
    // The cell the merge points to becomes the start of the new link, and the cell it is connected
    // to becomes the end: to_row 2 with connected_to_row 5 gives from_row 2 and to_row 5.
    link.setAttribute(QStringLiteral("from_row"), merge.attribute(QStringLiteral("to_row")));
    link.setAttribute(QStringLiteral("from_column"), merge.attribute(QStringLiteral("to_column")));
    link.setAttribute(QStringLiteral("to_row"),
                      merge.attribute(QStringLiteral("connected_to_row")));
    link.setAttribute(QStringLiteral("to_column"),
                      merge.attribute(QStringLiteral("connected_to_column")));
    link.setAttribute(QStringLiteral("type"), QStringLiteral("cascade"));
    link.setAttribute(QStringLiteral("port_mapping"),
                      merge.attribute(QStringLiteral("to_port_mapping")));
    QDomNode parent = merge.parentNode();
    // A merge link without a parent has no place to be replaced in, so the new link is returned
    // but belongs to no tree yet.
    if (!parent.isNull()) parent.replaceChild(link, merge);
    return link;
}

void RestorePreviousMapping(QDomElement link) {
    const QString previous = link.attribute(QStringLiteral("prev_port_mapping"));
    if (previous.isEmpty()) return;
    link.setAttribute(QStringLiteral("port_mapping"), previous);
    // Removing the saved copy makes a second call do nothing, so a mapping set later is not
    // overwritten by the old one.
    link.removeAttribute(QStringLiteral("prev_port_mapping"));
}

int ParseGridCount(const QString& text, int current) {
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    if (!ok || count <= 0) return 0;
    // An axis of 95 asked to grow by "10" gets 5. The outer max keeps the answer at 0 when the
    // axis is already longer than the limit.
    return std::max(0, std::min(count, kMaxGridExtent - current));
}

DefaultMapping DefaultMappingFor(const QDomElement& link, const QDomElement& start,
                                 const QDomElement& end, bool shared) {
    DefaultMapping result;
    QString existing;
    // A merge link has its mapping in to_port_mapping. For other links a saved previous mapping
    // counts before the current one.
    if (link.attribute(QStringLiteral("type")) == QLatin1String("merge"))
        existing = WithoutBrackets(link.attribute(QStringLiteral("to_port_mapping")));
    else if (link.hasAttribute(QStringLiteral("prev_port_mapping")))
        existing = WithoutBrackets(link.attribute(QStringLiteral("prev_port_mapping")));
    else
        existing = WithoutBrackets(link.attribute(QStringLiteral("port_mapping"))).trimmed();
    // A link that already names ports is left alone. "[;]" counts as empty, because nothing
    // remains once brackets and separators are gone.
    if (!existing.split(QLatin1Char(';'), Qt::SkipEmptyParts).isEmpty()) return result;

    const QString s = start.attribute(QStringLiteral("ports"));
    const QString e = end.attribute(QStringLiteral("ports"));
    if (s.isEmpty() || e.isEmpty()) return result;
    const QString sx = start.attribute(QStringLiteral("expand_ports"));
    const QString ex = end.attribute(QStringLiteral("expand_ports"));
    // The counts are compared as text. They agree when equal, when either side's expand_ports
    // equals the other's ports, or when both expand_ports are equal: ports "4" with expand_ports
    // "8" fits an end with ports "8".
    const bool agree = s == e || (!sx.isEmpty() && e == sx) || (!ex.isEmpty() && ex == s) ||
                       (!sx.isEmpty() && !ex.isEmpty() && sx == ex);
    if (!agree) return result;

    result.applies = true;
    // With shared ports the default still applies, but with an empty mapping and complete left
    // false.
    if (shared) return result;
    const QString out = PortListPieces(start.attribute(QStringLiteral("right_ports")))
                            .join(QLatin1Char(' '))
                            .trimmed();
    const QString in = PortListPieces(end.attribute(QStringLiteral("left_ports")))
                           .join(QLatin1Char(' '))
                           .trimmed();
    // Right ports "[1 2]" and left ports "[3 4]" give "[1 2;3 4]". If the end has no left ports
    // the text is "[1 2;]", which is still to be written but is not complete.
    result.mapping = QStringLiteral("[%1;%2]").arg(out, in);
    result.complete = !out.isEmpty() && !in.isEmpty();
    return result;
}

}  // namespace cb_data
