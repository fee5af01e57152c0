#pragma once

#include <QString>

namespace cb_data {

// The transmission-line tool and its runner: the installation settings
// "channel_builder/tline_tool" and "channel_builder/tline_runner", else the fallback.
QString TlineToolPath(const QString& fallback);
QString TlineRunnerPath(const QString& fallback);

// The program of a `dovel` engine entry: on Linux the entry is the program followed by the
// numerical host's runtime folder, and only its first word is run.
QString DovelProgram(const QString& entry);

}  // namespace cb_data
