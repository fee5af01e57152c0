/*
 * Asks the user through modal Qt dialogs, each of which blocks until it is closed. The methods put
 * the question together, show it over the given parent and reduce the answer to a plain return
 * value, with no state kept between calls. Both questions about engine settings taken from a
 * project preselect No, so pressing Enter does not start anything.
 */
#include "mainwindow/RunWindowPrompts.h"

#include "engine_runs/widgets/SimulationInputDialog.h"

#include <QInputDialog>
#include <QMessageBox>

namespace harlo {

int DialogRunWindowPrompts::ExecRangeDialog(SimulationInputDialog* dialog) {
    return dialog->exec();
}

void DialogRunWindowPrompts::ShowInformation(QWidget* parent, const QString& title,
                                             const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool DialogRunWindowPrompts::AskRunProjectEngine(QWidget* parent, const QString& program,
                                                 const QString& installed) {
    // Both values go into one arg call, which replaces the markers in a single pass, so a "%2"
    // inside the program path is not filled in by mistake.
    const QString text =
        QObject::tr(
            "The project names the engine program\n%1\nwhich is not the engine of this "
            "installation (%2).\nRun the program named by the project?")
            .arg(program, installed.isEmpty() ? QObject::tr("none found") : installed);
    return QMessageBox::question(parent, QObject::tr("Engine Program"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool DialogRunWindowPrompts::AskRunProjectRuntimeFolder(QWidget* parent, const QString& program,
                                                        const QString& folder) {
    const QString text =
        QObject::tr(
            "The project hands the engine program\n%1\nthe runtime folder\n%2\nwhich is not "
            "the runtime folder of this installation.\nRun the engine with this folder?")
            .arg(program, folder);
    return QMessageBox::question(parent, QObject::tr("Engine Runtime Folder"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// `value` is written on OK alone, so a cancelled dialog leaves the caller's precision as it was.
bool DialogRunWindowPrompts::AskPrecision(QWidget* parent, int& value) {
    bool ok = false;
    const int answer = QInputDialog::getInt(
        parent, QObject::tr("Enter precision"),
        QObject::tr("Enter precision to use for floating point results"), value, -1, 10, 1, &ok);
    if (ok) value = answer;
    return ok;
}

}  // namespace harlo
