#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace harlo {

// The engine input the converter writes for a project into a folder: "veldraxml_<base>.xmle"
// for an encrypted ".harloe" project, else ".xml". In the base (the file name up to its first
// dot) "harlo" becomes "veldra", then every "__" goes. A name that would be the project file
// itself gets "_veldraxml_" in front of its suffix.
QString VeldraEngineInputPath(const QString& projectFile, const QString& folder);

// Program and arguments of a local engine run; the runtime folder, when the setting names one,
// is also the first argument.
struct EngineLaunch {
    QString program;
    QString runtimeFolder;
    QStringList arguments;
};

// The local engine command of the project's `veldra` setting (split variables already
// substituted): input, column range and split range follow the program. On Linux the setting
// is read as every engine setting is (ParseEngineSetting): a launch script alone, or the script
// and the host's runtime folder, which is then the first argument; an empty setting or one of
// three words or more gives nothing. Elsewhere the whole setting is the program. A relative
// setting is looked for in the project's folder.
std::optional<EngineLaunch> LocalVeldraLaunch(const QString& setting, const QString& input,
                                              const QString& columnRange, const QString& splitRange,
                                              bool linux, const QString& projectFolder = QString());

// First and last number of "a:b", or of a single number "a" (both a); a piece that is not a
// number reads as 0.
struct RangeBounds {
    int first = 0;
    int last = 0;
};
RangeBounds ParseRangeBounds(const QString& range);

}  // namespace harlo
