#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

namespace cb_data {

// Text form of a link's port mapping: "[" out side ";" in side "]", each side port names joined by
// single blanks or written as a range a:b. Brackets carry no meaning when reading.

enum class MappingSide { Out, In };

enum class TokenReading {
    Stored,  // split at single blanks untrimmed: empty and "NaN" tokens stay
    Cleaned  // trimmed, then empty and "NaN" tokens dropped
};

// A range a:b expands to at most this many ports, so a stray "1:2000000000" cannot exhaust memory.
constexpr int kMaxRangePorts = 4096;

// Ports of one side of a mapping text; a text with fewer than two ";"-pieces has none.
QStringList MappingPorts(const QString& mapping, MappingSide side, TokenReading reading);

// The mapping a link currently holds: to_port_mapping for a "merge" link, else prev_port_mapping
// when the attribute exists (even empty), else port_mapping.
QString CurrentMapping(const QDomElement& link);

// Sides of the current mapping, tokens as stored.
QStringList CurrentOutputPorts(const QDomElement& link);
QStringList CurrentInputPorts(const QDomElement& link);

// "[" out ";" in "]", each side joined by single blanks and trimmed.
QString ComposeMapping(const QStringList& out, const QStringList& in);

// A used-port attribute value: names joined by single blanks, trimmed.
QString JoinUsedPorts(const QStringList& ports);

// Tokens of a used-port attribute that other links hold: the attribute split at single blanks
// with one occurrence removed for each port the link itself currently maps on that side.
QStringList OtherUseList(const QString& usedPorts, const QStringList& ownPorts);

// Whether Apply's lists make a complete mapping (dark green arrow) rather than an empty one (red).
bool MappingComplete(bool startIsSource, bool endIsSink, const QStringList& out,
                     const QStringList& in);

// Writes the mapping of the two selected lists into link, renumbering the Source side of every
// other "src" sibling (or the Sink side of every other "sink" sibling) so the channel numbers run
// 1, 2, 3, ... in document order. Returns the text written.
QString ApplyMapping(QDomElement link, const QStringList& out, const QStringList& in);

// Recomputes right_used_ports of start from its outgoing links and left_used_ports of end from its
// incoming links; both attributes are always written, empty when nothing is used.
void UpdateUsedPorts(QDomElement start, const QList<QDomElement>& outgoingLinks, QDomElement end,
                     const QList<QDomElement>& incomingLinks);

}  // namespace cb_data
