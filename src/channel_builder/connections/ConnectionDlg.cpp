/*
 * Lets the user pair the out ports at the start of a connection with the in ports at its end.
 * loadPortMapping() reads the link element and splits the ports of each end between an "all" and a
 * "selected" list. Both panes share one set of slots, which find their lists through properties of
 * the clicked button. Moves change only the lists; onApply() stores the two selected lists in the
 * link in row order, colours the arrow and then recomputes which ports are in use at both ends.
 */
#include "channel_builder/connections/ConnectionDlg.h"

#include "channel_builder/PortMapping.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Values of componentType() that mark the two terminals. IsOfType() compares against them to
// choose between the list page and the ports page.
const int kSourceType = 0;
const int kSinkType = 5;

// Returns a reference to one function object shared by all dialogs, so setWarner() can assign to
// it. As a local static it is built on first use and needs no start-up order.
ConnectionDlg::Warner& CurrentWarner() {
    static ConnectionDlg::Warner warner = [](QWidget* parent, const QString& title,
                                             const QString& text) {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    };
    return warner;
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Several rows can be selected at once, which the arrow and reorder slots handle as a group. Rows
// cannot be edited, since their text is the port number that gets stored.
QListWidget* PortList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// Takes every row in list order, whether greyed, selected or neither.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Turns an attribute such as "[1 2 3]" into 1, 2, 3. Ports are expected to be parted by single
// spaces, since split() keeps empty parts.
QStringList SidePorts(const QString& attribute) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    QString text = attribute;
    text.remove(brackets);
    text = text.trimmed();
    // Splitting an empty string gives one empty text, which would show up as a blank row, so the
    // empty case is handled apart.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}

// An empty attribute gives a list with one empty text. Refill() only looks up port texts in it, so
// no numbered port matches.
QStringList UsedTokens(const QString& attribute) {
    return attribute.trimmed().split(QLatin1Char(' '));
}

// Falls back to an icon of the current style when the resource is not built in, so the button
// never ends up without a picture.
QIcon ReorderIcon(const QString& resource, QStyle::StandardPixmap fallback, QWidget* widget) {
    if (QFile::exists(resource)) return QIcon(resource);
    return widget->style()->standardIcon(fallback);
}

// A null item gives a null element, whose attributes all read as empty. Callers can therefore read
// ports without checking for an end first.
QDomElement ElementOf(ChannelComponent* item) {
    return item ? item->element().toElement() : QDomElement();
}

bool IsOfType(ChannelComponent* item, int type) {
    return item && item->componentType() == type;
}

void ShowPlace(QLabel* caption, const QDomElement& component) {
    caption->setText(QStringLiteral("Component at coord(%1,%2)")
                         .arg(component.attribute(QStringLiteral("row")),
                              component.attribute(QStringLiteral("column"))));
}

// A source or sink end shows its name and its list page; a component end its ports page.
void ShowEndPage(QLabel* caption, QStackedLayout* stack, bool terminal, const QString& name) {
    // The caption of a component end is left alone here, because ShowPlace() has already written
    // its coordinates.
    if (terminal) caption->setText(name);
    stack->setCurrentIndex(terminal ? 0 : 1);
}

// Rows added here have the default flags. loadPortMapping() later rebuilds the lists with the
// ports in use greyed out.
void FillPorts(QListWidget* list, const QString& attribute) {
    list->clear();
    list->addItems(SidePorts(attribute));
}

// The chosen ports at the other end, as "<port>@(row,column)" rows of a source or sink list.
void AddEndPorts(QListWidget* list, const QStringList& ports, const QDomElement& link,
                 const char* row, const char* column) {
    // The coordinates are the same for all ports of one call: port 5 on a link to row 2, column 3
    // becomes "<5>@(2,3)".
    const QString at = QStringLiteral("(%1,%2)").arg(link.attribute(QLatin1String(row)),
                                                     link.attribute(QLatin1String(column)));
    for (const QString& port : ports) list->addItem(QStringLiteral("<%1>@%2").arg(port, at));
}

// Selected rows in the order the user picked them.
QList<int> SelectedRows(QListWidget* list) {
    QList<int> rows;
    for (QListWidgetItem* item : list->selectedItems()) rows << list->row(item);
    return rows;
}

}  // namespace

// An empty function brings the message box back, so CurrentWarner() can always be called without a
// check.
void ConnectionDlg::setWarner(Warner warner) {
    CurrentWarner() = warner
                          ? std::move(warner)
                          : Warner([](QWidget* parent, const QString& title, const QString& text) {
                                QMessageBox::warning(parent, title, text, QMessageBox::Ok);
                            });
}

ConnectionDlg::ConnectionDlg(ChannelConnection* connection, QWidget* parent)
    : QDialog(parent), connection_(connection) {
    setWindowTitle(QStringLiteral("Connection Properties"));
    setMaximumSize(600, 400);

    // The lists are made before the panes, because addArrow() and addReorder() store pointers to
    // them in their buttons. Adding them to a layout later moves them under the page that shows
    // them.
    allIn_ = PortList(this);
    selIn_ = PortList(this);
    allOut_ = PortList(this);
    selOut_ = PortList(this);
    sourceList_ = new QListWidget(this);
    sinkList_ = new QListWidget(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);

    // Top to bottom: take all, take the chosen, give back the chosen, give back all. The in
    // side is drawn mirrored, so its arrows point the other way.
    const char* const kArrowSlots[] = {SLOT(onFullRightArrowClicked()), SLOT(onRightArrowClicked()),
                                       SLOT(onLeftArrowClicked()), SLOT(onFullLeftArrowClicked())};
    // These texts go by index with kArrowSlots. Index 1 is ">" on the out side and "<" on the in
    // side, yet both take the chosen ports through onRightArrowClicked().
    const char* const kOutArrows[] = {">>", ">", "<", "<<"};
    const char* const kInArrows[] = {"<<", "<", ">", ">>"};

    auto makeColumn = [this](QFrame** frame) {
        *frame = new QFrame(this);
        auto* layout = new QVBoxLayout(*frame);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch must stay the last item: buttons are inserted before it, which keeps them
        // together at the top in the order they were added.
        layout->addStretch();
        return layout;
    };
    // The slots are shared by both panes, so the button itself carries what they need: its two
    // lists and the side it belongs to. SenderLists() reads these properties back, and the names
    // must match there.
    auto addArrow = [this](QVBoxLayout* column, const QString& text, const char* slot,
                           QListWidget* all, QListWidget* selected, const char* sideProperty) {
        auto* button = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default unless told otherwise. Without this, Enter
        // could press an arrow instead of Ok.
        button->setAutoDefault(false);
        button->setMaximumWidth(40);
        button->setProperty("AllNodesList", QVariant::fromValue<QObject*>(all));
        button->setProperty("SelNodesList", QVariant::fromValue<QObject*>(selected));
        // Only the button's own side is set. The other property does not exist on it and reads as
        // false.
        button->setProperty(sideProperty, true);
        connect(button, SIGNAL(clicked()), this, slot);
        // count() - 1 is the place of the stretch, so the new button lands just above it.
        column->insertWidget(column->count() - 1, button);
    };
    auto addReorder = [this](QVBoxLayout* column, QListWidget* selected) {
        const struct {
            const char* icon;
            QStyle::StandardPixmap fallback;
            const char* slot;
        } buttons[] = {
            {":/images/moveToTop.png", QStyle::SP_MediaSkipBackward, SLOT(onMoveToTop())},
            {":/images/moveOneLevelUp.png", QStyle::SP_ArrowUp, SLOT(onMoveOneLevelUp())},
            {":/images/moveOneLevelDown.png", QStyle::SP_ArrowDown, SLOT(onMoveOneLevelDown())},
            {":/images/moveToBottom.png", QStyle::SP_MediaSkipForward, SLOT(onMoveToBottom())},
        };
        for (const auto& b : buttons) {
            auto* button = new QPushButton(this);
            button->setAutoDefault(false);
            QIcon icon = ReorderIcon(QString::fromLatin1(b.icon), b.fallback, this);
            // Skip icons point sideways; turn them to point up and down.
            if (b.fallback == QStyle::SP_MediaSkipBackward ||
                b.fallback == QStyle::SP_MediaSkipForward) {
                QTransform turn;
                // A quarter turn clockwise makes the left-pointing skip icon point up and the
                // right-pointing one point down.
                turn.rotate(90);
                icon = QIcon(icon.pixmap(16, 16).transformed(turn));
            }
            button->setIcon(icon);
            // SenderFriend() reads this property to learn which list the button reorders.
            button->setProperty("Friend", QVariant::fromValue<QObject*>(selected));
            connect(button, SIGNAL(clicked()), this, b.slot);
            column->insertWidget(column->count() - 1, button);
        }
    };

    // One end of the arrow: a caption over the end's own list (a source's or a sink's) and
    // its ports page; the page's grid is for the caller to fill.
    auto makeEnd = [splitter](const QString& title, QLabel** caption, QStackedLayout** stack,
                              QListWidget* endList) {
        // A widget created with the splitter as its parent becomes its next pane, so the order of
        // the two makeEnd() calls decides which end is on the left.
        auto* pane = new QWidget(splitter);
        auto* grid = new QGridLayout(pane);
        *caption = BoldLabel(title, pane);
        grid->addWidget(*caption, 0, 0, 1, 4, Qt::AlignCenter);
        *stack = new QStackedLayout;
        (*stack)->addWidget(endList);
        // Added after the end's own list, the ports page gets index 1 and the list index 0.
        // ShowEndPage(), leftPage() and rightPage() depend on this order.
        auto* page = new QWidget(pane);
        page->setMaximumWidth(300);
        (*stack)->addWidget(page);
        grid->addLayout(*stack, 1, 0, 1, 4);
        return new QGridLayout(page);
    };

    // Left pane: the Source list or the out-side ports.
    QGridLayout* outGrid =
        makeEnd(QStringLiteral("Component A"), &captionA_, &leftStack_, sourceList_);
    // The returned grid belongs to the ports page, and the headings need that page as their
    // parent.
    QWidget* outPage = outGrid->parentWidget();
    outGrid->addWidget(BoldLabel(QStringLiteral("All Out Nodes"), outPage), 1, 0, 1, 2);
    outGrid->addWidget(BoldLabel(QStringLiteral("Selected"), outPage), 1, 2, 1, 2);
    QVBoxLayout* outArrowColumn = makeColumn(&outArrows_);
    for (int i = 0; i < 4; ++i)
        addArrow(outArrowColumn, QLatin1String(kOutArrows[i]), kArrowSlots[i], allOut_, selOut_,
                 "leftComponent");
    QVBoxLayout* outReorderColumn = makeColumn(&outReorder_);
    addReorder(outReorderColumn, selOut_);
    outGrid->addWidget(allOut_, 2, 0);
    outGrid->addWidget(outArrows_, 2, 1);
    outGrid->addWidget(selOut_, 2, 2);
    outGrid->addWidget(outReorder_, 2, 3);

    // Right pane: the Sink list or the in-side ports.
    QGridLayout* inGrid =
        makeEnd(QStringLiteral("Component B"), &captionB_, &rightStack_, sinkList_);
    QWidget* inPage = inGrid->parentWidget();
    inGrid->addWidget(BoldLabel(QStringLiteral("Selected"), inPage), 1, 1, 1, 2);
    inGrid->addWidget(BoldLabel(QStringLiteral("All In Nodes"), inPage), 1, 3, 1, 2);
    // On the in side the order runs the other way: reorder buttons, selected, arrows, all. The two
    // selected lists thus stand on the inner sides of the panes, next to each other.
    QVBoxLayout* inReorderColumn = makeColumn(&inReorder_);
    addReorder(inReorderColumn, selIn_);
    QVBoxLayout* inArrowColumn = makeColumn(&inArrows_);
    for (int i = 0; i < 4; ++i)
        addArrow(inArrowColumn, QLatin1String(kInArrows[i]), kArrowSlots[i], allIn_, selIn_,
                 "rightComponent");
    inGrid->addWidget(inReorder_, 2, 0);
    inGrid->addWidget(selIn_, 2, 1);
    inGrid->addWidget(inArrows_, 2, 2);
    inGrid->addWidget(allIn_, 2, 3, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Apply | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    // Ok is the one button that Enter presses; the other two and the arrows give up their
    // auto-default role.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Apply)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // Apply stores the mapping and leaves the dialog open, Ok stores it and closes, and Cancel
    // closes without storing.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &ConnectionDlg::onApply);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &ConnectionDlg::onApplyAndClose);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(buttons);

    // Comes last because it fills lists that must all exist. The captions and pages are set by
    // setComponentACaption() and setComponentBCaption(), not here.
    loadPortMapping();
}

// 0 is the Source list and 1 the ports page; rightPage() is the same for the Sink.
int ConnectionDlg::leftPage() const {
    return leftStack_->currentIndex();
}

int ConnectionDlg::rightPage() const {
    return rightStack_->currentIndex();
}

// Pane 0 is the out side, any other value the in side. The index runs from 0 to 3 from top to
// bottom; item 4 is the stretch, which has no widget.
QPushButton* ConnectionDlg::arrowButton(int pane, int index) const {
    QFrame* column = pane == 0 ? outArrows_ : inArrows_;
    return qobject_cast<QPushButton*>(column->layout()->itemAt(index)->widget());
}

// Index 0 to 3 is top, one up, one down, bottom, in the order addReorder() inserts them.
QPushButton* ConnectionDlg::reorderButton(int pane, int index) const {
    QFrame* column = pane == 0 ? outReorder_ : inReorder_;
    return qobject_cast<QPushButton*>(column->layout()->itemAt(index)->widget());
}

// Gives a null element when there is no connection or no start item, so callers read empty
// attributes instead of failing.
QDomElement ConnectionDlg::StartElement() const {
    return ElementOf(connection_ ? connection_->startItem() : nullptr);
}

QDomElement ConnectionDlg::EndElement() const {
    return ElementOf(connection_ ? connection_->endItem() : nullptr);
}

bool ConnectionDlg::StartIsSource() const {
    return IsOfType(connection_ ? connection_->startItem() : nullptr, kSourceType);
}

bool ConnectionDlg::EndIsSink() const {
    return IsOfType(connection_ ? connection_->endItem() : nullptr, kSinkType);
}

// Checks the scene of the start item alone. An item that is in no scene fails too, since
// qobject_cast of null is null.
bool ConnectionDlg::InBuilderScene() const {
    return connection_ && connection_->startItem() &&
           qobject_cast<ChannelBuilderScene*>(connection_->startItem()->scene());
}

// Writes the coordinates of component B but turns the page of pane A; setComponentACaption() does
// the reverse. Both have to be called to bring the two panes up to date.
void ConnectionDlg::setComponentBCaption() {
    if (!connection_) return;
    if (!EndIsSink()) ShowPlace(captionB_, EndElement());
    ShowEndPage(captionA_, leftStack_, StartIsSource(), QStringLiteral("Source"));
}

void ConnectionDlg::setComponentACaption() {
    if (!connection_) return;
    if (!StartIsSource()) ShowPlace(captionA_, StartElement());
    ShowEndPage(captionB_, rightStack_, EndIsSink(), QStringLiteral("Sink"));
}

// Signals leave a component on its right, so the out ports are the right_ports of the start item,
// and the in ports are the left_ports of the end item.
void ConnectionDlg::fillAllOutPorts() {
    FillPorts(allOut_, StartElement().attribute(QStringLiteral("right_ports")));
}

void ConnectionDlg::fillAllInPorts() {
    FillPorts(allIn_, EndElement().attribute(QStringLiteral("left_ports")));
}

// A used port stays in the list, greyed. With no flags it cannot be selected, so the single arrow
// cannot take it. The match is on the exact text.
void ConnectionDlg::Refill(QListWidget* list, const QStringList& texts, const QStringList& used) {
    list->clear();
    for (const QString& text : texts) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(used.contains(text) ? Qt::NoItemFlags
                                           : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// Starts from six empty lists, so loading again drops picks that were not applied. Outside a
// builder scene the dialog simply stays empty.
void ConnectionDlg::loadPortMapping() {
    for (QListWidget* list : {allIn_, selIn_, allOut_, selOut_, sourceList_, sinkList_})
        list->clear();
    if (!InBuilderScene()) return;
    fillAllOutPorts();
    fillAllInPorts();
    // The texts are kept as plain lists so that chosen ports can be taken out before Refill()
    // builds the final rows.
    QStringList outTexts = getAllOutPorts();
    QStringList inTexts = getAllInPorts();

    const QDomElement link = connection_->linkElement();
    const QString mapping = cb_data::CurrentMapping(link);
    // A mapping of "[1 2;5 6]" gives 1 and 2 as the out ports and 5 and 6 as the in ports.
    const QStringList out =
        cb_data::MappingPorts(mapping, cb_data::MappingSide::Out, cb_data::TokenReading::Cleaned);
    const QStringList in =
        cb_data::MappingPorts(mapping, cb_data::MappingSide::In, cb_data::TokenReading::Cleaned);
    const QString type = link.attribute(QStringLiteral("type"));
    if (type == QLatin1String("sink"))
        sinkList_->addItems(in);
    else if (type == QLatin1String("src"))
        sourceList_->addItems(out);
    // The selected lists are filled for Source and Sink links as well, because onApply() reads
    // only these two.
    selOut_->addItems(out);
    selIn_->addItems(in);
    // A port chosen here must not stand in both lists: with out ports 1 2 3 4 and a mapping that
    // takes 2 and 3, the all list keeps 1 and 4.
    for (const QString& port : out) outTexts.removeAll(port);
    for (const QString& port : in) inTexts.removeAll(port);

    // Has to run before the two Refill() calls, which read the used-port attributes that it brings
    // up to date.
    updateCompUsedPorts();
    Refill(allIn_, inTexts, UsedTokens(EndElement().attribute(QStringLiteral("left_used_ports"))));
    Refill(allOut_, outTexts,
           UsedTokens(StartElement().attribute(QStringLiteral("right_used_ports"))));
}

QStringList ConnectionDlg::getAllInPorts() const {
    return Texts(allIn_);
}

QStringList ConnectionDlg::getAllOutPorts() const {
    return Texts(allOut_);
}

QStringList ConnectionDlg::getSelectedInPorts() const {
    return Texts(selIn_);
}

QStringList ConnectionDlg::getSelectedOutPorts() const {
    return Texts(selOut_);
}

// Sorts by number, so 2 comes before 10, and rebuilds the rows. Text that is no number would turn
// into 0, so the list must hold plain port numbers.
void ConnectionDlg::sortPortList(QListWidget* list) {
    QList<int> values;
    QList<int> greyed;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const int value = item->text().toInt();
        values << value;
        // Clearing the list destroys the flags along with the items, so the greyed ports are
        // remembered by value and greyed again below.
        if (!(item->flags() & Qt::ItemIsEnabled)) greyed << value;
    }
    std::sort(values.begin(), values.end());
    list->clear();
    for (int value : values) {
        auto* item = new QListWidgetItem(QString::number(value), list);
        item->setFlags(greyed.contains(value) ? Qt::NoItemFlags
                                              : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// Works only inside a slot started by an arrow button. sender() is null on a direct call; the
// result is then false and the slots do nothing.
bool ConnectionDlg::SenderLists(ArrowLists* lists) const {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button) return false;
    lists->all = qobject_cast<QListWidget*>(button->property("AllNodesList").value<QObject*>());
    lists->selected =
        qobject_cast<QListWidget*>(button->property("SelNodesList").value<QObject*>());
    lists->left = button->property("leftComponent").toBool();
    lists->right = button->property("rightComponent").toBool();
    return lists->all && lists->selected;
}

// All refused ports go into one message instead of one each: refusing 3 and 5 starts it with "The
// port(s) 3 5 have been used". An empty list shows nothing.
void ConnectionDlg::WarnPortsInUse(const QStringList& refused, const QString& advice) {
    if (refused.isEmpty()) return;
    CurrentWarner()(this, QStringLiteral("Port Mapping Error"),
                    QStringLiteral("The port(s) ") + refused.join(QLatin1Char(' ')) +
                        QStringLiteral(" have been used by another connection. ") + advice);
}

QListWidget* ConnectionDlg::SenderFriend() const {
    auto* button = qobject_cast<QPushButton*>(sender());
    return button ? qobject_cast<QListWidget*>(button->property("Friend").value<QObject*>())
                  : nullptr;
}

// The ports of this connection's own link are passed along with the used ports, so that they can
// be told from those of other connections. Otherwise a port given back and taken again would count
// as used. Right is the in side at the end item, left the out side at the start item.
QStringList ConnectionDlg::OtherUse(bool left, bool right) const {
    if (!connection_) return {};
    if (right)
        return cb_data::OtherUseList(EndElement().attribute(QStringLiteral("left_used_ports")),
                                     getCurrentInputPorts(connection_->linkElement()));
    if (left)
        return cb_data::OtherUseList(StartElement().attribute(QStringLiteral("right_used_ports")),
                                     getCurrentOutputPorts(connection_->linkElement()));
    return {};
}

// Moves the chosen ports to the end of the selected list. Ports used by another connection stay
// where they are and are named in one warning after the loop.
void ConnectionDlg::onRightArrowClicked() {
    ArrowLists lists;
    if (!SenderLists(&lists)) return;
    const QStringList otherUse = OtherUse(lists.left, lists.right);
    QStringList refused;
    for (QListWidgetItem* item : lists.all->selectedItems()) {
        if (otherUse.contains(item->text())) {
            refused << item->text();
            continue;
        }
        lists.selected->addItem(item->text());
        // takeItem() hands the item over to the caller, so it must be deleted here.
        // selectedItems() returned its own list of pointers, so the loop is not upset by removals.
        delete lists.all->takeItem(lists.all->row(item));
    }
    WarnPortsInUse(refused, QStringLiteral("Please select another port."));
}

void ConnectionDlg::onFullRightArrowClicked() {
    ArrowLists lists;
    if (!SenderLists(&lists)) return;
    const QStringList otherUse = OtherUse(lists.left, lists.right);
    QStringList refused;
    // The row advances only past a refused port, since taking a row moves the next one into its
    // place. With 1, 2, 3 and 2 refused, row 0 gives 1, then 2 stays at row 0, and row 1 gives 3.
    for (int row = 0; row < lists.all->count();) {
        const QString text = lists.all->item(row)->text();
        if (otherUse.contains(text)) {
            refused << text;
            ++row;
            continue;
        }
        // A port already among the selected ones is not added again, but it still leaves the all
        // list.
        if (Texts(lists.selected).indexOf(text) < 0) lists.selected->addItem(text);
        delete lists.all->takeItem(row);
    }
    // A refusal leaves the earlier selection as it was; nothing is appended twice.
    WarnPortsInUse(refused, QStringLiteral("Please select other port(s)."));
}

void ConnectionDlg::onLeftArrowClicked() {
    ArrowLists lists;
    if (!SenderLists(&lists)) return;
    for (QListWidgetItem* item : lists.selected->selectedItems()) {
        lists.all->addItem(item->text());
        delete lists.selected->takeItem(lists.selected->row(item));
    }
    // Ports given back were appended at the end, and sorting puts them in their numeric place.
    sortPortList(lists.all);
}

void ConnectionDlg::onFullLeftArrowClicked() {
    ArrowLists lists;
    if (!SenderLists(&lists)) return;
    // Copied before the selected list is cleared, which destroys its items.
    lists.all->addItems(Texts(lists.selected));
    lists.selected->clear();
    sortPortList(lists.all);
}

// Moves the selected block one row above its first row. The items are inserted last to first at
// the same place, which keeps their order: with rows 1 and 2 of 1 2 3 4 selected, 3 goes to the
// top, then 2 above it, giving 2 3 1 4.
void ConnectionDlg::onMoveOneLevelUp() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    const QList<int> rows = SelectedRows(list);
    const int a = rows.isEmpty() ? 0 : rows.first();
    QList<QListWidgetItem*> items = list->selectedItems();
    for (int i = items.size() - 1; i >= 0; --i) {
        QListWidgetItem* item = list->takeItem(list->row(items[i]));
        // At the top a - 1 would be -1, so it is held at 0 and the block stays at the top.
        list->insertItem(std::max(a - 1, 0), item);
    }
    list->setCurrentRow(a - 1);
}

void ConnectionDlg::onMoveOneLevelDown() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    const QList<int> rows = SelectedRows(list);
    const int a = rows.isEmpty() ? 0 : rows.last();
    for (QListWidgetItem* item : list->selectedItems()) {
        list->takeItem(list->row(item));
        // count() is read after the item is taken out, so the limit is the end of the shortened
        // list. In a list of three, the last item is taken, count() is 2, and min(3, 2) puts it
        // back where it was.
        list->insertItem(std::min(a + 1, list->count()), item);
    }
    list->setCurrentRow(a + 1);
}

void ConnectionDlg::onMoveToTop() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    // Inserted at row 0 from last to first, so the group keeps its order: 2 and 4 out of 1 2 3 4
    // give 2 4 1 3.
    QList<QListWidgetItem*> items = list->selectedItems();
    for (int i = items.size() - 1; i >= 0; --i)
        list->insertItem(0, list->takeItem(list->row(items[i])));
    list->setCurrentRow(0);
}

void ConnectionDlg::onMoveToBottom() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    // Each item is appended in turn, so here the forward order keeps the group as it was.
    for (QListWidgetItem* item : list->selectedItems())
        list->addItem(list->takeItem(list->row(item)));
    list->setCurrentRow(list->count() - 1);
}

// Stores the selected ports in the link even when the mapping is not complete; the arrow is then
// red instead of green.
void ConnectionDlg::onApply() {
    if (!connection_) return;
    const QStringList out = getSelectedOutPorts();
    const QStringList in = getSelectedInPorts();
    connection_->setColor(cb_data::MappingComplete(StartIsSource(), EndIsSink(), out, in)
                              ? QColor(Qt::darkGreen)
                              : QColor(Qt::red));
    connection_->update(connection_->boundingRect());
    // Must come before updateCompUsedPorts(), which works out the used ports from the link
    // elements. linkElement() returns a handle on the shared DOM node, so writing through it
    // changes the document.
    cb_data::ApplyMapping(connection_->linkElement(), out, in);
    updateCompUsedPorts();
}

void ConnectionDlg::onApplyAndClose() {
    onApply();
    close();
}

void ConnectionDlg::onAddBtnClicked() {
    if (!connection_) return;
    const QDomElement link = connection_->linkElement();
    // A Source lists the ports chosen at the far end, so it takes the in ports with the link's to_
    // coordinates. A Sink takes the out ports with the from_ coordinates.
    if (StartIsSource())
        AddEndPorts(sourceList_, getSelectedInPorts(), link, "to_row", "to_column");
    if (EndIsSink()) AddEndPorts(sinkList_, getSelectedOutPorts(), link, "from_row", "from_column");
}

// Recomputes the used ports of both ends from all their links, this one included. It needs both
// items and does nothing while one end is missing.
void ConnectionDlg::updateCompUsedPorts() {
    if (!connection_ || !connection_->startItem() || !connection_->endItem()) return;
    ChannelComponent* start = connection_->startItem();
    ChannelComponent* end = connection_->endItem();
    QList<QDomElement> outgoing;
    // connections() may hold links in both directions, so only those that start at this item count
    // towards its right side; the end item is filtered the other way round.
    for (ChannelConnection* c : start->connections())
        if (c->startItem() == start) outgoing << c->linkElement();
    QList<QDomElement> incoming;
    for (ChannelConnection* c : end->connections())
        if (c->endItem() == end) incoming << c->linkElement();
    cb_data::UpdateUsedPorts(StartElement(), outgoing, EndElement(), incoming);
}

QStringList ConnectionDlg::getCurrentInputPorts(const QDomElement& linkElem) const {
    return cb_data::CurrentInputPorts(linkElem);
}

QStringList ConnectionDlg::getCurrentOutputPorts(const QDomElement& linkElem) const {
    return cb_data::CurrentOutputPorts(linkElem);
}

namespace cb_connections {

void RegisterConnectionDialog(cb_canvas::CanvasDialogMakers* makers) {
    makers->connection = [](ChannelConnection* connection) -> QDialog* {
        // The dialog has no parent, so nothing in Qt's object tree deletes it and the caller has
        // to look after it.
        auto* dialog = new ConnectionDlg(connection, nullptr);
        dialog->setWindowTitle(QStringLiteral("Connection Properties"));
        return dialog;
    };
    // Brings a dialog that already exists up to date with the document. Other dialog types are
    // ignored by the cast.
    makers->refreshConnection = [](QDialog* dialog) {
        if (auto* connectionDialog = qobject_cast<ConnectionDlg*>(dialog)) {
            // Both caption calls are needed, since each sets the coordinates of one pane and the
            // page of the other.
            connectionDialog->setComponentBCaption();
            connectionDialog->setComponentACaption();
            connectionDialog->fillAllOutPorts();
            connectionDialog->fillAllInPorts();
            // Comes last because it clears all lists and builds them again with the current
            // mapping and the used ports greyed. Picks that were not applied are lost.
            connectionDialog->loadPortMapping();
        }
    };
}

}  // namespace cb_connections
