#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>

namespace harlo {

// The simulation types of the DOE and sweep table, in the order its combo box lists them.
enum class DoeSimType { None, Doe, Sweep, Single };
DoeSimType DoeSimTypeFromText(const QString& text);

// One row of the table: a split variable and what the generator is to do with it.
struct DoeSweepRow {
    QString name;
    bool selected = false;
    QString single;
    QString doeMin;
    QString doeTyp;
    QString doeMax;
    QString sweepRange;
};

// The project's `doe_sweep` section; the Selection boxes are not stored.
struct DoeSweepSection {
    QStringList doeVariables;
    QStringList sweepVariables;
    QVector<DoeSweepRow> rows;
};

// Reads the section of the root; false, and the section untouched, when the root has none.
bool ReadDoeSweepSection(const QDomElement& root, DoeSweepSection* section);
// Replaces the root's section; a failed DOM operation is logged as a WARNING and the write
// goes on.
void WriteDoeSweepSection(QDomDocument document, const DoeSweepSection& section,
                          const Logger& logger);

// The split variables the table offers: all but the installation folder and the step-response
// and cascaded S-parameter helpers (with at most one trailing digit).
bool IsDoeSweepVariable(const QString& name);

// The FATAL text that stops a generation of these rows, empty when they can be written: a
// selected DOE row needs its three values, and no written field may hold a comma or a line
// break, which would make the generator read another field or row.
QString CheckGeneratorInput(DoeSimType type, const QVector<DoeSweepRow>& rows);
// The generator's input file: one line of five comma-separated fields per row, joined by "\n"
// without a final line break.
QString GeneratorInputText(DoeSimType type, const QVector<DoeSweepRow>& rows);

// The DOE generator: the installation setting "doe/generator_program", else "plovik" in the
// program's folder. Only an absolute path is ever started.
QString DoeGeneratorProgram();

}  // namespace harlo
