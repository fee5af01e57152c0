// Work-directory paths and farm settings of Configuration.
#include "framework/Configuration.h"

#include "framework/HarloProjectXml.h"
#include "framework/PathHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/WorkDirPaths.h"

#include <QFileInfo>

using harlo::WithForwardSlashes;

namespace {

constexpr int kResultsPathIndex = 400;

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// Null elements can be chained without a check: a missing environment yields an empty string here,
// the same as a missing attribute.
QString Configuration::environmentAttribute(const QString& name) const {
    return document_.documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .attribute(name);
}

QString Configuration::linuxTolvarAttribute(const QString& name) const {
    return document_.documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .firstChildElement(QStringLiteral("linux_tolvar"))
        .attribute(name);
}

QString Configuration::ProjectFolder() const {
    return QFileInfo(projectFilePath_).absolutePath();
}

// A split of -1 stands for split 1. If the substitution fails, the original text is returned, so a
// partly replaced copy doesn't get out.
QString Configuration::SubstituteSplit(const QString& text, int split) {
    QString copy = text;
    harlo::SplitVariablesTable* table = splitVariablesTable();
    if (!harlo::SubstituteSplitVariables(copy, table, split == -1 ? 1 : split, logger_.get()))
        return text;
    return copy;
}

// Works in a fixed order: split variables, then "~", then the project folder. The "~" has to be
// expanded before the path is made absolute, because "~/r.csv" is not an absolute path and would
// otherwise be taken as relative to the project.
QString Configuration::ResolveWorkDirPath(const QString& path, int split) {
    QString resolved = path;
    if (harlo::SplitVariablesTable* table = splitVariablesTable())
        harlo::SubstituteSplitVariables(resolved, table, split, logger_.get());
    // The work folder itself may contain split variables; these are taken from split 1 whatever
    // split the path is resolved for.
    const QString workFolder = harlo::MakeAbsolutePath(
        SubstituteSplit(environmentAttribute(QStringLiteral("veldra_workdir")), 1),
        ProjectFolder());
    resolved = harlo::ExpandTildeWithWorkDir(resolved, workFolder, logger_.get());
    // An empty result is passed on as empty, so a caller can tell it from a real path.
    if (resolved.isEmpty()) return resolved;
    return harlo::MakeAbsolutePath(resolved, ProjectFolder());
}

// Checks the path as it resolves for split 1. A folder counts as existing too.
bool Configuration::ResolvedFileExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo::exists(ResolveWorkDirPath(path, 1));
}

QString Configuration::SplitOutputPath(const QString& suffix) const {
    // The base name loses only its last suffix: work directory /w, project a.b.xml and suffix
    // "log" give /w/a.b_log. Passing all three to one arg() call keeps a "%1" inside a folder name
    // from being replaced.
    return QStringLiteral("%1/%2_%3")
        .arg(workDirectory_, QFileInfo(projectFilePath_).completeBaseName(), suffix);
}

QString Configuration::resultsPathForRun() {
    const QDomNode param = FindParamNode(kResultsPathIndex, QString());
    return ResolveWorkDirPath(
        harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(param, defaultColumn_, false), 1);
}

// Translates a local path into one for the farm host. A leading "~" is settled first and returns
// at once; any other path is compared with the two mapped folders and returned unmapped if neither
// fits.
QString Configuration::ResolvePathForRun(const QString& path) {
    QString mapped = WithForwardSlashes(path);
    // Tests just the first character, so "./a", "../a" and ".a" are all refused.
    if (mapped.startsWith(QLatin1Char('.'))) {
        logger_->error()->Write(
            QStringLiteral("File paths starting with '.' (current project directory) currently "
                           "are not supported for Linux Tolvar runs. Replace with '~' where "
                           "possible or absolute (Linux) paths.\n%1\n")
                .arg(path));
        return QString();
    }
    const QString farmWorkFolder =
        WithForwardSlashes(linuxTolvarAttribute(QStringLiteral("linux_work_directory")));
    // "~" is a work-folder path only as the first component ("/data/a~b.csv" is a plain name).
    if (harlo::IsWorkDirTildePath(mapped)) {
        // Left unexpanded, "~" would name the farm user's home folder: a wrong file.
        if (farmWorkFolder.isEmpty()) {
            // The result is discarded; the call is made for what it reports to the logger.
            harlo::ExpandTildeWithWorkDir(mapped, farmWorkFolder, logger_.get());
            return QString();
        }
        return harlo::ExpandTildeWithWorkDir(mapped, farmWorkFolder, logger_.get());
    }
    // An existing relative path is completed from the process's current directory, not the project
    // folder, so that the prefix comparisons below can match it. A path that doesn't exist is left
    // as written.
    if (!mapped.startsWith(QLatin1Char('/')) && QFileInfo::exists(mapped))
        mapped = QFileInfo(mapped).absoluteFilePath();
    QString farmResults = harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(
        FindParamNode(kResultsPathIndex, QString()), defaultColumn_, false);
    harlo::SubstituteSplitVariables(farmResults, splitVariablesTable(), 1, logger_.get());
    farmResults = WithTrailingSlash(WithForwardSlashes(farmResults));
    const QString mappedResults =
        WithForwardSlashes(linuxTolvarAttribute(QStringLiteral("windows_mapped_results_path")));
    const QString mappedWork =
        WithForwardSlashes(linuxTolvarAttribute(QStringLiteral("windows_mapped_work_directory")));
    // The results folder is tried first, so a path under both mappings goes to the results. With
    // "Z:/res/" mapped and farm results "/farm/res", "Z:/res/a.csv" becomes "/farm/res/a.csv". The
    // comparison is case-sensitive.
    if (!mappedResults.isEmpty() && mapped.startsWith(mappedResults))
        mapped = farmResults + mapped.mid(mappedResults.size());
    else if (!mappedWork.isEmpty() && mapped.startsWith(mappedWork))
        mapped = WithTrailingSlash(farmWorkFolder) + mapped.mid(mappedWork.size());
    return mapped;
}

// Requires each of the three options, in any order, with some text after it: "--queue a --qslot b
// --class" fails on --class. It stops at the first failure, so one message is logged per call. The
// short options are not recognised, so UpgradeTolvarParameters has to run first on older projects.
bool Configuration::ParseBatchParameters() {
    const QString parameters = linuxTolvarAttribute(QStringLiteral("tolvar_parameters"));
    for (const char* option : {"--queue", "--qslot", "--class"}) {
        const int at = parameters.indexOf(QLatin1String(option));
        if (at < 0 || parameters.mid(at + int(qstrlen(option))).trimmed().isEmpty()) {
            logger_->fatal()->Write(
                QStringLiteral("Invalid Tolvar Parameter::Invalid or missing tolvar parameter: "
                               "%1\n--queue <queue> --qslot <qslot> --class <class> is expected.")
                    .arg(QLatin1String(option)));
            return false;
        }
    }
    return true;
}
