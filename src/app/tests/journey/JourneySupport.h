#pragma once
// What the journey tests share: the shipped files copied into a scratch clone, the README
// command lines, a window made by the program's own start-up path, and a user at the file
// choosers (typing into the real Qt dialog).
#include "app/CommandLine.h"
#include "app/HarloStartup.h"
#include "app/StartupGui.h"
#include "app/StartupProperties.h"
#include "engine_runs/ProjectLoadConverter.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace harlo {
namespace journey {

// The questions a user answers in message boxes, answered from a script and recorded.
class Prompts : public WindowPrompts, public ProjectFilePrompts {
public:
    CloseAnswer AskCloseApplication() override {
        asked << "Close Application";
        return CloseAnswer::Close;
    }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        shown << title + "|" + text;
        return false;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        shown << title + "|" + text;
    }
    int AskSaveChanges() override;
    bool AskSwitchToDefaultEnvironment() override {
        asked << "Environment";
        return false;
    }
    void ShowInformation(QWidget*, const QString& title, const QString& text) override {
        shown << title + "|" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString&) override {
        asked << title;
        return yes;
    }
    bool AskOkCancel(const QString& title, const QString&) override {
        asked << title;
        return yes;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        shown << title + "|" + text;
    }

    bool yes = true;
    QStringList asked;
    QStringList shown;
};

// A copy of the clone's shipped files (README.md and examples/) with `build` pointing at the
// real build folder, so command lines run there as a user runs them in the clone.
class ScratchClone {
public:
    ScratchClone();
    bool isValid() const { return valid_; }
    QString path(const QString& relative = QString()) const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// The command lines of a README: lines that start (after blanks) with "build/bin/", split as
// the shell splits them.
QList<QStringList> ReadmeCommands(const QString& readmePath);
// True for the commands that open the window (no batch option, no help).
bool OpensWindow(const QStringList& command);

// The window as `harlo <arguments>` makes it: start-up's process set-up, then the GUI part with
// the arguments parsed by the program's own parser. Null when the command line is refused.
MainWindow* StartWindow(const QStringList& arguments);

// Answers the next file chooser that opens: checks it, pastes `name` into its file name field
// and presses Enter. `check` runs on the dialog first.
void AnswerNextFileDialog(const QString& name, std::function<void(QFileDialog*)> check = nullptr);

QByteArray FileBytes(const QString& path);

// For its lifetime the process acts as the unprivileged user "nobody", so folders without write
// permission are not writable to it even when the tests run as root. `isActive` is false when
// the switch is not possible (then the test cannot show what it is about).
class ActAsNobody {
public:
    ActAsNobody();
    ~ActAsNobody();
    bool isActive() const { return active_; }

private:
    bool active_ = false;
    bool switched_ = false;
};

}  // namespace journey
}  // namespace harlo
