#pragma once

#include <QString>
#include <QStringList>

// Value texts the binding writes, apart from any widget.

// A number written in giga units: the text read as a number (0 when it is none) in its
// shortest general form followed by "e9"; "2.5" gives "2.5e9", "abc" gives "0e9".
QString FormatGigaValue(const QString& text);

// The value of a group of line edits: the trimmed non-empty member texts (each in giga units
// for gui ids 83 and 85) joined with the separator, trimmed and enclosed in "[" "]"; with
// uiUnits every "*UI" moves to one at the end. Gui id 141 writes "[0]" for "[::]*UI".
QString ComposeGroupValue(const QStringList& memberTexts, const QString& separator, bool uiUnits,
                          int guiId);
