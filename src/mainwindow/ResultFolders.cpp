/*
 * Maps between a results folder on disk and the column and split of a run, in both directions.
 * ResultFilePath and ListPlotFiles build paths from a layout text, a column and a split, while
 * ScanResultsFolder works out layout, plot type and ranges from the names it finds. The other
 * functions turn the text of a result file into table rows, plot values and an axis range. Nothing
 * is kept between calls, so each call reads the folder as it is at that moment.
 */
#include "mainwindow/ResultFolders.h"

#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace harlo {

// These texts are compared with the layout value passed in, so changing one makes ResultFilePath
// and ListPlotFiles return nothing for a project that holds the former text.
const QString kFlatResults = QStringLiteral("flat results");
const QString kResultTypeFolders = QStringLiteral("directory for each result type");
const QString kRunFolders = QStringLiteral("directory for each run");

namespace {

QString RunName(int column, int split) {
    return QStringLiteral("%1_%2").arg(column).arg(split);
}

// QDir matches name filters without regard to case, so "png" also finds "EYE_1_2.PNG".
QFileInfoList PlotFilesIn(const QString& folder, const QString& plotType) {
    return QDir(folder).entryInfoList({QStringLiteral("*.") + plotType}, QDir::Files,
                                      QDir::Unsorted);
}

// The name up to its first dot.
QString BaseName(const QString& name) {
    return name.section(QLatin1Char('.'), 0, 0);
}

// The scan starts with minimum 500 above maximum 1, so the first value sets both ends: a column 3
// gives 3 and 3, and a later 7 gives 3 and 7.
void Widen(int value, int& minimum, int& maximum) {
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

// Column and split of a result file name: "<non-digits><column>_<split>" before the first dot.
void ReadFlatNames(const QString& folder, ResultsFolderScan& scan) {
    // The pattern is tied to the end of the base name: "eye_12_3.png" is cut to "eye_12_3" and
    // gives column 12, split 3. The leading part may be empty, so "2_5.csv" counts as well.
    static const QRegularExpression pattern(QStringLiteral("(\\D*)(\\d+)_(\\d+)$"));
    const QStringList names = QDir(folder).entryList(
        {QStringLiteral("*.*")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(BaseName(name));
        if (!match.hasMatch()) continue;
        Widen(match.captured(2).toInt(), scan.columnMin, scan.columnMax);
        Widen(match.captured(3).toInt(), scan.splitMin, scan.splitMax);
    }
}

}  // namespace

// Column 2 and split 5 in folder "r" give "r/2_5.csv", "r/csv/2_5.csv" and "r/2_5/2_5.csv" for the
// three layouts. Folder and run go into one `arg` call, which fills both places at once, so a "%2"
// within the folder name is not taken for a placeholder.
QString ResultFilePath(const QString& layout, const QString& folder, int column, int split) {
    const QString run = RunName(column, split);
    if (layout == kFlatResults) return QStringLiteral("%1/%2.csv").arg(folder, run);
    if (layout == kResultTypeFolders) return QStringLiteral("%1/csv/%2.csv").arg(folder, run);
    if (layout == kRunFolders) return QStringLiteral("%1/%2/%2.csv").arg(folder, run);
    return QString();
}

// The flat and per-run layouts give one group even when it has no files; an unknown layout gives
// no group at all. Except in the per-run layout, the files of other runs are still included, and
// the caller sorts them out with IsPlotOfRun.
QVector<PlotFileGroup> ListPlotFiles(const QString& layout, const QString& folder,
                                     const QString& plotType, int column, int split) {
    QVector<PlotFileGroup> groups;
    if (layout == kFlatResults) {
        groups.append({QString(), PlotFilesIn(folder, plotType)});
    } else if (layout == kRunFolders) {
        groups.append(
            {QString(), PlotFilesIn(folder + QLatin1Char('/') + RunName(column, split), plotType)});
    } else if (layout == kResultTypeFolders) {
        const QStringList folders =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : folders) {
            // This folder holds the result tables that ResultFilePath points to, not plots.
            if (name == QLatin1String("csv")) continue;
            const QFileInfoList files = PlotFilesIn(folder + QLatin1Char('/') + name, plotType);
            if (!files.isEmpty()) groups.append({name, files});
        }
    }
    return groups;
}

bool IsPlotOfRun(const QString& fileName, int column, int split) {
    // At least one non-digit is needed on each side, so a bare "1_3.png" is not taken. For the
    // usual names the dot before the suffix serves as the one behind.
    const QRegularExpression pattern(QStringLiteral("\\D+%1_%2\\D+").arg(column).arg(split));
    return pattern.match(fileName).hasMatch();
}

QString PlotLabel(const QString& fileName, const QString& plotType) {
    QString label = fileName;
    // "bathtub_curve_1_2.png" loses "1_2.png", the underscores left over become spaces, and
    // trimming drops the last one. A name without such an ending keeps its suffix in the label.
    label.remove(QRegularExpression(QStringLiteral("\\d+_\\d+\\.") +
                                    QRegularExpression::escape(plotType) + QLatin1Char('$')));
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words = label.trimmed().split(QLatin1Char(' '));
    // Two underscores in a row leave an empty word, which has no first character to change.
    for (QString& word : words)
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

ResultRow ParseResultLine(const QString& line) {
    // Splitting gives at least one piece, even for an empty line, so the first access is within
    // range. Pieces after the second are dropped: "a,1,x" gives "a" and "1".
    const QStringList pieces = line.split(QLatin1Char(','));
    return {pieces.at(0), pieces.size() > 1 ? pieces.at(1) : QString()};
}

QString FormatResultValue(const QString& value, int precision) {
    // With precision 3, "0.123456" becomes "0.123" and "1234.5" becomes "1.23e+03"; text that is
    // no number comes back unchanged.
    if (precision == -1) return value;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    return isNumber ? QStringLiteral("%1").arg(number, 0, 'g', precision) : value;
}

bool IsResultHeading(const QString& line) {
    // A heading names the columns: its value piece is the word "Value" (or "Values"), not a
    // value of a property.
    static const QRegularExpression valueWord(QStringLiteral("^values?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const ResultRow row = ParseResultLine(line);
    return !row.property.trimmed().isEmpty() && valueWord.match(row.value.trimmed()).hasMatch();
}

std::optional<double> SplitPlotValue(const QString& fileText, int row) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    // Both CR and LF split, so a CR LF pair leaves an empty piece between them, which is dropped.
    // For "Property,Value", "A,1", "B,2" row 1 gives 2.
    QStringList lines = fileText.split(lineBreaks, Qt::SkipEmptyParts);
    // Row r of the table is the r-th line after the heading, as the table shows the file.
    if (!lines.isEmpty() && IsResultHeading(lines.first())) lines.removeFirst();
    if (row < 0 || row >= lines.size()) return std::nullopt;
    const QStringList pieces = lines.at(row).split(QLatin1Char(','));
    if (pieces.size() < 2) return std::nullopt;
    return pieces.at(1).toDouble();
}

// Values from 2 to 10 have a spread of 8 and a pad of 1, so the axis runs from 1 to 11. For equal
// values the range is chosen to keep them in the middle: 4 gives -4 to 12, and -2 gives -3 to -1.
std::pair<double, double> SplitPlotYRange(const QVector<double>& values) {
    if (values.isEmpty()) return {0.0, 1.0};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double minimum = *low;
    const double maximum = *high;
    if (minimum != maximum) {
        const double pad = (maximum - minimum) * 0.125;
        return {minimum - pad, maximum + pad};
    }
    if (maximum <= 0) return {minimum - 1.0, maximum + 1.0};
    return {-minimum, 3.0 * maximum};
}

QString PlotTypeOfFolder(const QString& folder) {
    // The listing is unsorted, so in a folder with several plot types the one found first decides.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    static const QStringList notPlots{QStringLiteral("*.zvd"), QStringLiteral("*.csv"),
                                      QStringLiteral("*.log")};
    for (const QFileInfo& file : files) {
        if (!QDir::match(notPlots, file.fileName())) return file.suffix();
    }
    return QString();
}

ResultsFolderScan ScanResultsFolder(const QString& folder) {
    static const QRegularExpression runFolder(QStringLiteral("^(\\d+)_(\\d+)$"));
    ResultsFolderScan scan;
    const QFileInfoList folders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The flat layout has no subfolders, so a single subfolder of any name rules it out.
    if (folders.isEmpty()) {
        scan.layout = kFlatResults;
        scan.plotType = PlotTypeOfFolder(folder);
        ReadFlatNames(folder, scan);
        return scan;
    }
    bool anyRunFolder = false;
    for (const QFileInfo& sub : folders) {
        const QRegularExpressionMatch match = runFolder.match(BaseName(sub.fileName()));
        if (match.hasMatch()) {
            // One folder named like "3_2" is enough to settle on the per-run layout, whatever the
            // other folders are called.
            anyRunFolder = true;
            Widen(match.captured(1).toInt(), scan.columnMin, scan.columnMax);
            Widen(match.captured(2).toInt(), scan.splitMin, scan.splitMax);
        } else {
            // A folder per result type tells the runs only through its files, so their names are
            // read instead.
            ReadFlatNames(sub.absoluteFilePath(), scan);
        }
        // Goes on until some folder yields a type; one with nothing but .csv files gives an empty
        // text, and the next is tried.
        if (scan.plotType.isEmpty()) scan.plotType = PlotTypeOfFolder(sub.absoluteFilePath());
    }
    scan.layout = anyRunFolder ? kRunFolders : kResultTypeFolders;
    return scan;
}

// The project name is cut at its first dot: "my.link.harloe" in work directory "w" gives
// "w/veldra_results_my".
QString DefaultResultsPath(const QString& workDirectory, const QString& projectFile) {
    return QStringLiteral("%1/veldra_results_%2")
        .arg(workDirectory, QFileInfo(projectFile).baseName());
}

bool FillDefaultResultsPath(Configuration& configuration, QDomElement& param) {
    if (param.attribute(QStringLiteral("name")) != QLatin1String("Results path")) return false;
    // A value already present is kept; the default goes in only where this column has none.
    if (!GetNodeColumnValue(param, configuration.defaultColumn(), false).isEmpty()) return false;
    configuration.SetNodeValue(
        param, DefaultResultsPath(configuration.workDirectory(), configuration.projectFilePath()),
        -1);
    return true;
}

}  // namespace harlo
