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
