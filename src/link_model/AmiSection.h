#pragma once

#include <QDomElement>
#include <QString>

class QTreeWidget;

namespace harlo {

class IbisAmiParser;

// The AMI page's project section: one `amicomp` per AMI name and column under a component's
// `ami` element, holding the tree's sections and parameters.

// The instance name written with the section: "Empirical <name> AMI col <column>", or
// "Analytical FullEQ AMI col <column>" for the FullEQ slot.
QString AmiInstanceName(const QString& amiName, int column);

// Adds the "Veldra section" with its defaults (without clearing the tree).
void LoadDefaultVeldraParameters(QTreeWidget* tree);

// Writes the tree as the `amicomp` of (amiName, column), replacing the old one.
bool WriteAmiSection(QDomElement component, const QTreeWidget* tree, const QString& amiName,
                     int column, const QString& amiFile);

// Reads the `amicomp` of (amiName, column) into the tree; false (tree untouched) when none.
bool ReadAmiSection(const QDomElement& component, QTreeWidget* tree, const QString& amiName,
                    int column, IbisAmiParser* parser);

// Restart: removes the first `amicomp` of the AMI name whatever its column, and `ami` when it
// is left empty.
void RemoveAmiSection(QDomElement component, const QString& amiName);

}  // namespace harlo

namespace harlo {

// The AMI parameter value "<library>,<ami file>,<instance name>". A comma in either path would
// cut the value when it is split again, so such a path gives an empty result.
QString AmiParameterValue(const QString& library, const QString& amiFile, const QString& amiName,
                          int column);

// The ZORVIC script named by a table cell, "<folder>/<cell>.m"; empty when the cell could name a
// file outside the folder ("/", "\\" or "..") or is empty.
QString AmiScriptPath(const QString& folder, const QString& cell);

// The editor setting split into a program and its arguments, the file appended as one argument:
// the path is never read by a shell.
bool AmiEditorCommand(const QString& editorSetting, const QString& file, QString* program,
                      QStringList* arguments);

// "RX_RHO", "RX_AMI" or empty, from the receiver's radio buttons.
QString AmiUsageTag(bool rxRhoChecked, bool rxAmiChecked);

}  // namespace harlo
