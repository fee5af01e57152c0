#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;
class SimulationInputDialog;

namespace harlo {

// The modal steps of run control and results that are not plain critical messages. The window
// shows real dialogs; tests answer from a script.
class RunWindowPrompts {
public:
    virtual ~RunWindowPrompts() = default;
    // Runs the split and column range dialog; the dialog's result code.
    virtual int ExecRangeDialog(SimulationInputDialog* dialog) = 0;
    virtual void ShowInformation(QWidget* parent, const QString& title, const QString& text) = 0;
    // The project names an engine program other than the installation's; true runs it.
    virtual bool AskRunProjectEngine(QWidget* parent, const QString& program,
                                     const QString& installed) = 0;
    // The project's engine setting hands the program a runtime folder other than the
    // installation's; true runs it. Unanswered, nothing runs.
    virtual bool AskRunProjectRuntimeFolder(QWidget* parent, const QString& program,
                                            const QString& folder) {
        Q_UNUSED(parent)
        Q_UNUSED(program)
        Q_UNUSED(folder)
        return false;
    }
    // "Enter precision": -1 to 10; false on cancel. `value` holds the start and the answer.
    virtual bool AskPrecision(QWidget* parent, int& value) = 0;
};

class DialogRunWindowPrompts : public RunWindowPrompts {
public:
    int ExecRangeDialog(SimulationInputDialog* dialog) override;
    void ShowInformation(QWidget* parent, const QString& title, const QString& text) override;
    bool AskRunProjectEngine(QWidget* parent, const QString& program,
                             const QString& installed) override;
    bool AskRunProjectRuntimeFolder(QWidget* parent, const QString& program,
                                    const QString& folder) override;
    bool AskPrecision(QWidget* parent, int& value) override;
};

}  // namespace harlo
