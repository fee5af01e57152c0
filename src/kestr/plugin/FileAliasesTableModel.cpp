/*
 * Shows a shared alias store as a table with the name in column 0 and the file path in column 1. A
 * row is a position in the list from Aliases(), and the name found there is the key for the path.
 * Edits change the path and leave the name alone. Adding and removing are wrapped in the begin and
 * end calls that keep attached views in step; changes made to the store elsewhere need reset().
 */
#include "kestr/plugin/FileAliasesTableModel.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QFont>

namespace kestr {

namespace {
const QStringList& headers() {
    static const QStringList names{QStringLiteral("Alias"), QStringLiteral("File Path")};
    return names;
}
}  // namespace

FileAliasesTableModel::FileAliasesTableModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                                             std::shared_ptr<AliasedTr0s> aliases)
    : QAbstractTableModel(parent),
      harlo::LoggableObject(std::move(logger)),
      aliases_(std::move(aliases)) {}

FileAliasesTableModel::~FileAliasesTableModel() = default;

int FileAliasesTableModel::rowCount(const QModelIndex& parent) const {
    // The condition covers both tests, so a valid parent or a null store gives 0 rows.
    return parent.isValid() || !aliases_ ? 0 : aliases_->Count();
}

int FileAliasesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant FileAliasesTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the current count because the store is shared and may have shrunk
    // since the index was made.
    if (!aliases_ || !index.isValid() || index.row() >= aliases_->Count() || index.column() > 1)
        return QVariant();
    const QString alias = aliases_->Aliases().at(index.row());
    const bool isAlias = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return isAlias ? alias : aliases_->Path(alias);
    case Qt::ForegroundRole:
        if (isAlias) return QBrush(QColor(Qt::blue));
        // Gray marks a path that is not an existing file. The disk is asked at each request for
        // this role, and an empty path, as addAlias stores, is gray too.
        if (!QFileInfo(aliases_->Path(alias)).isFile()) return QBrush(QColor(Qt::gray));
        return QVariant();
    case Qt::FontRole: {
        if (!isAlias) return QVariant();
        QFont font;
        font.setUnderline(true);
        font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::ToolTipRole:
        return alias;
    default:
        return QVariant();
    }
}

bool FileAliasesTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !aliases_) return false;
    // Either cell of the row may be passed: the value always becomes the path of that row's alias.
    // The panel relies on this when it passes the clicked name cell.
    const QModelIndex aliasCell = this->index(index.row(), 0);
    if (!aliasCell.isValid()) return false;
    aliases_->SetAlias(aliasCell.data(Qt::DisplayRole).toString(), value.toString(), true);
    // Both cells are announced, so views also fetch the path's colour again.
    emit dataChanged(aliasCell, this->index(index.row(), 1));
    return true;
}

QVariant FileAliasesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 1)
        return QVariant();
    return headers().at(section);
}

bool FileAliasesTableModel::removeRows(int row, int, const QModelIndex& parent) {
    if (parent.isValid() || !aliases_ || row < 0 || row >= aliases_->Count()) return false;
    // The range is a single row whatever count was asked for, and it must be announced before the
    // store changes.
    beginRemoveRows(QModelIndex(), row, row);
    aliases_->RemoveAt(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags FileAliasesTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid()) return result;
    result |= Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 1) result |= Qt::ItemIsEditable;
    return result;
}

void FileAliasesTableModel::addAlias(const QString& name) {
    // A known name is left alone, since storing it again with an empty path would lose its file.
    if (!aliases_ || containsAlias(name)) return;
    // The store decides where the new name lands, so the whole model is reset instead of
    // announcing an insert at a guessed row.
    beginResetModel();
    aliases_->SetAlias(name, QString(), true);
    endResetModel();
}

bool FileAliasesTableModel::containsAlias(const QString& name) const {
    // Case matters: "Clk" and "clk" are two aliases.
    return aliases_ && aliases_->Aliases().contains(name, Qt::CaseSensitive);
}

void FileAliasesTableModel::reset() {
    // No data is cleared; the pair only tells views to read the store again.
    beginResetModel();
    endResetModel();
}

}  // namespace kestr
