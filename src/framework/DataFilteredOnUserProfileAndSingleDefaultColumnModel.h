/*
 * A proxy model whose profile, default column and single-column flag together decide which cells
 * pass and which source role supplies their display text. Changing one of them through its setter
 * makes the filters run again.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QSortFilterProxyModel>

namespace harlo {

// Parameter table filter: hides parameters above the user's profile level and, in
// single-column view, every project column but the default one.
class DataFilteredOnUserProfileAndSingleDefaultColumnModel : public QSortFilterProxyModel,
                                                             public LoggableObject {
    Q_OBJECT
public:
    explicit DataFilteredOnUserProfileAndSingleDefaultColumnModel(int profile,
                                                                  QObject* parent = nullptr);

    int profile() const { return profile_; }
    int defaultColumn() const { return defaultColumn_; }
    bool singleColumnView() const { return singleColumnView_; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    void setProfile(int profile);
    void setDefaultColumn(int col);
    void setSingleColumnView(bool on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Takes a source column number, not the position in the filtered view.
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    void AnnounceHeaderChange();

    int profile_;
    // Counted in source columns, where 0 is the property column that stays visible. At 1, data()
    // leaves the display text as the source gives it.
    int defaultColumn_ = 1;
    bool singleColumnView_ = true;
};

}  // namespace harlo
