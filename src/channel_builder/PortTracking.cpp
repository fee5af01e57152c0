/*
 * Works on both ends of a port-tracking run: it composes the command and the output file name, and
 * takes the text that the run leaves apart. The output text goes through PortTrackingLines first,
 * and the resulting list feeds PortTrackingCount, which reads its count from the first line. A
 * cell field taken from a path line leads back to its element in the channel through
 * ComponentAtCellField. No function here starts a process or keeps state between calls.
 */
#include "channel_builder/PortTracking.h"

#include "channel_builder/ChannelGridDocument.h"
#include "framework/ProgramTrust.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace cb_data {

QStringList PortTrackingLines(const QByteArray& content) {
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    return QString::fromUtf8(content).trimmed().split(breaks, Qt::SkipEmptyParts);
}

// For "ports=12=x" the text becomes "12", and for "ports=12" the missing second sign makes the
// length -1, which takes the rest of the line. Without any "=" the caller's text is left as it
// was.
bool PortCountText(const QString& firstLine, QString* text) {
    const int first = firstLine.indexOf(QLatin1Char('='));
    if (first < 0) return false;
    const int second = firstLine.indexOf(QLatin1Char('='), first + 1);
    *text = firstLine.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed();
    return true;
}

int PortTrackingCount(const QStringList& lines) {
    QString text;
    if (lines.isEmpty() || !PortCountText(lines.first(), &text)) return 0;
    bool ok = false;
    // Only a whole decimal number counts: "=12" gives 12, while "=4.5" and "=12 ports" fail to
    // convert and give 0.
    const int count = text.toInt(&ok, 10);
    return ok ? count : 0;
}

QString PortTrackingOutputFile(const QString& outputFolder, const QString& splitOutputPath,
                               bool encryptedProject) {
    if (outputFolder.isEmpty()) return {};
    const QString input =
        splitOutputPath + (encryptedProject ? QStringLiteral("_dovel_port_tracking.xmle")
                                            : QStringLiteral("_dovel_port_tracking.xml"));
    // completeBaseName cuts only the last suffix, so the .xml and .xmle inputs lead to the same
    // output name and dots within the name survive: "/tmp/ch.v2" with folder "/out" gives
    // "/out/ch.v2_dovel_port_tracking_output".
    return QStringLiteral("%1/%2_output").arg(outputFolder, QFileInfo(input).completeBaseName());
}

QString PortTrackingNodeText(const QString& label, const QString& node, const QString& cell) {
    if (label.isEmpty()) return QStringLiteral("<%1>@(%2)").arg(node, cell);
    // One call fills in all three texts, so a "%1" inside a label stays as typed instead of being
    // replaced in turn.
    return QStringLiteral("%3 <%1>@(%2)").arg(node, cell, label);
}

QDomElement ComponentAtCellField(const QDomNode& dovel, const QString& cellField) {
    // The first pair of blanks is the cut: "3  12" looks for row "3" and column "12". Both are
    // compared as text, so "03" does not match "3".
    const int gap = cellField.indexOf(QStringLiteral("  "));
    if (gap < 0) return {};
    const QString row = cellField.left(gap);
    const QString column = cellField.mid(gap + 2);
    for (const QDomElement& component :
         ElementsBelow(FirstCascadeList(dovel), QStringLiteral("Component"))) {
        if (component.attribute(QStringLiteral("row")) == row &&
            component.attribute(QStringLiteral("column")) == column)
            return component;
    }
    return {};
}

PortTrackingCommand ComposePortTrackingCommand(const QString& setting,
                                               const std::function<bool(const QString&)>& exists,
                                               const QString& inputFile, const QString& outputFile,
                                               const QString& projectFolder) {
    PortTrackingCommand command;
    // A launcher alone, or a launcher and its runtime folder; the blanks around them (Set Default
    // writes one on either side of the folder) do not count.
    const harlo::EngineSetting parsed = harlo::ParseEngineSetting(setting, projectFolder);
    // The checks run from the setting's form to the launcher to the runtime folder, and the first
    // failure alone is reported. Program and arguments are then still empty, so a caller has to
    // look at the problem text before starting anything.
    if (!parsed.valid) {
        command.problemTitle = QStringLiteral("Zorvic Runtime Is Missing");
        command.problemText =
            QStringLiteral("Please add zorvic runtime to %1 binary path under Environment Settings")
                .arg(setting);
    } else if (!exists(parsed.program)) {
        command.problemTitle = QStringLiteral("%1 Binary Error").arg(setting);
        command.problemText = QStringLiteral("%1 binary is not accessible").arg(setting);
    } else if (!parsed.runtimeFolder.isEmpty() && !exists(parsed.runtimeFolder)) {
        command.problemTitle = QStringLiteral("Zorvic Runtime Not Found");
        command.problemText = QStringLiteral(
                                  "%1 is not accessible. Please check %2 binary path and correct "
                                  "the zorvic runtime under Environment Settings")
                                  .arg(parsed.runtimeFolder, setting);
    } else {
        // Program and arguments go to the child as they are: no shell ever reads the setting.
        command.program = parsed.program;
        // The runtime folder has to come ahead of "-CB", since it is an argument of the launcher;
        // a launcher without one starts directly with "-CB".
        if (!parsed.runtimeFolder.isEmpty()) command.arguments << parsed.runtimeFolder;
        command.arguments << QStringLiteral("-CB") << inputFile << outputFile;
    }
    return command;
}

}  // namespace cb_data
