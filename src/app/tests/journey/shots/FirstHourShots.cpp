// Pictures of a new user's first steps, for looking at under Xvfb: the window after File > New,
// the About box with a licence text open, and the receiver's termination tab. The window is
// made by the program's start-up path; the file chooser is answered as a user types.
//   harlo_first_hour_shots <output folder>
#include "../JourneySupport.h"

#include "mainwindow/MainWindowForm.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QTabWidget>

#include <cstdio>

namespace {

using harlo::journey::AnswerNextFileDialog;

bool Save(QWidget* widget, const QString& path) {
    const bool saved = widget && widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The licence text box is modal: it is grabbed from inside its own loop, then closed.
void GrabNextMessageBox(const QString& path) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        Save(box, path);
        box->accept();
        timer->deleteLater();
    });
    timer->start(0);
}

}  // namespace

int main(int argc, char** argv) {
    // The chooser is answered as a widget; a desktop's native dialog is out of reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: harlo_first_hour_shots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir projects;
    QPointer<MainWindow> window = harlo::journey::StartWindow({});
    if (!window) return 1;
    window->resize(1200, 800);

    AnswerNextFileDialog(projects.filePath("first_link"));
    window->findChild<QAction*>(QStringLiteral("actionNew"))->trigger();
    QCoreApplication::processEvents();
    std::printf("after New: %s\n", qPrintable(window->windowTitle()));
    bool ok = Save(window, out + "/new_project.png");

    window->form()->actionAbout->trigger();
    QDialog* about = nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->windowTitle() == QLatin1String("About HARLO")) about = dialog;
    ok = Save(about, out + "/about.png") && ok;
    GrabNextMessageBox(out + "/about_licence_qwt.png");
    window->onLicenseLinkActivated(QStringLiteral("#Qwt_License"));
    GrabNextMessageBox(out + "/about_licence_gridfit.png");
    window->onLicenseLinkActivated(QStringLiteral("#grid_fit"));
    if (about) about->hide();

    window->componentChanged(QStringLiteral("RX"));
    QDialog* receiver = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->findChild<QTabWidget*>())
            receiver = dialog;
    if (receiver) {
        auto* tabs = receiver->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Termination")) tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
    }
    ok = Save(receiver, out + "/receiver_termination.png") && ok;
    delete window.data();
    return ok ? 0 : 1;
}
