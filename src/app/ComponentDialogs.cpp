#include "app/ComponentDialogs.h"

#include "mainwindow/MainWindow.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/RepeaterPropertyDlg.h"
#include "property_dialogs/TxPropertyDlg.h"

namespace harlo {

PropertyDialog* MakeComponentPropertyDialog(MainWindow* window, const QString& type,
                                            const QString& name, bool singleColumn) {
    PropertyDialog* dialog = nullptr;
    if (type == QLatin1String("TX"))
        dialog = new TXPropertyDlg(window->logger(), window, name, singleColumn);
    else if (type == QLatin1String("RX"))
        dialog = new RXPropertyDlg(window->logger(), name, singleColumn);
    else if (type == QLatin1String("RRR"))
        dialog = new RepeaterPropertyDlg(window->logger(), name, singleColumn);
    // Made without a parent; the window keeps them and deletes them with itself. The flags
    // keep the dialog a window of its own.
    if (dialog) dialog->setParent(window, dialog->windowFlags());
    return dialog;
}

void InstallComponentDialogs() {
    MainWindow::SetComponentDialogFactory(&MakeComponentPropertyDialog);
}

}  // namespace harlo
