/*
 * Works out the pieces of a local engine run: the input file's path, the program with its
 * arguments, and the numbers in a range text. The functions keep no state and start nothing.
 */
#include "engine_runs/VeldraEngineInput.h"

#include "framework/ProgramTrust.h"

#include <QDir>
#include <QFileInfo>

namespace harlo {

// For /p/my__harlo_net.v2.harloe and folder /w the base goes from my__harlo_net to my__veldra_net
// to myveldra_net, giving /w/veldraxml_myveldra_net.xmle.
QString VeldraEngineInputPath(const QString& projectFile, const QString& folder) {
    const QFileInfo project(projectFile);
    QString base = project.fileName().section(QLatin1Char('.'), 0, 0);
    base.replace(QStringLiteral("harlo"), QStringLiteral("veldra"));
    base.remove(QStringLiteral("__"));
    const QString suffix = project.suffix() == QLatin1String("harloe") ? QStringLiteral(".xmle")
                                                                       : QStringLiteral(".xml");
    QString name = QStringLiteral("%1/veldraxml_%2%3").arg(folder, base, suffix);
    // Both paths are made absolute and cleaned first, so that different spellings of one path,
    // such as with "..", compare equal.
    if (QDir::cleanPath(QFileInfo(name).absoluteFilePath()) ==
        QDir::cleanPath(project.absoluteFilePath()))
        name.replace(suffix, QStringLiteral("_veldraxml_") + suffix);
    return name;
}

std::optional<EngineLaunch> LocalVeldraLaunch(const QString& setting, const QString& input,
                                              const QString& columnRange, const QString& splitRange,
                                              bool linux, const QString& projectFolder) {
    EngineLaunch launch;
    if (linux) {
        // A launcher alone (what Set Default writes), or a launcher and its runtime folder, read
        // as the batch runs read it.
        const EngineSetting parsed = ParseEngineSetting(setting, projectFolder);
        if (!parsed.valid) return std::nullopt;
        launch.program = parsed.program;
        launch.runtimeFolder = parsed.runtimeFolder;
        if (!parsed.runtimeFolder.isEmpty()) launch.arguments << parsed.runtimeFolder;
    } else {
        // Taken unsplit, so a path with blanks survives; this branch gives a launch even for an
        // empty setting.
        launch.program = setting;
    }
    launch.arguments << input << columnRange << splitRange;
    return launch;
}

// "3:7" gives 3 and 7, "5" gives 5 and 5, and pieces after the second are ignored. Splitting
// yields at least one piece even for an empty text, so the first access is valid.
RangeBounds ParseRangeBounds(const QString& range) {
    const QStringList pieces = range.split(QLatin1Char(':'));
    RangeBounds bounds;
    bounds.first = pieces.at(0).toInt();
    bounds.last = pieces.size() > 1 ? pieces.at(1).toInt() : bounds.first;
    return bounds;
}

}  // namespace harlo
