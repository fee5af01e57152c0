#include "JourneySupport.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

namespace harlo {
namespace journey {

int Prompts::AskSaveChanges() {
    asked << "Save Changes";
    return QMessageBox::Discard;
}

namespace {

bool CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

}  // namespace

ScratchClone::ScratchClone() {
    valid_ = dir_.isValid() &&
             QFile::copy(HARLO_SOURCE_DIR "/README.md", dir_.filePath("README.md")) &&
             CopyTree(HARLO_SOURCE_DIR "/examples", dir_.filePath("examples")) &&
             QFile::link(HARLO_BUILD_DIR, dir_.filePath("build"));
}

QString ScratchClone::path(const QString& relative) const {
    return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
}

QList<QStringList> ReadmeCommands(const QString& readmePath) {
    QFile file(readmePath);
    QList<QStringList> commands;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return commands;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("build/bin/")))
            commands << QProcess::splitCommand(trimmed);
    }
    return commands;
}

bool OpensWindow(const QStringList& command) {
    for (const char* batch : {"--copy", "-p", "--update", "--dump_split_table", "--run_tool",
                              "--help", "-h", "--version", "-v"})
        if (command.contains(QLatin1String(batch))) return false;
    return command.value(0).endsWith(QLatin1String("/harlo"));
}

MainWindow* StartWindow(const QStringList& arguments) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    SetCwdOnStart(*app);
    NameProcessAndPreparePath();
    UseConverterForProjectLoads();
    // One parser per window, as the program has one per process.
    static std::list<std::unique_ptr<CommandLineOptions>> parsers;
    parsers.push_back(std::make_unique<CommandLineOptions>());
    CommandLineOptions& options = *parsers.back();
    options.Declare();
    if (!options.Parse(QStringList{QStringLiteral("harlo")} + arguments)) return nullptr;
    return StartWorkbench(*app, options);
}

namespace {

// Answers from inside the chooser's own modal loop once it is up, then goes.
class DialogAnswer : public QObject {
public:
    DialogAnswer(QString name, std::function<void(QFileDialog*)> check)
        : QObject(QCoreApplication::instance()), name_(std::move(name)), check_(std::move(check)) {
        QTimer::singleShot(0, this, &DialogAnswer::Try);
    }

private:
    void Try() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(0, this, &DialogAnswer::Try);
            return;
        }
        if (qEnvironmentVariableIsSet("JOURNEY_DEBUG"))
            qWarning("answering %s in %s", qPrintable(name_), qPrintable(dialog->windowTitle()));
        if (check_) check_(dialog);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Under X (the screenshot programs) without a window manager the chooser behaves
        // otherwise than offscreen: typed key by key it follows every folder of the path into
        // its list and keeps the last part only, and the Return may not reach its default
        // button. There the name is pasted whole and the button clicked.
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (field) {
            field->clear();
            if (x11) {
                QGuiApplication::clipboard()->setText(name_);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(field, name_);
            }
            // The completion list may be up; a user closes it with Escape, else it swallows
            // the Return.
            QCompleter* completer = field->completer();
            if (completer && completer->popup() && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            QTest::keyClick(field, Qt::Key_Return);
        }
        if (x11 && dialog->isVisible()) {
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->isDefault() && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
            // A save chooser may keep its button disabled for a pasted name: the name is
            // selected and accepted as the button would.
            if (dialog->isVisible()) {
                dialog->selectFile(name_);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        }
        if (qEnvironmentVariableIsSet("JOURNEY_DEBUG"))
            qWarning("field '%s', chooser still up: %d", field ? qPrintable(field->text()) : "-",
                     dialog->isVisible());
        // A dialog that did not take the name must not hold the test.
        if (dialog->isVisible()) dialog->reject();
        deleteLater();
    }

    QString name_;
    std::function<void(QFileDialog*)> check_;
};

}  // namespace

void AnswerNextFileDialog(const QString& name, std::function<void(QFileDialog*)> check) {
    new DialogAnswer(name, std::move(check));
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ActAsNobody::ActAsNobody() {
    if (geteuid() != 0) {
        active_ = true;  // already unprivileged
        return;
    }
    const uid_t nobody = 65534;
    // The saved ids stay root's, so the destructor can switch back.
    if (setresgid(nobody, nobody, 0) != 0) return;
    if (setresuid(nobody, nobody, 0) != 0) {
        setresgid(0, 0, 0);
        return;
    }
    active_ = switched_ = true;
}

ActAsNobody::~ActAsNobody() {
    if (!switched_) return;
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0) std::abort();
}

}  // namespace journey
}  // namespace harlo
