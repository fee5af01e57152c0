// Pictures of a new user's first steps, for looking at under Xvfb: the window after File > New,
// the About box with a licence text open, the receiver's termination tab, and the shipped KESTR
// example with its results, a load picked and its report. The window is made by the program's
// start-up path; the file choosers are answered as a user types. Under X the pictures are of the
// whole screen (`import -window root`), else of the widget.
//   xvfb-run -a -s '-screen 0 1280x1024x24' harlo_first_hour_shots <output folder>
#include "../JourneySupport.h"

#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTableModel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "mainwindow/MainWindowForm.h"
#include "widgets/CpTableView.h"
#include "widgets/CpTreeWidget.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QThreadPool>

#include <cstdio>

namespace {

using harlo::journey::AnswerNextFileDialog;

bool Save(QWidget* widget, const QString& path) {
    bool saved = false;
    if (widget && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Let the server draw what the program painted.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        saved = QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), path}) == 0;
    } else {
        saved = widget && widget->grab().save(path);
    }
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The shipped KESTR example: opened through File > Open, its results loaded, load 2 picked
// and the report written; the report's pages become PNGs through pdftoppm.
bool KestrShots(MainWindow* window, const QString& out) {
    harlo::journey::ScratchClone clone;
    if (!clone.isValid()) return false;
    // Questions are answered as a user would: discard the new project, keep the environment.
    harlo::SetProjectFilePrompts(std::make_shared<harlo::journey::Prompts>());
    const QString examples = clone.path(QStringLiteral("examples/projects"));
    AnswerNextFileDialog(examples + "/kestr_link.harlo");
    window->form()->actionOpen->trigger();
    std::printf("after Open: %s\n", qPrintable(window->windowTitle()));
    QTabWidget* tabs = window->form()->PluginViewTabs;
    auto* bar = tabs->findChild<QTabBar*>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String("KESTR"))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kestr::KestrSettingsPanel* panel = nullptr;
    for (auto* candidate : tabs->currentWidget()->findChildren<kestr::KestrSettingsPanel*>())
        if (!candidate->isHidden()) panel = candidate;
    if (!panel) return false;
    bool ok = Save(window, out + "/kestr_case.png");

    AnswerNextFileDialog(examples + "/kestr/results/out_file_ber_meas.dat");
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    ok = Save(window, out + "/kestr_results.png") && ok;
    std::printf("plot frame %dx%d in a window of %dx%d\n", panel->plotsFrame()->width(),
                panel->plotsFrame()->height(), window->width(), window->height());
    // Without a window manager, maximised is the whole screen's available area.
    window->setGeometry(window->screen()->availableGeometry());
    QTest::qWait(300);
    ok = Save(window, out + "/kestr_results_maximised.png") && ok;
    window->showNormal();
    window->resize(1200, 850);
    QTest::qWait(300);

    auto* isi = panel->findChild<kestr::SignalGroupTablePanel*>();
    if (isi) {
        const int column = kestr::SignalGroupTableModel::kFirstLoadColumn + 1;
        QHeaderView* header = isi->view()->horizontalHeader();
        isi->view()->scrollTo(isi->view()->model()->index(0, column));
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
        QTest::qWait(200);
        ok = Save(window, out + "/kestr_load2.png") && ok;
    }

    // The chooser opens in the project's folder; the user types a name.
    const QString report = examples + "/kestr_report.pdf";
    AnswerNextFileDialog(QStringLiteral("kestr_report"));
    QTest::mouseClick(panel->reportButton(), Qt::LeftButton);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    std::printf("report %s: %s\n", qPrintable(report),
                qPrintable(window->form()->messageBox->toPlainText().right(400)));
    const bool pages =
        QFile::exists(report) &&
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                           report, out + "/kestr_report"}) == 0;
    std::printf("%s report pages\n", pages ? "wrote" : "could not write");
    return ok && pages;
}

// The licence text box is modal: it is grabbed from inside its own loop, then closed.
void GrabNextMessageBox(const QString& path) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        QTest::qWait(200);
        std::printf("licence box %dx%d\n", box->frameGeometry().width(),
                    box->frameGeometry().height());
        timer->stop();
        Save(box, path);
        box->accept();
        timer->deleteLater();
    });
    timer->start(0);
}

// The short link in the multi-column view of Simulation Options, and the data-channel
// dialog's ISI table.
bool ExampleShots(MainWindow* window, const QString& out) {
    harlo::journey::ScratchClone clone;
    if (!clone.isValid()) return false;
    harlo::SetProjectFilePrompts(std::make_shared<harlo::journey::Prompts>());
    AnswerNextFileDialog(clone.path(QStringLiteral("examples/projects/short_link.harlo")));
    window->form()->actionOpen->trigger();
    window->form()->actionMultiColumnView->trigger();
    QTabWidget* options = window->form()->OptionTabs;
    options->setCurrentIndex(0);
    window->form()->simOptionsTree->expandAll();
    QCoreApplication::processEvents();
    bool ok = Save(window, out + "/simulation_options_multi.png");
    window->form()->actionSingleColumnView->trigger();
    window->componentChanged(QStringLiteral("DATA_CHANNEL"));
    QDialog* channel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->findChild<QTabWidget*>())
            channel = dialog;
    ok = Save(channel, out + "/data_channel_isi.png") && ok;
    if (channel) channel->hide();
    return ok;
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
    MainWindow::SetWindowPrompts(std::make_shared<harlo::journey::Prompts>());
    QPointer<MainWindow> window = harlo::journey::StartWindow({});
    if (!window) return 1;
    window->move(0, 0);
    // The size the window has at first use.
    window->resize(1200, 850);
    window->show();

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
    if (receiver) {
        auto* tabs = receiver->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Jitter")) tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        ok = Save(receiver, out + "/receiver_jitter.png") && ok;
        receiver->hide();
    }
    ok = ExampleShots(window, out) && ok;
    ok = KestrShots(window, out) && ok;
    delete window.data();
    return ok ? 0 : 1;
}
