// The "Environment Settings" page: one row per attribute of the project's `environment`
// element, written back at once.
#include "framework/Configuration.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileBrowsableLineEdit.h"

#include <QDomNamedNodeMap>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace {

// Built on first use and shared by all windows; it stays empty until a writer is set.
std::function<void()>& DefaultEnvironmentSlot() {
    static std::function<void()> writer;
    return writer;
}

// Attributes that get no row in the tree; they remain in the project unchanged.
const QStringList& HiddenAttributes() {
    static const QStringList hidden{"veldra_doc", "linux_col_start", "linux_col_end",
                                    "linux_split_start", "linux_split_end"};
    return hidden;
}

const Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

}  // namespace

void MainWindow::SetDefaultEnvironmentWriter(std::function<void()> writer) {
    DefaultEnvironmentSlot() = std::move(writer);
}

// Rebuilds the whole tree from the project, so it can be called after any change to the
// environment.
void MainWindow::displayEnvironment() {
    QTreeWidget* tree = ui_->envTree;
    // Filling the rows would otherwise emit itemChanged and send each value through
    // envOptionChanged() back into the project.
    const QSignalBlocker blocker(tree);
    tree->clear();

    const QDomElement environment =
        Configuration::instance()->document()->documentElement().firstChildElement(
            QStringLiteral("environment"));
    // Without a project there is no environment to show or to set.
    if (environment.isNull()) return;
    QString title = QStringLiteral("environment");
    title[0] = title[0].toUpper();
    auto* top = new QTreeWidgetItem(tree, QStringList(title));
    QFont bold = top->font(0);
    bold.setWeight(75);
    top->setFont(0, bold);
    top->setFlags(kRowFlags);
    auto* setDefault = new QPushButton(tr("Set Default"));
    tree->setItemWidget(top, 1, setDefault);
    // Without a writer the button only redraws the tree.
    connect(setDefault, &QPushButton::clicked, this, [this] {
        if (const std::function<void()>& writer = DefaultEnvironmentSlot()) writer();
        displayEnvironment();
    });

    const QDomNamedNodeMap attributes = environment.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        const QString name = attribute.name();
        if (HiddenAttributes().contains(name)) continue;
        const QString value = attribute.value();
        auto* row = new QTreeWidgetItem(top);
        row->setFlags(kRowFlags);
        // Keeps the real attribute name, because the shown text can differ: dovel appears as
        // KAVRO. envOptionChanged() reads the name from here.
        row->setWhatsThis(0, name);
        const bool folder = name == QLatin1String("veldra_workdir");
        const bool path = folder || name == QLatin1String("dovel") ||
                          name == QLatin1String("veldra") || name == QLatin1String("kestr");
        if (folder)
            row->setText(0, QStringLiteral("veldra_workdir(~)"));
        else if (name == QLatin1String("dovel"))
            row->setText(0, QStringLiteral("KAVRO"));
        else
            row->setText(0, name);
        // Plain values are edited in the cell itself and saved by envOptionChanged(). Path rows
        // get an embedded widget instead, whose edits do not emit itemChanged, so they need their
        // own connections below.
        if (!path) {
            row->setText(1, value);
            row->setToolTip(1, name);
            continue;
        }
        auto* edit = new harlo::FileBrowsableLineEdit;
        edit->setMode(folder ? harlo::FileBrowsableLineEdit::ChooseFolder
                             : harlo::FileBrowsableLineEdit::ChooseFile);
        tree->setItemWidget(row, 1, edit);
        edit->lineEdit()->setText(value);
        QLineEdit* line = edit->lineEdit();
        connect(line, &QLineEdit::editingFinished, this,
                [name, line] { setEnvironmentAttribute(name, line->text()); });
        // A text set by the program does not emit editingFinished, so the result of browsing is
        // written here explicitly.
        connect(edit->button(), &QPushButton::clicked, this, [name, edit] {
            edit->browse();
            setEnvironmentAttribute(name, edit->lineEdit()->text());
        });
    }
    tree->expandAll();
    tree->resizeColumnToContents(0);
    // The DOM promises no order of attributes, so rows are sorted by their shown text.
    tree->sortItems(0, Qt::AscendingOrder);
}

void MainWindow::envOptionChanged(QTreeWidgetItem* item, int column) {
    // The top row is a heading without an attribute behind it.
    if (!item || !item->parent()) return;
    const QString text = item->text(column);
    // References come as pairs of percent signs: "%HOME%/bin" has two and is refused, while "50%"
    // has one and is stored. A refused text never reaches the project.
    const int percents = text.count(QLatin1Char('%'));
    // Environment values are per machine: a split-variable reference would never be resolved.
    if (percents > 0 && percents % 2 == 0) {
        prompts_->ShowCritical(
            this, QStringLiteral("Value Is Parameterized"),
            text + QStringLiteral(" is parameterized. Please remove the parameters."));
        return;
    }
    setEnvironmentAttribute(item->whatsThis(0), text);
}
