#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestr {

// "---" for an empty text.
QString textOrDashes(const QString& text);

// Read-only eye-measurement results, one row per measurement and load; the rows of the selected
// load are highlighted in the view and bold in the report table.
class KestrResultTableModel : public QAbstractTableModel {
public:
    // Throws std::invalid_argument when measPerLoad is 0.
    KestrResultTableModel(const QList<QStringList>& rows, int measPerLoad,
                          QObject* parent = nullptr);
    ~KestrResultTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // HTML table for the report; every text is escaped.
    QString toHtml() const;

    int selectedLoad() const { return selectedLoad_; }
    void setSelectedLoad(int load) { selectedLoad_ = load; }
    int loadCount() const { return loadCount_; }

private:
    bool RowIsSelected(int row) const { return row / measPerLoad_ == selectedLoad_; }

    QList<QStringList> rows_;
    QString title_;
    int measPerLoad_;
    int loadCount_;
    int selectedLoad_ = -1;
};

}  // namespace kestr
