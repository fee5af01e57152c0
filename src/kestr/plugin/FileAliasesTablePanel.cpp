/*
 * Puts the alias table in a frame and runs its actions: a click on a name chooses its file, and
 * the context menu adds or removes an alias. Adding leads into choosing, because onAddAlias
 * selects the new row and emits the view's clicked signal. Names and confirmations are asked
 * through KestrTablePrompts, files through FileDialog. Changes go through the model so that the
 * view follows them, and UpdateView serves for changes made directly in the store.
 */
#include "kestr/plugin/FileAliasesTablePanel.h"

#include "kestr/plugin/FileAliasesTableModel.h"
#include "kestr/plugin/KestrTablePrompts.h"
#include "kestr/plugin/TableRowsInView.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace kestr {

// The logger is used twice, for the base and for the model, so it is copied rather than moved.
FileAliasesTablePanel::FileAliasesTablePanel(std::shared_ptr<AliasedTr0s> aliases, QWidget* parent,
                                             std::shared_ptr<harlo::Logger> logger)
    : QFrame(parent),
      harlo::LoggableObject(logger),
      model_(new FileAliasesTableModel(this, logger, std::move(aliases))) {
    DoLayout();
    connect(view_, &QAbstractItemView::clicked, this, &FileAliasesTablePanel::onAliasClicked);
    // With this policy the view emits customContextMenuRequested instead of handling the menu
    // itself.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            &FileAliasesTablePanel::customRowMenuRequested);
}

void FileAliasesTablePanel::DoLayout() {
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(QStringLiteral("File Aliases"), this));
    view_ = new harlo::CpTableView(this);
    view_->setModel(model_);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->verticalHeader()->setDefaultSectionSize(8);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A few aliases are read whole; a long list scrolls.
    KeepRowsInView(view_, 4, true);
    layout->addWidget(view_);
    view_->setFocus();
}

void FileAliasesTablePanel::customRowMenuRequested(const QPoint& pos) {
    if (!view_->model()) return;
    // The menu can live on the stack because exec blocks until it closes, and the chosen action
    // runs within that call.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Add new file alias")), &QAction::triggered, this,
            &FileAliasesTablePanel::onAddAlias);
    connect(menu.addAction(QStringLiteral("Remove the alias")), &QAction::triggered, this,
            &FileAliasesTablePanel::onRemoveAlias);
    // A scroll area reports the position in viewport coordinates, hence the mapping through
    // viewport(). The position only places the menu; removal works on the view's current row.
    menu.exec(view_->viewport()->mapToGlobal(pos));
}

void FileAliasesTablePanel::UpdateView() {
    model_->reset();
}

void FileAliasesTablePanel::onAddAlias() {
    const QString name = KestrTablePrompts::Current().AskAliasName();
    // An empty name ends the action without a message.
    if (name.isEmpty()) return;
    if (model_->containsAlias(name)) {
        KestrTablePrompts::Current().WarnDuplicateAlias(name);
        return;
    }
    model_->addAlias(name);
    // The match is by prefix and stops at one hit. As rows are in name order, an exact name comes
    // before longer ones that start with it, so "clk" is found before "clk2".
    const QModelIndexList hits =
        model_->match(model_->index(0, 0), Qt::DisplayRole, name, 1,
                      Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive);
    if (hits.isEmpty()) return;
    view_->setCurrentIndex(hits.first());
    // Emitting the signal runs onAliasClicked as if the user had clicked, so the file for the new
    // alias is asked for at once.
    emit view_->clicked(hits.first());
}

void FileAliasesTablePanel::onRemoveAlias() {
    const QModelIndex current = view_->currentIndex();
    // Without a current row there is nothing to remove, and no question is asked.
    if (!current.isValid()) return;
    const QString name = model_->index(current.row(), 0).data().toString();
    if (KestrTablePrompts::Current().ConfirmRemoveAlias(this, name))
        model_->removeRows(current.row(), 1);
}

void FileAliasesTablePanel::onAliasClicked(const QModelIndex& index) {
    // Only the name column opens the dialog; the path column is left to editing in place.
    if (!index.isValid() || index.column() != 0) return;
    const QString alias = index.data().toString();
    const QString path = model_->index(index.row(), 1).data().toString();
    FileDialog dialog(this, QString(), QString(), QString());
    const QString chosen = dialog.getOpenFileName(QStringLiteral("Aliased File for %1").arg(alias),
                                                  path, tr("*.tr0 *.csv"));
    // The index is the name cell, but the model's setData stores the value as the path of that
    // row. An empty choice keeps the old path.
    if (!chosen.isEmpty()) model_->setData(index, chosen, Qt::EditRole);
}

}  // namespace kestr
