#pragma once

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>

namespace cb_data {

// The DOVEL engine's port-tracking run over a copy of the channel: how it is started and the
// output it writes. Line 1 of the output is "key=count", line 2 a header, every further line one
// path through the channel: global input node, node at the first component, cell of the first
// component ("row  column"), global output node, node at the last component, cell of the last.

// Lines of an output: the text trimmed, cut at every CR and LF, empty lines dropped.
QStringList PortTrackingLines(const QByteArray& content);

// The count text of line 1: between its first "=" and the next "=" (or the end), trimmed. False
// when the line holds no "=".
bool PortCountText(const QString& firstLine, QString* text);

// The tracked port count of an output's lines: 0 when there is no line, no "=" or no decimal.
int PortTrackingCount(const QStringList& lines);

// "<folder>/<base>_output", base being the complete base name of the port-tracking input file
// that the window names after splitOutputPath ("..._dovel_port_tracking.xml[e]"). Empty when
// the folder is empty, so nothing is ever composed at the file system's root.
QString PortTrackingOutputFile(const QString& outputFolder, const QString& splitOutputPath,
                               bool encryptedProject);

// Node text of a component: "label <node>@(cell)", or "<node>@(cell)" without a label.
QString PortTrackingNodeText(const QString& label, const QString& node, const QString& cell);

// The first Component under the channel's CascadeList whose row and column attributes equal the
// text before and after the two blanks of a cell field; a null element when none does.
QDomElement ComponentAtCellField(const QDomNode& dovel, const QString& cellField);

// Program and arguments of the run on Linux, where the engine setting holds exactly the run
// script and the numerical host's runtime folder, one blank apart.
struct PortTrackingCommand {
    QString program;
    QStringList arguments;
    // Filled when the setting cannot be used: the title and text of the critical message.
    QString problemTitle;
    QString problemText;
};
// exists: whether a stored path names something on disk. A relative setting that names a file
// is looked for in the project folder.
PortTrackingCommand ComposePortTrackingCommand(const QString& setting,
                                               const std::function<bool(const QString&)>& exists,
                                               const QString& inputFile, const QString& outputFile,
                                               const QString& projectFolder = QString());

}  // namespace cb_data
