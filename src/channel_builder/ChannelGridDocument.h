#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Reading and small edits of the channel document (the DOVEL element and its CascadeList) that
// the canvas needs, kept free of widgets so they are tested headless.
namespace cb_data {

// A document can name any row or column; the canvas never builds more cells than this per axis.
constexpr int kMaxGridExtent = 100;
// Port counts beyond this are taken as this, so a stray huge count cannot build huge texts.
constexpr int kMaxComponentPorts = 4096;

// The first CascadeList child element of the channel element; null when there is none.
QDomElement FirstCascadeList(const QDomNode& dovel);
// Every element with the tag below the parent, at any depth, in document order.
QList<QDomElement> ElementsBelow(const QDomElement& parent, const QString& tag);
// The attribute as a decimal integer; missing or non-numeric reads as 0.
int IntAttribute(const QDomElement& element, const QString& name);
// The text with every "[" and "]" removed.
QString WithoutBrackets(const QString& text);
// A port list such as "[1 2]": brackets removed, split at blanks, empty pieces dropped.
QStringList PortListPieces(const QString& text);

// Grid size (rows, columns) that the components of the channel need: at least 1 x 1, at most
// kMaxGridExtent on each axis.
QPair<int, int> GridExtentOf(const QDomNode& dovel);

// Channel ports at the Source side ("src" links) and at the Sink side ("sink" links).
int SourcePortCount(const QDomNode& dovel);
int SinkPortCount(const QDomNode& dovel);

// Replaces a "merge" link in its parent by the equivalent "cascade" link and returns the new one.
QDomElement ReplaceMergeLink(QDomDocument& document, QDomElement merge);
// A saved mapping in prev_port_mapping becomes the link's port_mapping again.
void RestorePreviousMapping(QDomElement link);

// A row or column count typed by the user: 0 unless it is a positive decimal integer; capped so
// that the axis, now `current` long, grows to at most kMaxGridExtent.
int ParseGridCount(const QString& text, int current);

// The mapping a new link gets by default from its two end elements.
struct DefaultMapping {
    bool applies = false;   // false: the link is left as it is
    QString mapping;        // the port_mapping to write ("" when the ports are shared)
    bool complete = false;  // true when both sides name ports (the arrow turns green)
};
// `shared`: another link already leaves the start or enters the end.
DefaultMapping DefaultMappingFor(const QDomElement& link, const QDomElement& start,
                                 const QDomElement& end, bool shared);

}  // namespace cb_data
