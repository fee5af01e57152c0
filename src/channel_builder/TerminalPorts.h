#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

namespace cb_data {

// The ports that a terminal link names on the component at its far end: the to-side of a Source
// link, the from-side of a Sink link. A mapping without ";" names none; a side "a:b" stands for
// a to b (none when b < a). A range of more ports than any component has is refused: no ports,
// and `refused` (when given) is set.
QStringList TerminalLinkPorts(const QString& portMapping, bool sinkSide, bool* refused = nullptr);

// The Sink's node numbers follow the Source's: the number of ports in the Source's
// `right_used_ports` beside the Sink element.
int SinkNodeOffset(const QDomElement& sinkElement);

}  // namespace cb_data
