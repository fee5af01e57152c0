/*
 * Shows the links of the channel's Source or Sink as a numbered table of nodes and supplies the
 * canvas with the makers for those windows. The terminal maker builds a dialog around a tab that
 * is not yet filled; refreshTerminal points that tab at the current end item and calls populate(),
 * which rebuilds the rows from the item's connections. A refresh is thus needed after creation and
 * whenever the end item has been replaced.
 */
#include "channel_builder/component_dialog/TerminalTables.h"

#include "channel_builder/TerminalPorts.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "widgets/CpTableWidget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TerminalTab::TerminalTab(ChannelComponent* endItem, bool sink) : endItem_(endItem), sink_(sink) {
    nodeCountLabel_ = new QLabel;
    connectionTable_ = new harlo::CpTableWidget(1, 2, this);
    connectionTable_->setHorizontalHeaderLabels(
        {tr("Connection"), tr("Node Of Connected Component")});
    connectionTable_->verticalHeader()->hide();
    connectionTable_->horizontalHeader()->setStretchLastSection(true);
    connectionTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(sink ? tr("# of incoming nodes") : tr("# of outgoing nodes")));
    countRow->addWidget(nodeCountLabel_);
    countRow->addStretch();
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(connectionTable_, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(countRow);
    top->addLayout(tableRow);
}

// Rebuilds the table from nothing. Without an end item the list stays empty, so the table gets no
// rows and the count reads 0.
void TerminalTab::populate() {
    connectionTable_->clearContents();
    QStringList rows;
    int offset = 0;
    if (endItem_) {
        const QString side = sink_ ? QStringLiteral("sink") : QStringLiteral("source");
        bool refusedAny = false;
        for (ChannelConnection* connection : endItem_->connections()) {
            const QDomElement link = connection->linkElement();
            const QString farEnd = LinkEndCoordinateText(link, side);
            bool refused = false;
            // A refused mapping is reported through the flag, which starts false for each link so
            // that one bad link does not mark the next.
            for (const QString& port : cb_data::TerminalLinkPorts(
                     link.attribute(QStringLiteral("port_mapping")), sink_, &refused))
                rows << QStringLiteral("<%1>@%2").arg(port, farEnd);
            refusedAny = refusedAny || refused;
        }
        // A damaged range shows no rows of its link, and says so once.
        if (refusedAny)
            endItem_->logger()->fatal()->Write(
                QStringLiteral("Invalid Ports::Please provide valid number of ports."));
        // Sink nodes are numbered from an offset: with an offset of 4 the first row reads 5. The
        // Source starts at 1.
        if (sink_) offset = cb_data::SinkNodeOffset(endItem_->element().toElement());
    }
    // The rows must exist before setItem(), which puts items into existing cells.
    connectionTable_->setRowCount(rows.size());
    nodeCountLabel_->setText(QString::number(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        connectionTable_->setItem(i, 0, new QTableWidgetItem(QString::number(offset + i + 1)));
        auto* node = new QTableWidgetItem(rows.at(i));
        // Leaving out Qt::ItemIsEditable keeps the user from typing over the node.
        node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        connectionTable_->setItem(i, 1, node);
    }
}

namespace cb_dialog {

void AddTerminalTables(cb_canvas::CanvasDialogMakers& makers) {
    // The dialog is made without a parent and handed to the caller. OK closes it, and with no
    // delete-on-close flag set here that hides it rather than destroying it.
    makers.terminal = [](ChannelBuilderScene* scene, ComponentType kind) -> QDialog* {
        const bool sink = kind == ComponentType::Sink;
        auto* dialog = new QDialog;
        dialog->setMinimumSize(700, 400);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ok->setAutoDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
        TerminalTab* tab = sink ? static_cast<TerminalTab*>(new SinkTab(scene->sinkItem()))
                                : new SourceTab(scene->sourceItem());
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(tab);
        layout->addWidget(buttons);
        dialog->setWindowTitle(sink ? QObject::tr("Sink Component Properties")
                                    : QObject::tr("Source Component Properties"));
        return dialog;
    };
    makers.refreshTerminal = [](QDialog* dialog, ChannelComponent* item) {
        // The item is set first, because populate() reads it. A dialog without a terminal tab is
        // left alone.
        if (auto* tab = dialog->findChild<TerminalTab*>()) {
            tab->setEndItem(item);
            tab->populate();
        }
    };
}

}  // namespace cb_dialog
