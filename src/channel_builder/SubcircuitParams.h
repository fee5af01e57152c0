#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

namespace cb_data {

// The rows of the skew table: one value per pair of ports (portCount / 2). A list of another
// length, or none, gives that many "0".
QStringList SkewTableValues(const QString& skewText, int portCount);
// The skew entry after the table: the values joined by blanks, or empty when none of them is a
// number other than 0.
QString SkewTextFromTable(const QStringList& values);

// The rows of the parameter table: the values of the entry, or one empty value per name when
// their number differs from the names'.
QStringList ParamTableValues(const QString& valuesText, int nameCount);

// "%A%,%B%": each parameter's value refers to the split variable of the same name.
QString ParamReferenceText(const QStringList& names);

// How the parameter names of a sub-circuit or sub-channel file were found.
enum class ParamNamesResult { NotFound, Found, Malformed };

// Names from the first line of the text that begins with "PARAM". A name must be usable as a
// split-variable name (letters, digits, underscores); otherwise the line is Malformed and
// `badLine` holds it.
ParamNamesResult SpiceParamNames(const QString& text, QStringList* names, QString* badLine);

// The `label` of each child element of the root's first SUB_Params, in order; a label that is
// no variable name makes the list Malformed (`badLine` holds it).
ParamNamesResult SubChannelParamNames(const QDomElement& root, QStringList* names,
                                      QString* badLine);

}  // namespace cb_data
