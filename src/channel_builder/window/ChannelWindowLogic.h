#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The document rules of the channel builder window, free of widgets: option look-up, the
// option-to-project table, sub-channel export, port renumbering and the path maps.
namespace cb_window {

// The first OPTIONS param of the channel element whose label equals the text exactly.
QDomElement FindOptionParam(const QString& label, const QDomNode& dovel);
// Writes the value into the option of that label; false when there is none.
bool SetOptionValue(const QDomNode& dovel, const QString& label, const QString& value);

// The digit a builder name ends in after a non-digit ("DATA_CHANNEL2" -> "2"), else empty.
QString NameDigit(const QString& builderName);
// True when the builder name ends in a non-digit and one digit: the channel behind a repeater.
bool IsChannelBehindRepeater(const QString& builderName);

// The name with "." + suffix appended unless its suffix is already exactly that (case-sensitive).
QString WithSuffix(const QString& fileName, const QString& suffix);

// One project parameter behind an option; "CN_PH" stands for the builder's channel component.
struct OptionParamRow {
    const char* label;
    const char* component;
    int guiIndex;
};
const std::vector<OptionParamRow>& OptionParamTable();
// The component of a row with the placeholder replaced by the builder name.
QString RowComponent(const OptionParamRow& row, const QString& builderName);

// The value an option takes from the project when the project holds none; `known` is false for
// labels the project does not feed.
QString ProjectFallbackValue(const QString& label, bool* known);
// The port count that "TX CCI Ports" gives the channel: the ";"-separated parts without brackets.
int CciPortCount(const QString& value);
// "voltage" and "current" as the transmitter stores them.
QString DriverModeForProject(const QString& value);

// Split variables named in the text as %NAME%, distinct and sorted by UTF-16 code units.
QStringList PercentVariableNames(const QString& text);
// Fills the empty target with the sub-channel of the channel element: OPTIONS (empty), a copy of
// its CascadeList and SUB_Params listing the variables the cascade refers to.
void BuildSubChannelDocument(const QDomNode& dovel, QDomDocument& target,
                             const std::shared_ptr<harlo::Logger>& logger);
// The channel file text of Save: the first and the last child element of the channel under a
// new DOVEL root; false (nothing to write) when the channel has no child element.
bool BuildChannelFileText(const QDomNode& dovel, QString* text);

// Ports one side of a port_mapping names: a blank-separated list (NaN and empty entries do not
// count) or a range "first:last".
int SidePortCount(const QString& side);
// The outer ports numbered 1, 2, ... again: left sides of "src" links, right sides of "sink"
// links, in document order.
void RenumberSourceSinkPorts(const QDomNode& dovel);

// Replaces `from` by `to` only when the path begins with it; other occurrences stay.
QString ReplaceLeadingPrefix(const QString& path, const QString& from, const QString& to);

// The directory options a path map reads, in "/" separators.
struct DirectoryOptions {
    QString linuxWork;
    QString result;
    QString mappedWork;
    QString mappedResult;
};
DirectoryOptions ReadDirectoryOptions(const QDomNode& dovel);
// Windows-mapped path to the Linux path of the farm (absolute against the current folder).
QString ToLinuxPath(const QString& path, const DirectoryOptions& options);
// Linux result path to its Windows-mapped form; on Linux the result folder is used as it is.
QString ToWindowsMappedPath(const QString& path, const DirectoryOptions& options, bool onLinux);

// The option that names the result folder of a synthesis mode (1 is the batch farm); on Linux
// the result folder itself stands in for the Windows-mapped one.
QString ResultDirectoryOption(int synthesisMode, bool onLinux);
// "<work>/CB_results_<base>" for a project file; base is the file name up to its first ".".
QString DefaultResultDirectory(const QString& workDirectory, const QString& projectFile);

}  // namespace cb_window
