/*
 * Presents one signal-group table as a Qt table model that reads and writes the shared table
 * directly, with no copy of its own. Columns 0 to 5 hold files, nodes, extras and the row type, 6
 * to 105 hold up to 100 loads, and 107 to 110 expose values that belong to the whole table. Those
 * last four read the same in each row, which lets a widget mapper sitting on row 0 edit them.
 * Alias and node lookups go from the table to its owning case, and names that can't be found there
 * are painted red.
 */
#include "kestr/plugin/SignalGroupTableModel.h"

#include "kestr/KestrData.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace kestr {

namespace {

// Header texts for columns 0 to 5 while rise and fall share a file. The list must keep as many
// entries as kFirstLoadColumn, since headerData indexes it with each section below that.
const QStringList& combinedHeaders() {
    static const QStringList headers{QStringLiteral("FileName"),
                                     QStringLiteral("Node"),
                                     QStringLiteral("HIDDEN Fall FileName"),
                                     QStringLiteral("HIDDEN Fall Node"),
                                     QStringLiteral("Extras"),
                                     QStringLiteral("HIDDEN INFO_COL")};
    return headers;
}

const QStringList& separateHeaders() {
    static const QStringList headers{
        QStringLiteral("Rise File"), QStringLiteral("Rise Node"),
        QStringLiteral("Fall File"), QStringLiteral("Fall Node"),
        QStringLiteral("Extras"),    QStringLiteral("HIDDEN INFO_COL")};
    return headers;
}

// A null list means the alias has no known nodes, so no name matches. Letter case is ignored.
bool listHasNode(const std::shared_ptr<QStringList>& nodes, const QString& node) {
    return nodes && nodes->contains(node, Qt::CaseInsensitive);
}

}  // namespace

SignalGroupTableModel::SignalGroupTableModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                                             std::shared_ptr<SignalGrpTable> table)
    : QAbstractTableModel(parent),
      harlo::LoggableObject(std::move(logger)),
      table_(std::move(table)) {}

SignalGroupTableModel::~SignalGroupTableModel() = default;

int SignalGroupTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a view is asking for the children of a cell; a flat table has none.
    if (parent.isValid() || !table_) return 0;
    return table_->rows().size();
}

int SignalGroupTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Gives null without asking the alias store when there is no table, owning case or alias list, or
// when the alias is empty. isRed treats that null as "node not found".
std::shared_ptr<QStringList> SignalGroupTableModel::nodeNames(const QString& alias) const {
    KestrData* owner = table_ ? table_->owner() : nullptr;
    if (!owner || !owner->aliases() || alias.isEmpty()) return nullptr;
    return owner->aliases()->NodeNames(alias, logger_);
}

QStringList SignalGroupTableModel::aliasNames() const {
    KestrData* owner = table_ ? table_->owner() : nullptr;
    return owner && owner->aliases() ? owner->aliases()->Aliases() : QStringList();
}

// Tells whether the name in a cell fails to resolve. A file cell is red when its alias has no
// path, a node cell when the node isn't among those of the file to its left. The table must not be
// null; data() checks that before calling.
bool SignalGroupTableModel::isRed(const SignalGrpRow& row, int column) const {
    KestrData* owner = table_->owner();
    const auto aliases = owner ? owner->aliases() : nullptr;
    switch (column) {
        case 0:
            return !aliases || aliases->Path(row.riseFile).isEmpty();
        case 1:
            return !listHasNode(nodeNames(row.riseFile), row.riseNode);
        case 2:
            return !aliases || aliases->Path(row.fallFile).isEmpty();
        case 3:
            return !listHasNode(nodeNames(row.fallFile), row.fallNode);
        default:
            break;
    }
    if (column >= kFirstLoadColumn && column <= kLastLoadColumn) {
        // Column 8, for example, is load index 2. A load the row doesn't have, or one left empty,
        // is not an error and stays uncoloured. Load nodes are looked up in the rise file, even
        // when a separate fall file is in use.
        const int load = column - kFirstLoadColumn;
        if (load >= row.loads.size() || row.loads.at(load).isEmpty()) return false;
        return !listHasNode(nodeNames(row.riseFile), row.loads.at(load));
    }
    return false;
}

QVariant SignalGroupTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= table_->rows().size() ||
        index.column() >= kColumnCount)
        return QVariant();
    const int column = index.column();
    const SignalGrpRow& row = table_->rows().at(index.row());
    // The colour is worked out on each request, so a change of alias shows up at the next repaint
    // without any stored state.
    if (role == Qt::ForegroundRole) {
        return isRed(row, column) ? QVariant(QBrush(QColor(Qt::red))) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    switch (column) {
        case 0:
            return row.riseFile;
        case 1:
            return row.riseNode;
        case 2:
            return row.fallFile;
        case 3:
            return row.fallNode;
        case 4:
            return row.extras;
        case kRisePathColumn:
            return table_->RiseAliasPath();
        case kFallPathColumn:
            return table_->FallAliasPath();
        case kHasFallColumn:
            return table_->hasFall();
        case kSameFilesColumn:
            return table_->useSameFiles();
        default:
            break;
    }
    if (column >= kFirstLoadColumn && column <= kLastLoadColumn) {
        // Rows may have different numbers of loads. With two loads, columns 6 and 7 return text
        // and column 8 falls through to an empty value.
        const int load = column - kFirstLoadColumn;
        if (load < row.loads.size()) return row.loads.at(load);
    }
    return QVariant();
}

bool SignalGroupTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !table_ ||
        index.row() >= table_->rows().size() || index.column() >= kColumnCount)
        return false;
    // A reference into the table, so the assignments below change the case itself.
    SignalGrpRow& row = table_->rows()[index.row()];
    const int column = index.column();
    const QString text = value.toString();
    switch (column) {
        case 0:
            row.riseFile = text;
            break;
        case 1:
            row.riseNode = text;
            break;
        case 2:
            row.fallFile = text;
            break;
        case 3:
            row.fallNode = text;
            break;
        case 4:
            row.extras = text;
            break;
        case 5:
            row.type = text;
            break;
        case kRisePathColumn:
        case kFallPathColumn:
            // Empty text leaves the alias path as it was. Otherwise the path goes to the owning
            // case under the table's rise or fall alias name, so other rows that use that alias
            // see the new path too.
            if (!text.isEmpty() && table_->owner()) {
                table_->owner()->SetAlias(
                    column == kRisePathColumn ? table_->riseAlias() : table_->fallAlias(), text,
                    true);
            }
            break;
        case kHasFallColumn:
        case kSameFilesColumn:
            if (column == kHasFallColumn)
                table_->setHasFall(value.toBool());
            else
                table_->setUseSameFiles(value.toBool());
            // Headers and colours depend on the flags.
            emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, kColumnCount - 1));
            break;
        default:
            if (column >= kFirstLoadColumn && column <= kLastLoadColumn) {
                const int load = column - kFirstLoadColumn;
                if (load < row.loads.size()) row.loads[load] = text;
            }
            break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant SignalGroupTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (role != Qt::DisplayRole || section < 0) return QVariant();
    // The row type appears as the row's label on the left, which is why the type column itself can
    // stay hidden.
    if (orientation == Qt::Vertical) {
        if (!table_ || section >= table_->rows().size()) return QVariant();
        return table_->rows().at(section).type;
    }
    // The wording follows the hasFall flag, so the same section 0 reads "Rise File" or "FileName".
    const bool separate = table_ && table_->hasFall();
    if (section < kFirstLoadColumn)
        return (separate ? separateHeaders() : combinedHeaders()).at(section);
    if (section <= kLastLoadColumn)
        return QStringLiteral("Load %1").arg(section - kFirstLoadColumn + 1);
    return QVariant();
}

// Refused because headers are derived from the flags, the row type and the column number.
bool SignalGroupTableModel::setHeaderData(int, Qt::Orientation, const QVariant&, int) {
    return false;
}

bool SignalGroupTableModel::insertRows(int row, int count, const QModelIndex& parent) {
    // Rows can be inserted before an existing row but not after the last, so an empty table also
    // refuses.
    if (parent.isValid() || row < 0 || row >= rowCount() || count < 1) return false;
    // Qt wants the inclusive range the new rows will occupy, announced before the list changes:
    // row 1 with count 2 announces 1 to 2.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) table_->rows().insert(row, SignalGrpRow());
    endInsertRows();
    return true;
}

bool SignalGroupTableModel::cloneRow(int row, int count) {
    if (row < 0 || row >= rowCount() || count < 1) return false;
    // Copied by value because inserting moves the list's elements, which would invalidate a
    // reference. The copies go in above the source: cloning row 2 once leaves the copy at 2 and
    // the original at 3.
    const SignalGrpRow copy = table_->rows().at(row);
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) table_->rows().insert(row, copy);
    endInsertRows();
    return true;
}

bool SignalGroupTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row >= rowCount() || count < 1) return false;
    // A count past the end removes up to the last row, and announces only those.
    const int last = std::min(row + count, rowCount()) - 1;
    // With 4 rows, row 2 and count 5, last is min(7, 4) - 1 = 3, so two rows go. The loop removes
    // at the same position each time because the following rows move up.
    beginRemoveRows(QModelIndex(), row, last);
    for (int i = row; i <= last; ++i) table_->rows().removeAt(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags SignalGroupTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The editable flag is not part of a table model's default; without it the views would open no
    // editor.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void SignalGroupTableModel::setLogger(const std::shared_ptr<harlo::Logger>& logger) {
    // The table gets the same logger, so its messages go where the model's do.
    harlo::LoggableObject::setLogger(logger);
    if (table_) table_->setLogger(logger);
}

// The widest row decides: rows with 2, 5 and 3 loads give 5. The panel uses this to choose how
// many load columns to show.
int SignalGroupTableModel::loadColumnCount() const {
    int most = 0;
    if (!table_) return 0;
    for (const SignalGrpRow& row : table_->rows()) most = std::max(most, int(row.loads.size()));
    return most;
}

// Overwrites the file aliases of all rows with the table's own pair; the earlier choices are not
// kept. It sends no change signal, so the caller must cause one, as the panel does by setting the
// same-files flag straight afterwards.
void SignalGroupTableModel::applySameFiles() {
    if (!table_) return;
    for (SignalGrpRow& row : table_->rows()) {
        row.riseFile = table_->riseAlias();
        row.fallFile = table_->fallAlias();
    }
}

}  // namespace kestr
