#pragma once

class QWidget;

namespace harlo {

class DataFilteredOnComponentPathProfileAndColumnModel;

// Lays out a sortable copy-enabled tree over `model` in `widget` (the parameter table view).
void setupFilteredParamView(QWidget* widget,
                            DataFilteredOnComponentPathProfileAndColumnModel* model);

}  // namespace harlo
