#pragma once

#include "widgets/CpTableWidget.h"

// The coding table of the bit-stream tab: written through its binding (a coding file) when it
// loses the focus.
class TableWidget : public harlo::CpTableWidget {
    Q_OBJECT
public:
    TableWidget(int rows, int columns, QWidget* parent = nullptr);
    ~TableWidget() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
