#pragma once

class QAbstractItemModel;
class QWidget;

namespace harlo {

class DataFilteredOnComponentPathProfileAndColumnModel;

// Lays out a sortable copy-enabled tree over `model` in `widget` (the parameter table view).
void setupFilteredParamView(QWidget* widget,
                            DataFilteredOnComponentPathProfileAndColumnModel* model);
// The same view over any parameter model, e.g. the unfiltered global one.
void setupParamView(QWidget* widget, QAbstractItemModel* model);

}  // namespace harlo
