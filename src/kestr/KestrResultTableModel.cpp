/*
 * Presents a flat list of measurement rows as a table, both to item views and as HTML for the
 * report. Consecutive rows form blocks of measPerLoad_ rows, one block per load, and a row's load
 * is its index divided by that size. toHtml reads its texts through headerData and data, so the
 * view and the report show the same cells. The selected load decides which block is coloured in
 * the view and bold in the report.
 */
#include "kestr/KestrResultTableModel.h"

#include <QColor>

#include <stdexcept>

namespace kestr {

namespace {

const QStringList& ColumnTitles() {
    static const QStringList titles{QStringLiteral("Load"), QStringLiteral("Eye Meas"),
                                    QStringLiteral("Result"), QStringLiteral("Pass/Fail"),
                                    QStringLiteral("Spec")};
    return titles;
}

}  // namespace

QString textOrDashes(const QString& text) {
    static const QString dashes = QStringLiteral("---");
    return text.isEmpty() ? dashes : text;
}

KestrResultTableModel::KestrResultTableModel(const QList<QStringList>& rows, int measPerLoad,
                                             QObject* parent)
    : QAbstractTableModel(parent),
      rows_(rows),
      title_(QStringLiteral("Measurement results")),
      measPerLoad_(measPerLoad),
      loadCount_(0) {
    // Row selection and the load count both divide by this number, so zero is refused before the
    // first division.
    if (measPerLoad == 0)
        throw std::invalid_argument(
            "KestrResultTableModel::constructor: invalid parameter meas_num_per_load == 0");
    // Integer division: 12 rows with 4 per load make 3 loads, and an incomplete last block is not
    // counted.
    loadCount_ = rows_.size() / measPerLoad_;
}

KestrResultTableModel::~KestrResultTableModel() = default;

// A cell has no rows of its own, as item views and proxies expect of a table.
int KestrResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

int KestrResultTableModel::columnCount(const QModelIndex& parent) const {
    // The first row sets the width of the whole table.
    return parent.isValid() || rows_.isEmpty() ? 0 : rows_.first().size();
}

QVariant KestrResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || rows_.isEmpty() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return QVariant();
    const QStringList& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            // A row shorter than the first one yields an empty text here instead of reading past
            // its end.
            return row.value(index.column());
        case Qt::BackgroundRole:
            // With 4 rows per load, selected load 1 colours rows 4 to 7. The default selection of
            // -1 matches no row.
            if (RowIsSelected(index.row())) return QColor(250, 250, 210, 255);
            return QVariant();
        default:
            return QVariant();
    }
}

// Answers only for horizontal titles, and only for columns that exist both in the title list and
// in the rows. Without rows there are no titles.
QVariant KestrResultTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || rows_.isEmpty() ||
        section < 0 || section >= ColumnTitles().size() || section >= columnCount())
        return QVariant();
    return ColumnTitles()[section];
}

QString KestrResultTableModel::toHtml() const {
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows == 0 || columns == 0) return QString();
    // Dashes are put in before escaping, so an empty cell shows as "---" in the report, while
    // data() hands the view the empty text.
    auto cell = [](const QString& text) { return textOrDashes(text).toHtmlEscaped(); };
    QString html = QStringLiteral("<h4>Table %1</h4>").arg(cell(title_));
    html += QStringLiteral("<table style=\"width:100%\" ><tr>");
    for (int c = 0; c < columns; ++c)
        html += QStringLiteral("<th>%1</th>")
                    .arg(cell(headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    html += QStringLiteral("</tr>");
    for (int i = 0; i < rows; ++i) {
        // When the rows do not fill a single load, loadCount_ is 0 and no row is made bold.
        html += loadCount_ > 0 && RowIsSelected(i)
                    ? QStringLiteral("<tr style = \"font-weight:bold\">")
                    : QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c)
            html += QStringLiteral("<td>%1</td>").arg(cell(data(index(i, c)).toString()));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

}  // namespace kestr
