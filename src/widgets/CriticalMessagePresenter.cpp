/*
 * Blocks in a modal message box until it is closed; with one button, the result needs no reading.
 */
#include "widgets/CriticalMessagePresenter.h"

#include <QMessageBox>

namespace harlo {

void QMessageBoxPresenter::ShowCritical(QWidget* parent, const QString& title,
                                        const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

}  // namespace harlo
