#pragma once

#include <QString>

class QApplication;
class MainWindow;

namespace harlo {

// Registers QSharedPointer<QNetworkSession> (with its conversion to QObject*); the id is
// cached, later calls return it at once.
int registerMetaTypes();

// The program style sheet: selectable message-box text and greyed read-only line edits.
QString ProgramStyleSheet();

class CommandLineOptions;

// The GUI part of start-up up to the event loop: look and feel, splash screen, the main window
// with its restored geometry and the command line's second pass over `options`. Null when the
// command line is refused (the window is gone then).
MainWindow* StartWorkbench(QApplication& app, const CommandLineOptions& options);

// What the window is made with: the environment hooks, the run questions, the KESTR engine and
// plug-in, the component dialogs and the engine look-up. Called by RunWorkbench before the
// window is made.
void InstallWorkbenchServices();

// The GUI part of start-up: look and feel, splash screen, the main window with its restored
// geometry, the command line's second pass and the event loop. -1 when the command line is
// refused (after "Bad command line arguments.Exiting..." on the error stream), else the
// event loop's result.
int RunWorkbench(QApplication& app);

}  // namespace harlo
