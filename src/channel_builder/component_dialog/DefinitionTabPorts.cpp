// The Define tab's file choice, port count and port-list editing.
#include "channel_builder/CbResultsToProject.h"
#include "channel_builder/ComponentPortRules.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "framework/Configuration.h"
#include "framework/NumericHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/RunPreparation.h"
#include "property_dialogs/LineEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Only the file name is searched, so a dot in a folder name does not count: "/w/run.1/line.ts"
// gives "ts" and "/w/run.1/line" gives an empty string. The case is kept, so the comparisons in
// this tab match lower-case suffixes only.
QString Suffix(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// An entry this kind of component does not have (null) counts as 0, and so does text that is not a
// whole number, because toInt() returns 0 on failure.
int IntOf(const QLineEdit* edit) {
    return edit ? edit->text().toInt() : 0;
}

// The rows come in the order of selectedItems(), which Qt does not promise to be the order on
// screen.
QList<int> SelectedRows(const QListWidget* list) {
    QList<int> rows;
    for (const QListWidgetItem* item : list->selectedItems()) rows << list->row(item);
    return rows;
}

}  // namespace

// ---- file choice ----

void DefinitionTab::ConnectFileEntry(bool on) {
    // The unique connection makes a second call with true harmless: Qt refuses the duplicate, so
    // one edit still starts one read. browseSParamFile() switches the connection off and on again
    // around its reading.
    if (on)
        connect(fileNameEdit_, &QLineEdit::editingFinished, this, &DefinitionTab::browseSParamFile,
                Qt::UniqueConnection);
    else
        disconnect(fileNameEdit_, &QLineEdit::editingFinished, this,
                   &DefinitionTab::browseSParamFile);
}

void DefinitionTab::browseWorkingDir() {
    if (WorkFolder().isEmpty()) {
        cb_dialog::ComponentDialogPrompts::Current()->Warning(
            this, tr("Invalid Working Dir"), tr("Please provide valid veldra_workdir."));
        return;
    }
    // The flag sends browseSParamFile() into its file-box branch and makes the box start in the
    // work folder. The call returns only when the choice is done, so clearing the flag afterwards
    // covers a cancelled box too, and the next typed name is handled as typed.
    browseInWorkDir_ = true;
    fakeSender_ = nullptr;
    browseSParamFile();
    browseInWorkDir_ = false;
}

void DefinitionTab::browseSParamFile() {
    // A box below is open: the entry losing focus to it must not read the file again.
    if (readingFile_ || !fileNameEdit_) return;
    const ComponentType k = ComponentType(kind());
    Configuration* config = Configuration::instance();
    // The slot serves two callers: a button click opens the file box, while editingFinished of the
    // name entry takes the typed text. The sender is what tells them apart.
    const bool byButton = qobject_cast<QAbstractButton*>(sender()) != nullptr;
    QString path;
    if (byButton || browseInWorkDir_) {
        QString folder;
        if (browseInWorkDir_) {
            folder = WorkFolder();
        } else if (!fileNameEdit_->text().isEmpty()) {
            // The box opens where the current file lies. If that folder does not exist, the start
            // folder stays empty.
            const QString dir =
                QFileInfo(config->ResolveWorkDirPath(fileNameEdit_->text(), 1)).absolutePath();
            if (QFileInfo(dir).isDir()) folder = dir;
        }
        QString caption, filter;
        switch (k) {
            case ComponentType::Spar:
                caption = tr("S-Parameter File");
                filter = QStringLiteral("Sparameter files(*.citi *.cit *.s*p *.zvd *.ts)");
                break;
            case ComponentType::Welement:
                caption = tr("TW-element File");
                filter = QStringLiteral("Welement files(*.tab *.lcf)");
                break;
            case ComponentType::Subcircuit:
                caption = tr("Subcircuit File");
                filter =
                    QStringLiteral("Subcircuit files(*.sdovel);;Subcircuit xml files(*.subxml)");
                break;
            case ComponentType::PhysicalTLine:
                caption = tr("Physical t-line File");
                filter = QStringLiteral("Tline files(*.xml)");
                break;
            default:
                // Other kinds have no file to choose. The return comes before readingFile_ is set,
                // so the guard cannot stay on.
                return;
        }
        readingFile_ = true;
        const QString chosen =
            cb_dialog::ComponentDialogPrompts::Current()->OpenFile(this, caption, folder, filter);
        readingFile_ = false;
        // A cancelled box leaves the name, the port count and the lists as they were.
        if (chosen.isEmpty()) return;
        const QString work = WorkFolder();
        // With a work folder the name is kept relative to it: for work folder /w, the choice
        // /w/nets/a.s4p is stored as ~/nets/a.s4p. Without one the full path is stored.
        fileNameEdit_->setText(
            work.isEmpty() ? chosen : QStringLiteral("~/") + QDir(work).relativeFilePath(chosen));
        path = config->ResolveWorkDirPath(fileNameEdit_->text(), 1);
        // The readers are handed the present count, so the count of the previous file must not
        // reach them.
        portCount_ = 0;
    } else {
        // editingFinished also comes when the entry merely loses focus. Without this test, tabbing
        // through the entry would read the file again and reset the ports. The flag is cleared
        // before the reading, so one edit is handled once.
        if (!fileNameEdited_) return;
        fileNameEdited_ = false;
        {
            // The variable prompt may take the focus from the entry. Blocking its signals and
            // setting readingFile_ both keep that from starting a nested read.
            const QSignalBlocker blocker(fileNameEdit_);
            readingFile_ = true;
            harlo::askRegisterVariables(fileNameEdit_->text(), this);
            readingFile_ = false;
            path = config->ResolveWorkDirPath(fileNameEdit_->text(), 1);
        }
        // A name that holds a variable and leads to no existing file is kept without a warning.
        // The return stands before the reset below, so the port count and the lists survive as
        // well.
        if (ContainsVariableReference(fileNameEdit_->text()) && !QFileInfo::exists(path)) return;
        // A typed file gives its own count: the old one must not survive a file without one.
        portCount_ = 0;
    }

    const QString suffix = Suffix(path);
    // The enciphered sub-circuit files are read like the plain ones.
    const bool typedCount = suffix == QLatin1String("zvd") || suffix == QLatin1String("sdovel") ||
                            suffix == QLatin1String("sdovele") ||
                            suffix == QLatin1String("subxml") ||
                            suffix == QLatin1String("subxmle") || k == ComponentType::PhysicalTLine;
    // For these files the port count comes from the port entry, where -1 brings up the warning
    // label. For the rest the entry is locked and filled from the file by ReadPortCountFromFile().
    if (typedCount) {
        if (k == ComponentType::PhysicalTLine) {
            const QString work = WorkFolder();
            // A typed path is brought to the same "~/" form as a chosen one. An empty path stays
            // empty, so clearing the entry does not turn into a reference to the work folder.
            fileNameEdit_->setText(work.isEmpty() || path.isEmpty()
                                       ? path
                                       : QStringLiteral("~/") + QDir(work).relativeFilePath(path));
            if (!path.isEmpty()) newModelCheck_->setChecked(false);
            // The signal goes out for an empty path too, so listeners also learn that the file was
            // removed.
            emit tlineFileChanged(path);
        } else if (k == ComponentType::Subcircuit && suffix != QLatin1String("zvd")) {
            // Passing false lets the reader fill the parameter entry and the text view as well as
            // the list of names.
            ReadSubcircuitFile(path, false);
        } else {
            portNumberEdit_->setText(QStringLiteral("-1"));
        }
        // A file picked by button starts afresh: the old port lists belong to another file. With a
        // count of -1 the two automatic numberings below refuse to fill them again. A typed name
        // keeps the lists and the number in the entry unless a reader changes it.
        if (byButton && k != ComponentType::PhysicalTLine) {
            portNumberEdit_->setText(QStringLiteral("-1"));
            portNumberEdit_->setEnabled(true);
            portCount_ = -1;
            leftPortList_->clear();
            rightPortList_->clear();
        }
        portWarningLabel_->setVisible(portNumberEdit_->text() == QLatin1String("-1"));
    } else {
        // Here the count comes from the file, so it must not be typed over.
        portNumberEdit_->setEnabled(false);
    }

    // A warning box opened during the read takes the focus from the name entry, which then emits
    // editingFinished. The disconnection and the flag keep that from starting a second read. Every
    // path through the reader returns here, so the entry is connected again.
    ConnectFileEntry(false);
    readingFile_ = true;
    ReadPortCountFromFile(path);
    readingFile_ = false;
    ConnectFileEntry(true);

    // An expanded count larger than the file's own wins: 4 ports in the file and 8 in the expand
    // entry give 8, while 3 in the expand entry leaves 4. The port entry still shows the file's
    // number, since it was set during the read.
    if ((k == ComponentType::Spar || k == ComponentType::Welement) && expandPortsEdit_ &&
        !expandPortsEdit_->text().isEmpty() && expandPortsEdit_->text().toInt() > portCount_)
        portCount_ = expandPortsEdit_->text().toInt();
    // The lists are rebuilt last, when portCount_ has its final value.
    ReApplyPortNumbering();
}

// The reader gets the text and the present count, and its result becomes the new count. If the
// file cannot be read, a box says so and portCount_ keeps the value it had.
void DefinitionTab::ReadCounted(const QString& path, const QString& boxTitle,
                                int (*reader)(const QString&, int)) {
    QString text;
    if (!cb_data::ReadModelFileText(path, text)) {
        cb_dialog::ComponentDialogPrompts::Current()->Warning(
            this, boxTitle, QStringLiteral("Can not open '%1' file").arg(path));
        return;
    }
    portCount_ = reader(text, portCount_);
}

// The file name is tried first and the suffix decides the rest, so a file whose name already tells
// its count is not opened here. The new count is shown in the port entry, except for suffixes that
// are not counted, where the entry keeps its text.
void DefinitionTab::ReadPortCountFromFile(const QString& path) {
    const QString suffix = Suffix(path);
    const int touchstone = cb_data::TouchstoneNamePortCount(path);
    bool shown = true;
    // Zero is accepted as an answer; only a negative result passes on to the suffixes.
    if (touchstone >= 0) {
        portCount_ = touchstone;
    } else if (suffix.contains(QLatin1String("cit"))) {
        // The match is on part of the suffix, so it covers both "citi" and "cit", which the file
        // box offers.
        ReadCounted(path, tr("Citi File Error"), &cb_data::CitiPortCount);
    } else if (suffix == QLatin1String("ts")) {
        ReadCounted(path, tr("Touchstone File Error"), &cb_data::Touchstone2PortCount);
    } else if (suffix == QLatin1String("tab")) {
        // A count beyond what the port entry takes is no count.
        const int count = harlo::ModelFilePortCount(path, logger_);
        portCount_ = count > cb_data::kMaxComponentPorts ? 0 : count;
        // Both cases end here: no count found, and a count above kMaxComponentPorts that was
        // turned into 0.
        if (portCount_ == 0)
            logger_->warning()->Write(
                QStringLiteral("Failed to find port numbers in file %1\n").arg(path));
    } else if (suffix == QLatin1String("lcf")) {
        ReadCounted(path, tr("lcf File Error"), &cb_data::LcfPortCount);
    } else {
        shown = false;
        // Uncounted files that exist and have a suffix, such as .zvd or .sdovel, pass silently.
        // Only a missing file or a name without a suffix brings the box, and an empty path brings
        // none.
        if (!path.isEmpty() && (!QFileInfo::exists(path) || suffix.isEmpty()))
            cb_dialog::ComponentDialogPrompts::Current()->Warning(
                this, tr("Invalid file"), QStringLiteral("Can not open %1 file").arg(path));
    }
    if (shown) portNumberEdit_->setText(QString::number(portCount_));
}

// ---- numbering ----

void DefinitionTab::ReApplyPortNumbering() {
    // This one test stands for all three radio buttons, so they have to be created together. The
    // handlers are called directly with true, because the checked button does not change and would
    // send no click.
    if (!oddEvenRadio_) return;
    if (oddEvenRadio_->isChecked())
        onIEEERBtnClicked(true);
    else if (halfRadio_->isChecked())
        onDivideIntoHalf(true);
    else if (customRadio_->isChecked())
        onCustomRBtnClicked(true);
}

// Rebuilds both lists from portCount_ and turns manual editing off. A count outside 1 to
// kMaxComponentPorts, such as the -1 of an unknown count, returns before anything is cleared, so
// the lists and the editing state stay as they are.
void DefinitionTab::onIEEERBtnClicked(bool clicked) {
    if (!clicked || portCount_ <= 0 || portCount_ > cb_data::kMaxComponentPorts) return;
    leftPortList_->clear();
    rightPortList_->clear();
    setPortEditingEnabled(false);
    leftPortList_->addItems(cb_data::IeeePortEntries(portCount_, true));
    rightPortList_->addItems(cb_data::IeeePortEntries(portCount_, false));
}

// Same guard and same steps as onIEEERBtnClicked(), with HalfPortEntries() dividing the ports
// between the sides.
void DefinitionTab::onDivideIntoHalf(bool clicked) {
    if (!clicked || portCount_ <= 0 || portCount_ > cb_data::kMaxComponentPorts) return;
    leftPortList_->clear();
    rightPortList_->clear();
    setPortEditingEnabled(false);
    leftPortList_->addItems(cb_data::HalfPortEntries(portCount_, true));
    rightPortList_->addItems(cb_data::HalfPortEntries(portCount_, false));
}

// Editing is enabled first, whatever happens to the lists. The saved lists are restored only if
// the component's "ports" attribute equals the text of the port entry; for another count they
// would not fit, so the present lists stay as the starting point for editing.
void DefinitionTab::onCustomRBtnClicked(bool clicked) {
    if (!clicked) return;
    setPortEditingEnabled(true);
    const QDomElement e = element();
    if (e.isNull() || !portNumberEdit_ ||
        e.attribute(QStringLiteral("ports")) != portNumberEdit_->text())
        return;
    // The thrumap attribute wins if it is not empty. Its entries are divided by ";", so one entry
    // may itself hold several ports divided by blanks; the plain attribute uses the blank as its
    // divider.
    const auto entries = [&e](const char* thru, const char* plain) {
        const QString t = e.attribute(QString::fromLatin1(thru));
        return t.isEmpty() ? cb_data::SplitPortAttribute(e.attribute(QString::fromLatin1(plain)),
                                                         QStringLiteral(" "))
                           : cb_data::SplitPortAttribute(t, QStringLiteral(";"));
    };
    leftPortList_->clear();
    rightPortList_->clear();
    leftPortList_->addItems(entries("left_thrumap_ports", "left_ports"));
    rightPortList_->addItems(entries("right_thrumap_ports", "right_ports"));
}

void DefinitionTab::onPortNumberEdited() {
    if (!portNumberEdit_) return;
    const QSignalBlocker blocker(portNumberEdit_);
    // The old count is kept aside because onExpandPortsEdited() below changes portCount_ itself.
    const int old = portCount_;
    portWarningLabel_->setVisible(portNumberEdit_->text() == QLatin1String("-1"));
    int count = 0;
    if (kind() == int(ComponentType::PhysicalTLine)) {
        // A physical line has two ports for each one entered: 3 gives 6.
        count = 2 * portNumberEdit_->text().toInt();
    } else {
        count = portNumberEdit_->text().toInt();
        if (expandPortsEdit_) {
            // The expand handler works out the total from the port, reduce and expand entries and
            // leaves it in portCount_, so that total replaces the bare number typed here.
            onExpandPortsEdited();
            count = portCount_;
        }
    }
    if (count != old) {
        portCount_ = count;
        // The skew text was made for the old number of ports and would not fit the new one.
        if (skewEdit_) skewEdit_->clear();
    }
    ReApplyPortNumbering();
}

void DefinitionTab::onExpandPortsEdited() {
    if (!expandPortsEdit_) return;
    const QSignalBlocker blocker(expandPortsEdit_);
    const int e = IntOf(expandPortsEdit_);
    const int p = IntOf(portNumberEdit_);
    int r = 0;
    if (reducePortsEdit_) {
        int largest = 0;
        // A negative result for the reduce entry is taken as no reduction, so it cannot raise the
        // total.
        r = std::max(0, cb_data::ReducePortEntryCount(reducePortsEdit_->text(), largest));
    }
    const int n = cb_data::CalculatePortNumber(p, r, e, logger_);
    if (n != portCount_) {
        portCount_ = n;
        if (skewEdit_) skewEdit_->clear();
    }
    ReApplyPortNumbering();
    // For this kind, custom numbering is offered only while the expand entry is empty.
    if (kind() == int(ComponentType::Spar) && customRadio_)
        customRadio_->setEnabled(expandPortsEdit_->text().isEmpty());
}

void DefinitionTab::onReducedPortsEdited() {
    if (!reducePortsEdit_) return;
    const QSignalBlocker blocker(reducePortsEdit_);
    int largest = 0;
    const int entries = cb_data::ReducePortEntryCount(reducePortsEdit_->text(), largest);
    int p = IntOf(portNumberEdit_);
    // Doubled as in onPortNumberEdited(), so that the reduced ports are checked against the real
    // number of ports.
    if (kind() == int(ComponentType::PhysicalTLine)) p *= 2;
    int r = 0;
    // The list is taken only if it could be read and its largest port exists: with 4 ports, a list
    // that names port 5 is refused, the entry is cleared and the total is worked out without a
    // reduction.
    if (entries >= 0 && p >= largest) {
        r = entries;
    } else {
        logger_->fatal()->Write(
            QStringLiteral("Reduced port numbers could not exceed the original port count.\n"));
        reducePortsEdit_->clear();
    }
    const int e = IntOf(expandPortsEdit_);
    int n = cb_data::CalculatePortNumber(p, r, e, logger_);
    // A total of 0 means the reduction cannot stand. It is dropped and the total is worked out
    // again with the expansion alone.
    if (n == 0) {
        reducePortsEdit_->clear();
        n = cb_data::CalculatePortNumber(p, 0, e, logger_);
    }
    if (n != portCount_) {
        portCount_ = n;
        if (skewEdit_) skewEdit_->clear();
    }
    ReApplyPortNumbering();
}

// ---- list editing ----

QListWidget* DefinitionTab::ListOfAction() const {
    // Both lists share the slots of their menus, and the action that was triggered tells which
    // list is meant. An unknown sender falls to the right list. This works only inside a slot
    // started by a signal, because sender() is null otherwise.
    auto* action = qobject_cast<QAction*>(sender());
    if (action && leftPortList_->actions().contains(action)) return leftPortList_;
    return rightPortList_;
}

void DefinitionTab::onCollapsePorts() {
    QListWidget* list = ListOfAction();
    const QList<int> rows = SelectedRows(list);
    // Grouping needs at least two entries; with fewer the list and its selection stay untouched.
    if (rows.size() < 2) return;
    const QStringList grouped = cb_data::GroupPortEntries(ListTexts(list), rows);
    list->clear();
    list->addItems(grouped);
}

void DefinitionTab::onExpandPorts() {
    QListWidget* list = ListOfAction();
    // The loop runs over a copy of the selection, so items can be deleted on the way. The row is
    // asked for anew each time, because an earlier entry that was split has moved the later ones
    // down.
    for (QListWidgetItem* item : list->selectedItems()) {
        const int row = list->row(item);
        const QStringList parts = item->text().split(QLatin1Char(' '));
        // takeItem() hands the item over to the caller, so it must be deleted here. The parts go
        // in at the same row: "1 3" at row 2 becomes "1" at row 2 and "3" at row 3.
        delete list->takeItem(row);
        list->insertItems(row, parts);
    }
}

void DefinitionTab::onSortPorts() {
    // The sending button carries the side in its "ports" property, "IN" for the left list and
    // "OUT" for the right. Any other value changes nothing.
    const QString side = sender() ? sender()->property("ports").toString() : QString();
    QListWidget* list = side == QLatin1String("IN")    ? leftPortList_
                        : side == QLatin1String("OUT") ? rightPortList_
                                                       : nullptr;
    if (!list) return;
    QStringList texts = ListTexts(list);
    // If the entries cannot be sorted, the list is left as it is, with its selection.
    if (!cb_data::SortPortEntries(texts)) return;
    list->clear();
    list->addItems(texts);
}

namespace {

// Entries are added at the end of the other list as new items with the same text. The old item is
// deleted only after its text was read.
void MoveSelected(QListWidget* from, QListWidget* to) {
    for (QListWidgetItem* item : from->selectedItems()) {
        to->addItem(item->text());
        delete from->takeItem(from->row(item));
    }
}

void MoveAll(QListWidget* from, QListWidget* to) {
    // All texts are copied before clear(), which deletes the items.
    for (int i = 0; i < from->count(); ++i) to->addItem(from->item(i)->text());
    from->clear();
}

// Takes the current entry to `target` (clamped to the list); no current entry: `fallback`
// becomes current (-1 none, -2 the last).
void MoveCurrent(QListWidget* list, int target, int fallback) {
    if (!list) return;
    const int r = list->currentRow();
    if (r < 0) {
        if (fallback == -2 && list->count() > 0) list->setCurrentRow(list->count() - 1);
        if (fallback >= 0 && list->count() > 0) list->setCurrentRow(0);
        // Without a current entry the click only picks one, or none; moving it takes another
        // click.
        return;
    }
    if (target < 0 || target >= list->count()) {
        // Already at the end it moves to: nothing changes, nothing stays current.
        list->setCurrentRow(-1);
        return;
    }
    // The target counts in the list without the taken item. With 4 entries, moving row 1 to target
    // 3 leaves 3 entries, and inserting at 3 puts it last.
    QListWidgetItem* item = list->takeItem(r);
    list->insertItem(target, item);
    list->setCurrentRow(target);
}

// Each move button finds its list through its "Friend" property. A missing sender, an unset
// property or an object that is not a list gives null, and the move slots then do nothing.
QListWidget* Friend(QObject* sender) {
    return sender ? qobject_cast<QListWidget*>(sender->property("Friend").value<QObject*>())
                  : nullptr;
}

}  // namespace

void DefinitionTab::onRightArrowClicked() {
    MoveSelected(leftPortList_, rightPortList_);
}
void DefinitionTab::onLeftArrowClicked() {
    MoveSelected(rightPortList_, leftPortList_);
}
void DefinitionTab::onFullRightArrowClicked() {
    MoveAll(leftPortList_, rightPortList_);
}
void DefinitionTab::onFullLeftArrowClicked() {
    MoveAll(rightPortList_, leftPortList_);
}

void DefinitionTab::onMoveOneLevelUp() {
    QListWidget* list = Friend(sender());
    // With no current entry the target would be -2, but MoveCurrent() looks at the current row
    // first, and the fallback of -1 leaves nothing current.
    if (list) MoveCurrent(list, list->currentRow() - 1, -1);
}

void DefinitionTab::onMoveOneLevelDown() {
    QListWidget* list = Friend(sender());
    // With no current entry the target works out as 0, yet nothing is moved: the fallback makes
    // the first entry current.
    if (list) MoveCurrent(list, list->currentRow() + 1, 0);
}

void DefinitionTab::onMoveToTop() {
    QListWidget* list = Friend(sender());
    if (list) MoveCurrent(list, 0, 0);
}

void DefinitionTab::onMoveToBottom() {
    QListWidget* list = Friend(sender());
    // On an empty list the target is -1 and there is no current entry, so MoveCurrent() returns
    // without a change.
    if (list) MoveCurrent(list, list->count() - 1, -2);
}
