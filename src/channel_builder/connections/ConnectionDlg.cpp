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

const int kSourceType = 0;
const int kSinkType = 5;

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

QListWidget* PortList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QStringList SidePorts(const QString& attribute) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    QString text = attribute;
    text.remove(brackets);
    text = text.trimmed();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}

QStringList UsedTokens(const QString& attribute) {
    return attribute.trimmed().split(QLatin1Char(' '));
}

QIcon ReorderIcon(const QString& resource, QStyle::StandardPixmap fallback, QWidget* widget) {
    if (QFile::exists(resource)) return QIcon(resource);
    return widget->style()->standardIcon(fallback);
}

// Selected rows in the order the user picked them.
QList<int> SelectedRows(QListWidget* list) {
    QList<int> rows;
    for (QListWidgetItem* item : list->selectedItems()) rows << list->row(item);
    return rows;
}

}  // namespace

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

    allIn_ = PortList(this);
    selIn_ = PortList(this);
    allOut_ = PortList(this);
    selOut_ = PortList(this);
    sourceList_ = new QListWidget(this);
    sinkList_ = new QListWidget(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);

    auto makeColumn = [this](QFrame** frame) {
        *frame = new QFrame(this);
        auto* layout = new QVBoxLayout(*frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch();
        return layout;
    };
    auto addArrow = [this](QVBoxLayout* column, const QString& text, const char* slot,
                           QListWidget* all, QListWidget* selected, const char* sideProperty) {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        button->setMaximumWidth(40);
        button->setProperty("AllNodesList", QVariant::fromValue<QObject*>(all));
        button->setProperty("SelNodesList", QVariant::fromValue<QObject*>(selected));
        button->setProperty(sideProperty, true);
        connect(button, SIGNAL(clicked()), this, slot);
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
                turn.rotate(90);
                icon = QIcon(icon.pixmap(16, 16).transformed(turn));
            }
            button->setIcon(icon);
            button->setProperty("Friend", QVariant::fromValue<QObject*>(selected));
            connect(button, SIGNAL(clicked()), this, b.slot);
            column->insertWidget(column->count() - 1, button);
        }
    };

    // Left pane: the Source list or the out-side ports.
    auto* leftPane = new QWidget(splitter);
    auto* leftGrid = new QGridLayout(leftPane);
    captionA_ = BoldLabel(QStringLiteral("Component A"), leftPane);
    leftGrid->addWidget(captionA_, 0, 0, 1, 4, Qt::AlignCenter);
    leftStack_ = new QStackedLayout;
    leftStack_->addWidget(sourceList_);
    auto* outPage = new QWidget(leftPane);
    outPage->setMaximumWidth(300);
    auto* outGrid = new QGridLayout(outPage);
    outGrid->addWidget(BoldLabel(QStringLiteral("All Out Nodes"), outPage), 1, 0, 1, 2);
    outGrid->addWidget(BoldLabel(QStringLiteral("Selected"), outPage), 1, 2, 1, 2);
    QVBoxLayout* outArrowColumn = makeColumn(&outArrows_);
    addArrow(outArrowColumn, QStringLiteral(">>"), SLOT(onFullRightArrowClicked()), allOut_,
             selOut_, "leftComponent");
    addArrow(outArrowColumn, QStringLiteral(">"), SLOT(onRightArrowClicked()), allOut_, selOut_,
             "leftComponent");
    addArrow(outArrowColumn, QStringLiteral("<"), SLOT(onLeftArrowClicked()), allOut_, selOut_,
             "leftComponent");
    addArrow(outArrowColumn, QStringLiteral("<<"), SLOT(onFullLeftArrowClicked()), allOut_, selOut_,
             "leftComponent");
    QVBoxLayout* outReorderColumn = makeColumn(&outReorder_);
    addReorder(outReorderColumn, selOut_);
    outGrid->addWidget(allOut_, 2, 0);
    outGrid->addWidget(outArrows_, 2, 1);
    outGrid->addWidget(selOut_, 2, 2);
    outGrid->addWidget(outReorder_, 2, 3);
    leftStack_->addWidget(outPage);
    leftGrid->addLayout(leftStack_, 1, 0, 1, 4);

    // Right pane: the Sink list or the in-side ports.
    auto* rightPane = new QWidget(splitter);
    auto* rightGrid = new QGridLayout(rightPane);
    captionB_ = BoldLabel(QStringLiteral("Component B"), rightPane);
    rightGrid->addWidget(captionB_, 0, 0, 1, 4, Qt::AlignCenter);
    rightStack_ = new QStackedLayout;
    rightStack_->addWidget(sinkList_);
    auto* inPage = new QWidget(rightPane);
    inPage->setMaximumWidth(300);
    auto* inGrid = new QGridLayout(inPage);
    inGrid->addWidget(BoldLabel(QStringLiteral("Selected"), inPage), 1, 1, 1, 2);
    inGrid->addWidget(BoldLabel(QStringLiteral("All In Nodes"), inPage), 1, 3, 1, 2);
    QVBoxLayout* inReorderColumn = makeColumn(&inReorder_);
    addReorder(inReorderColumn, selIn_);
    QVBoxLayout* inArrowColumn = makeColumn(&inArrows_);
    addArrow(inArrowColumn, QStringLiteral("<<"), SLOT(onFullRightArrowClicked()), allIn_, selIn_,
             "rightComponent");
    addArrow(inArrowColumn, QStringLiteral("<"), SLOT(onRightArrowClicked()), allIn_, selIn_,
             "rightComponent");
    addArrow(inArrowColumn, QStringLiteral(">"), SLOT(onLeftArrowClicked()), allIn_, selIn_,
             "rightComponent");
    addArrow(inArrowColumn, QStringLiteral(">>"), SLOT(onFullLeftArrowClicked()), allIn_, selIn_,
             "rightComponent");
    inGrid->addWidget(inReorder_, 2, 0);
    inGrid->addWidget(selIn_, 2, 1);
    inGrid->addWidget(inArrows_, 2, 2);
    inGrid->addWidget(allIn_, 2, 3, Qt::AlignLeft);
    rightStack_->addWidget(inPage);
    rightGrid->addLayout(rightStack_, 1, 0, 1, 4);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Apply | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Apply)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &ConnectionDlg::onApply);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &ConnectionDlg::onApplyAndClose);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(buttons);

    loadPortMapping();
}

int ConnectionDlg::leftPage() const {
    return leftStack_->currentIndex();
}

int ConnectionDlg::rightPage() const {
    return rightStack_->currentIndex();
}

QPushButton* ConnectionDlg::arrowButton(int pane, int index) const {
    QFrame* column = pane == 0 ? outArrows_ : inArrows_;
    return qobject_cast<QPushButton*>(column->layout()->itemAt(index)->widget());
}

QPushButton* ConnectionDlg::reorderButton(int pane, int index) const {
    QFrame* column = pane == 0 ? outReorder_ : inReorder_;
    return qobject_cast<QPushButton*>(column->layout()->itemAt(index)->widget());
}

QDomElement ConnectionDlg::StartElement() const {
    return connection_ && connection_->startItem() ? connection_->startItem()->element().toElement()
                                                   : QDomElement();
}

QDomElement ConnectionDlg::EndElement() const {
    return connection_ && connection_->endItem() ? connection_->endItem()->element().toElement()
                                                 : QDomElement();
}

bool ConnectionDlg::StartIsSource() const {
    return connection_ && connection_->startItem() &&
           connection_->startItem()->componentType() == kSourceType;
}

bool ConnectionDlg::EndIsSink() const {
    return connection_ && connection_->endItem() &&
           connection_->endItem()->componentType() == kSinkType;
}

bool ConnectionDlg::InBuilderScene() const {
    return connection_ && connection_->startItem() &&
           qobject_cast<ChannelBuilderScene*>(connection_->startItem()->scene());
}

void ConnectionDlg::setComponentBCaption() {
    if (!connection_) return;
    if (!EndIsSink()) {
        const QDomElement end = EndElement();
        captionB_->setText(QStringLiteral("Component at coord(%1,%2)")
                               .arg(end.attribute(QStringLiteral("row")),
                                    end.attribute(QStringLiteral("column"))));
    }
    if (StartIsSource()) {
        captionA_->setText(QStringLiteral("Source"));
        leftStack_->setCurrentIndex(0);
    } else {
        leftStack_->setCurrentIndex(1);
    }
}

void ConnectionDlg::setComponentACaption() {
    if (!connection_) return;
    if (!StartIsSource()) {
        const QDomElement start = StartElement();
        captionA_->setText(QStringLiteral("Component at coord(%1,%2)")
                               .arg(start.attribute(QStringLiteral("row")),
                                    start.attribute(QStringLiteral("column"))));
    }
    if (EndIsSink()) {
        captionB_->setText(QStringLiteral("Sink"));
        rightStack_->setCurrentIndex(0);
    } else {
        rightStack_->setCurrentIndex(1);
    }
}

void ConnectionDlg::fillAllOutPorts() {
    allOut_->clear();
    allOut_->addItems(SidePorts(StartElement().attribute(QStringLiteral("right_ports"))));
}

void ConnectionDlg::fillAllInPorts() {
    allIn_->clear();
    allIn_->addItems(SidePorts(EndElement().attribute(QStringLiteral("left_ports"))));
}

void ConnectionDlg::Refill(QListWidget* list, const QStringList& texts, const QStringList& used) {
    list->clear();
    for (const QString& text : texts) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(used.contains(text) ? Qt::NoItemFlags
                                           : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

void ConnectionDlg::loadPortMapping() {
    for (QListWidget* list : {allIn_, selIn_, allOut_, selOut_, sourceList_, sinkList_})
        list->clear();
    if (!InBuilderScene()) return;
    fillAllOutPorts();
    fillAllInPorts();
    QStringList outTexts = getAllOutPorts();
    QStringList inTexts = getAllInPorts();

    const QDomElement link = connection_->linkElement();
    const QString mapping = cb_data::CurrentMapping(link);
    const QStringList out =
        cb_data::MappingPorts(mapping, cb_data::MappingSide::Out, cb_data::TokenReading::Cleaned);
    const QStringList in =
        cb_data::MappingPorts(mapping, cb_data::MappingSide::In, cb_data::TokenReading::Cleaned);
    const QString type = link.attribute(QStringLiteral("type"));
    if (type == QLatin1String("sink"))
        sinkList_->addItems(in);
    else if (type == QLatin1String("src"))
        sourceList_->addItems(out);
    selOut_->addItems(out);
    selIn_->addItems(in);
    for (const QString& port : out) outTexts.removeAll(port);
    for (const QString& port : in) inTexts.removeAll(port);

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

void ConnectionDlg::sortPortList(QListWidget* list) {
    QList<int> values;
    QList<int> greyed;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const int value = item->text().toInt();
        values << value;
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

bool ConnectionDlg::SenderLists(QListWidget** all, QListWidget** selected, bool* left,
                                bool* right) const {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button) return false;
    *all = qobject_cast<QListWidget*>(button->property("AllNodesList").value<QObject*>());
    *selected = qobject_cast<QListWidget*>(button->property("SelNodesList").value<QObject*>());
    *left = button->property("leftComponent").toBool();
    *right = button->property("rightComponent").toBool();
    return *all && *selected;
}

QListWidget* ConnectionDlg::SenderFriend() const {
    auto* button = qobject_cast<QPushButton*>(sender());
    return button ? qobject_cast<QListWidget*>(button->property("Friend").value<QObject*>())
                  : nullptr;
}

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

void ConnectionDlg::onRightArrowClicked() {
    QListWidget* all = nullptr;
    QListWidget* selected = nullptr;
    bool left = false;
    bool right = false;
    if (!SenderLists(&all, &selected, &left, &right)) return;
    const QStringList otherUse = OtherUse(left, right);
    QStringList refused;
    for (QListWidgetItem* item : all->selectedItems()) {
        if (otherUse.contains(item->text())) {
            refused << item->text();
            continue;
        }
        selected->addItem(item->text());
        delete all->takeItem(all->row(item));
    }
    if (!refused.isEmpty())
        CurrentWarner()(
            this, QStringLiteral("Port Mapping Error"),
            QStringLiteral("The port(s) ") + refused.join(QLatin1Char(' ')) +
                QStringLiteral(
                    " have been used by another connection. Please select another port."));
}

void ConnectionDlg::onFullRightArrowClicked() {
    QListWidget* all = nullptr;
    QListWidget* selected = nullptr;
    bool left = false;
    bool right = false;
    if (!SenderLists(&all, &selected, &left, &right)) return;
    const QStringList otherUse = OtherUse(left, right);
    QStringList refused;
    for (int row = 0; row < all->count();) {
        const QString text = all->item(row)->text();
        if (otherUse.contains(text)) {
            refused << text;
            ++row;
            continue;
        }
        if (Texts(selected).indexOf(text) < 0) selected->addItem(text);
        delete all->takeItem(row);
    }
    // A refusal leaves the earlier selection as it was; nothing is appended twice.
    if (!refused.isEmpty())
        CurrentWarner()(this, QStringLiteral("Port Mapping Error"),
                        QStringLiteral("The port(s) ") + refused.join(QLatin1Char(' ')) +
                            QStringLiteral(" have been used by another connection. Please "
                                           "select other port(s)."));
}

void ConnectionDlg::onLeftArrowClicked() {
    QListWidget* all = nullptr;
    QListWidget* selected = nullptr;
    bool left = false;
    bool right = false;
    if (!SenderLists(&all, &selected, &left, &right)) return;
    for (QListWidgetItem* item : selected->selectedItems()) {
        all->addItem(item->text());
        delete selected->takeItem(selected->row(item));
    }
    sortPortList(all);
}

void ConnectionDlg::onFullLeftArrowClicked() {
    QListWidget* all = nullptr;
    QListWidget* selected = nullptr;
    bool left = false;
    bool right = false;
    if (!SenderLists(&all, &selected, &left, &right)) return;
    all->addItems(Texts(selected));
    selected->clear();
    sortPortList(all);
}

void ConnectionDlg::onMoveOneLevelUp() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    const QList<int> rows = SelectedRows(list);
    const int a = rows.isEmpty() ? 0 : rows.first();
    QList<QListWidgetItem*> items = list->selectedItems();
    for (int i = items.size() - 1; i >= 0; --i) {
        QListWidgetItem* item = list->takeItem(list->row(items[i]));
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
        list->insertItem(std::min(a + 1, list->count()), item);
    }
    list->setCurrentRow(a + 1);
}

void ConnectionDlg::onMoveToTop() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    QList<QListWidgetItem*> items = list->selectedItems();
    for (int i = items.size() - 1; i >= 0; --i)
        list->insertItem(0, list->takeItem(list->row(items[i])));
    list->setCurrentRow(0);
}

void ConnectionDlg::onMoveToBottom() {
    QListWidget* list = SenderFriend();
    if (!list) return;
    for (QListWidgetItem* item : list->selectedItems())
        list->addItem(list->takeItem(list->row(item)));
    list->setCurrentRow(list->count() - 1);
}

void ConnectionDlg::onApply() {
    if (!connection_) return;
    const QStringList out = getSelectedOutPorts();
    const QStringList in = getSelectedInPorts();
    connection_->setColor(cb_data::MappingComplete(StartIsSource(), EndIsSink(), out, in)
                              ? QColor(Qt::darkGreen)
                              : QColor(Qt::red));
    connection_->update(connection_->boundingRect());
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
    if (StartIsSource()) {
        const QString at = QStringLiteral("(%1,%2)").arg(
            link.attribute(QStringLiteral("to_row")), link.attribute(QStringLiteral("to_column")));
        for (const QString& port : getSelectedInPorts())
            sourceList_->addItem(QStringLiteral("<%1>@%2").arg(port, at));
    }
    if (EndIsSink()) {
        const QString at =
            QStringLiteral("(%1,%2)").arg(link.attribute(QStringLiteral("from_row")),
                                          link.attribute(QStringLiteral("from_column")));
        for (const QString& port : getSelectedOutPorts())
            sinkList_->addItem(QStringLiteral("<%1>@%2").arg(port, at));
    }
}

void ConnectionDlg::updateCompUsedPorts() {
    if (!connection_ || !connection_->startItem() || !connection_->endItem()) return;
    ChannelComponent* start = connection_->startItem();
    ChannelComponent* end = connection_->endItem();
    QList<QDomElement> outgoing;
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
        auto* dialog = new ConnectionDlg(connection, nullptr);
        dialog->setWindowTitle(QStringLiteral("Connection Properties"));
        return dialog;
    };
    makers->refreshConnection = [](QDialog* dialog) {
        if (auto* connectionDialog = qobject_cast<ConnectionDlg*>(dialog)) {
            connectionDialog->setComponentBCaption();
            connectionDialog->setComponentACaption();
            connectionDialog->fillAllOutPorts();
            connectionDialog->fillAllInPorts();
            connectionDialog->loadPortMapping();
        }
    };
}

}  // namespace cb_connections
