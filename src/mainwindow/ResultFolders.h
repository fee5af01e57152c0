#pragma once

#include <QFileInfoList>
#include <QString>
#include <QVector>

#include <optional>
#include <utility>

// The result folders a Veldra run writes, as the results tab reads them: three layouts, plot
// images named after column and split, one CSV file of "property,value" lines per run.
namespace harlo {

extern const QString kFlatResults;        // "flat results"
extern const QString kResultTypeFolders;  // "directory for each result type"
extern const QString kRunFolders;         // "directory for each run"

// The result file of column c and split s in the layout; empty for another layout text.
QString ResultFilePath(const QString& layout, const QString& folder, int column, int split);

// Plot files of a layout before the per-run name filter: top-level files have an empty group,
// files of a result-type folder carry the folder's name. Result-type folders without any file
// of the type are left out.
struct PlotFileGroup {
    QString folderName;
    QFileInfoList files;
};
QVector<PlotFileGroup> ListPlotFiles(const QString& layout, const QString& folder,
                                     const QString& plotType, int column, int split);

// The file belongs to (c, s): its name holds c "_" s with a non-digit on both sides, so column 1
// split 3 does not take eye_11_3.png or eye_1_33.png.
bool IsPlotOfRun(const QString& fileName, int column, int split);
// "bathtub_curve_1_2.png" -> "Bathtub Curve".
QString PlotLabel(const QString& fileName, const QString& plotType);

// One line of a result file: the text before the first "," and the one after it; a line
// without "," is all property and no value.
struct ResultRow {
    QString property;
    QString value;
};
ResultRow ParseResultLine(const QString& line);
// Whether the line is a heading of the columns ("Property,Value"): the table's own header
// stands for it, so it is no row.
bool IsResultHeading(const QString& line);
// precision significant digits for a number when precision is not -1; else the text as written.
QString FormatResultValue(const QString& value, int precision);

// The value of row `row` (from 0) of one split's result file for Plot splits: lines split at
// CR or LF with empty lines dropped, the second piece of that line (0 when not a number).
// Nothing when the file has no such row or the row holds no ",".
std::optional<double> SplitPlotValue(const QString& fileText, int row);
// Y axis of Plot splits: an eighth of the spread on both sides; equal values v give -v..3v
// when v > 0, else v-1..v+1; no values give 0..1.
std::pair<double, double> SplitPlotYRange(const QVector<double>& values);

// What a results folder loaded from disk holds, told by the names in it. Without any name that
// gives a column and a split, the ranges stay at minimum 500, maximum 1.
struct ResultsFolderScan {
    QString layout;
    QString plotType;
    int columnMin = 500;
    int columnMax = 1;
    int splitMin = 500;
    int splitMax = 1;
};
ResultsFolderScan ScanResultsFolder(const QString& folder);
// Suffix of the first file that is no .zvd, .csv or .log file; empty when there is none.
QString PlotTypeOfFolder(const QString& folder);

// "%1/veldra_results_%2": the default of an empty "Results path".
QString DefaultResultsPath(const QString& workDirectory, const QString& projectFile);

}  // namespace harlo

class Configuration;
class QDomElement;

namespace harlo {

// For the outputs parameter "Results path" whose value at the default column is empty: writes
// DefaultResultsPath of the open project there. True when it wrote.
bool FillDefaultResultsPath(Configuration& configuration, QDomElement& param);

}  // namespace harlo
