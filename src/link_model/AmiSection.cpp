/*
 * Moves AMI parameters between a QTreeWidget and the project's XML, and builds the strings and the
 * editor command that refer to AMI files. WriteAmiSection turns top-level rows into `section`
 * elements and the rows below them into nested `param` elements through addParam; ReadAmiSection
 * rebuilds the rows through readParams. Both look up their `amicomp` by type and column, so reader
 * and writer must agree on the attribute names. Tree column 0 holds the name, and columns 1 upward
 * hold values stored as `col1`, `col2` and so on.
 */
#include "link_model/AmiSection.h"

#include "link_model/IbisAmiParser.h"
#include "widgets/tables/GuiTables.h"

#include <QComboBox>
#include <QProcess>
#include <QTreeWidget>

namespace harlo {
namespace {

// Searches descendants at any depth and returns the first match, or a null element. A missing
// `column` attribute converts to 0, so it matches only a request for column 0.
QDomElement findAmiComp(const QDomElement& ami, const QString& amiName, int column) {
    const QDomNodeList comps = ami.elementsByTagName(QStringLiteral("amicomp"));
    for (int i = 0; i < comps.size(); ++i) {
        QDomElement c = comps.at(i).toElement();
        if (c.attribute(QStringLiteral("type")) == amiName &&
            c.attribute(QStringLiteral("column")).toInt() == column)
            return c;
    }
    return QDomElement();
}

// Recurses depth first. A QDomElement is a handle to a shared node, so passing `param` by value
// still lets the nested calls append to the same element.
void addParam(QDomDocument doc, const QTreeWidget* tree, QTreeWidgetItem* item,
              QDomElement parent) {
    QDomElement param = doc.createElement(QStringLiteral("param"));
    param.setAttribute(QStringLiteral("name"), item->text(0));
    // An item with children stores only its name; the value columns are written for leaves.
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i) addParam(doc, tree, item->child(i), param);
    } else {
        for (int col = 1; col < tree->columnCount(); ++col) {
            const QString key = QStringLiteral("col%1").arg(col);
            // A cell with a combo box is read from the box, because readParams leaves the item's
            // own text unset there.
            if (auto* box = qobject_cast<QComboBox*>(tree->itemWidget(item, col))) {
                QStringList items;
                for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
                param.setAttribute(key, box->currentText());
                // The choices are stored beside the value so that readParams can split them at the
                // commas and fill the box again.
                param.setAttribute(QStringLiteral("val_list"), items.join(QLatin1Char(',')));
            } else {
                param.setAttribute(key, item->text(col));
            }
        }
    }
    parent.appendChild(param);
}

// `n` is the number of value columns. `parent` must already be in the tree, because setItemWidget
// has no effect on an item outside it.
void readParams(const QDomElement& element, QTreeWidgetItem* parent, QTreeWidget* tree, int n,
                IbisAmiParser* parser) {
    for (QDomElement p = element.firstChildElement(QStringLiteral("param")); !p.isNull();
         p = p.nextSiblingElement()) {
        auto* item = new QTreeWidgetItem(parent);
        const QString name = p.attribute(QStringLiteral("name"));
        item->setText(0, name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        const QString valList = p.attribute(QStringLiteral("val_list"));
        for (int i = 1; i <= n; ++i) {
            const QString value = p.attribute(QStringLiteral("col%1").arg(i));
            // A non-empty `val_list` puts a box with the same choices into each value column of
            // the row. For example, "Typ,Slow,Fast" with `col1` "Slow" gives a three-entry box at
            // index 1.
            if (!valList.isEmpty()) {
                auto* box = new QComboBox;
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
                box->addItems(valList.split(QLatin1Char(',')));
                const bool blocked = box->blockSignals(true);
                box->setCurrentIndex(
                    box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
                box->blockSignals(blocked);
                tree->setItemWidget(item, i, box);
                // The first choice, not the parameter's name, decides whether the parser sets up
                // the box. With a null parser it stays an ordinary combo box.
                if (box->itemText(0) == QLatin1String("Corner")) {
                    box->setObjectName(name);
                    if (parser) parser->SetupAmiFormatCornerWidget(tree, box);
                }
            } else {
                item->setText(i, value);
                item->setToolTip(i, name + p.attribute(QStringLiteral("_col%1").arg(i)));
            }
        }
        if (!p.firstChildElement(QStringLiteral("param")).isNull())
            readParams(p, item, tree, n, parser);
    }
}

}  // namespace

QString AmiInstanceName(const QString& amiName, int column) {
    const QString kind = amiName == QLatin1String("FullEQ") ? QStringLiteral("Analytical")
                                                            : QStringLiteral("Empirical");
    return QStringLiteral("%1 %2 AMI col %3").arg(kind, amiName).arg(column);
}

// Sets the tree to one value column before adding rows; the section goes after the top-level rows
// already there.
void LoadDefaultVeldraParameters(QTreeWidget* tree) {
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Value Column 1")});
    auto* section = new QTreeWidgetItem(QStringList{QStringLiteral("Veldra section")});
    tree->addTopLevelItem(section);
    for (const auto& row : VeldraSectionDefaults()) {
        auto* item = new QTreeWidgetItem(section, QStringList{row.first, row.second});
        item->setToolTip(1, row.first);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    }
}

// Returns false before touching the XML when the tree has no rows or the component is null.
bool WriteAmiSection(QDomElement component, const QTreeWidget* tree, const QString& amiName,
                     int column, const QString& amiFile) {
    if (tree->topLevelItemCount() == 0 || component.isNull()) return false;
    QDomDocument doc = component.ownerDocument();
    QDomElement ami = component.firstChildElement(QStringLiteral("ami"));
    if (ami.isNull())
        ami = component.appendChild(doc.createElement(QStringLiteral("ami"))).toElement();
    QDomElement comp = doc.createElement(QStringLiteral("amicomp"));
    comp.setAttribute(QStringLiteral("column"), column);
    comp.setAttribute(QStringLiteral("file"), amiFile);
    // Column 0 is the name, so a tree of 3 columns gives `maxcol` 2, from which ReadAmiSection
    // makes 3 columns again.
    comp.setAttribute(QStringLiteral("maxcol"), tree->columnCount() - 1);
    comp.setAttribute(QStringLiteral("name"), AmiInstanceName(amiName, column));
    comp.setAttribute(QStringLiteral("type"), amiName);
    // Replacing in place keeps the position among the siblings and drops the old parameters
    // instead of merging them. The sections can be added afterwards because `comp` still refers to
    // the node now in the document.
    QDomElement old = findAmiComp(ami, amiName, column);
    if (old.isNull())
        ami.appendChild(comp);
    else
        old.parentNode().replaceChild(comp, old);
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree->topLevelItem(t);
        QDomElement section = doc.createElement(QStringLiteral("section"));
        section.setAttribute(QStringLiteral("name"), top->text(0));
        comp.appendChild(section);
        for (int c = 0; c < top->childCount(); ++c) addParam(doc, tree, top->child(c), section);
    }
    return true;
}

// Both lookups come before the first change to the tree. On success the rows join those already
// present, so a caller that wants only the stored ones must clear the tree first.
bool ReadAmiSection(const QDomElement& component, QTreeWidget* tree, const QString& amiName,
                    int column, IbisAmiParser* parser) {
    const QDomElement ami = component.firstChildElement(QStringLiteral("ami"));
    if (ami.isNull()) return false;
    const QDomElement comp = findAmiComp(ami, amiName, column);
    if (comp.isNull()) return false;
    const int maxcol = comp.attribute(QStringLiteral("maxcol")).toInt();
    QStringList headers{QStringLiteral("Parameter Name")};
    for (int i = 1; i <= maxcol; ++i) headers << QStringLiteral("Value Column %1").arg(i);
    tree->setColumnCount(maxcol + 1);
    tree->setHeaderLabels(headers);
    const QDomNodeList sections = comp.elementsByTagName(QStringLiteral("section"));
    // Files written with the Veldra section first list their sections in reverse.
    const bool reverse =
        sections.size() >= 2 && sections.at(0).toElement().attribute(QStringLiteral("name")) ==
                                    QLatin1String("Veldra section");
    // Stored as Veldra, A, B, the sections are each inserted at 0 and end up as B, A, Veldra.
    // Writing that tree puts B first, so the next read keeps the stored order. The top item goes
    // into the tree before readParams runs, because the combo boxes need it there.
    for (int i = 0; i < sections.size(); ++i) {
        const QDomElement s = sections.at(i).toElement();
        auto* item = new QTreeWidgetItem(QStringList{s.attribute(QStringLiteral("name"))});
        if (reverse)
            tree->insertTopLevelItem(0, item);
        else
            tree->addTopLevelItem(item);
        readParams(s, item, tree, maxcol, parser);
    }
    // The width is measured over laid-out rows, so the tree is expanded first to count the nested
    // names too.
    tree->expandAll();
    tree->resizeColumnToContents(0);
    tree->collapseAll();
    return true;
}

void RemoveAmiSection(QDomElement component, const QString& amiName) {
    QDomElement ami = component.firstChildElement(QStringLiteral("ami"));
    if (ami.isNull()) return;
    for (QDomElement c = ami.firstChildElement(QStringLiteral("amicomp")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("amicomp"))) {
        if (c.attribute(QStringLiteral("type")) == amiName) {
            ami.removeChild(c);
            // The loop has to stop here: once removed, `c` has no next sibling to step to.
            break;
        }
    }
    if (!ami.hasChildNodes()) component.removeChild(ami);
}

}  // namespace harlo

namespace harlo {

QString AmiParameterValue(const QString& library, const QString& amiFile, const QString& amiName,
                          int column) {
    if (library.contains(QLatin1Char(',')) || amiFile.contains(QLatin1Char(','))) return QString();
    // The multi-argument form of arg fills the markers in one pass, so a "%1" inside a path stays
    // plain text.
    return QStringLiteral("%1,%2,%3").arg(library, amiFile, AmiInstanceName(amiName, column));
}

// Folder "scripts" and cell "eq" give "scripts/eq.m". Two dots in a row are refused even inside a
// name such as "a..b".
QString AmiScriptPath(const QString& folder, const QString& cell) {
    if (cell.isEmpty() || cell.contains(QLatin1Char('/')) || cell.contains(QLatin1Char('\\')) ||
        cell.contains(QLatin1String("..")))
        return QString();
    return QStringLiteral("%1/%2.m").arg(folder, cell);
}

// splitCommand honours double quotes: the setting `"C:/My Editor/ed.exe" -n` with the file `a b.m`
// gives the program `C:/My Editor/ed.exe` and the arguments `-n` and `a b.m`. On false both
// outputs are left unchanged.
bool AmiEditorCommand(const QString& editorSetting, const QString& file, QString* program,
                      QStringList* arguments) {
    QStringList parts = QProcess::splitCommand(editorSetting);
    if (parts.isEmpty() || file.isEmpty()) return false;
    *program = parts.takeFirst();
    parts << file;
    *arguments = parts;
    return true;
}

// RX_RHO wins when both flags are set.
QString AmiUsageTag(bool rxRhoChecked, bool rxAmiChecked) {
    if (rxRhoChecked) return QStringLiteral("RX_RHO");
    if (rxAmiChecked) return QStringLiteral("RX_AMI");
    return QString();
}

}  // namespace harlo
