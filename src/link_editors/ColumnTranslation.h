#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>

namespace harlo {

// The project sections `column_translation` and `categorical_translation` as the translation
// dialog edits them; no widgets, so they are tested and fuzzed headless.

// Told every node a DOM operation returned, so the caller can report a null one.
using DomResultCheck = std::function<void(const QDomNode&)>;

// The tabs of the column translation, in the order their `translate` elements are made.
const QStringList& TranslationTabs();

// The root's `column_translation`, made (disabled, size 0) when missing.
QDomElement EnsureColumnTranslation(QDomDocument document, const DomResultCheck& check);
// The root's `categorical_translation`, made (disabled, with a copy of the project's variable
// list) when missing.
QDomElement EnsureCategoricalTranslation(QDomDocument document, const DomResultCheck& check);

// Row 0 of the column table: per translation column (`size` of them), its first translated
// column number, or "from:to" when a tab gives the column a range; empty from the first column
// whose group is missing in some tab on.
QStringList TranslatedColumnNumbers(const QDomElement& columnTranslation);

// Grows the column translation to `size` columns; the first column makes the four tabs. Every
// tab gets an empty group for the new column.
void AddTranslationColumn(QDomElement columnTranslation, int size, const DomResultCheck& check);

// The attribute of a variable list ("value3") naming the variable; empty when none does.
QString VariableAttribute(const QDomElement& varList, const QString& name);
// Number of variables of a variable list (`count`).
int VariableCount(const QDomElement& varList);

// Takes the variable of that attribute out of the categorical list and its rows, moving the
// later ones down by one; nothing for an attribute that names no listed index.
void RemoveCategoricalVariable(QDomElement categorical, const QString& attributeName);
// Removes every categorical variable the project's `variables` list no longer has.
void DropStaleCategoricalVariables(QDomElement categorical, const QDomElement& variables);
// Stores the value of a variable attribute for a split, making the split's `row` when missing.
void SetCategoricalValue(QDomElement categorical, const QString& attribute, int split,
                         const QString& value, const DomResultCheck& check);

// Reads a categorical-translation CSV text (header of names, one line per split from split 1)
// into the section: unknown names are appended to its list, values set by name on the split's
// row, and the installation folder given to a listed "HARLO_INSTALL_DIR". False, and nothing
// changed, for a text without any line or with characters a project document cannot hold.
bool LoadCategoricalCsv(QDomDocument document, const QByteArray& content,
                        const QString& installFolder, const DomResultCheck& check);

}  // namespace harlo
