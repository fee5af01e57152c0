#include "app/StartupGui.h"

#include "app/BatchDispatcher.h"
#include "app/CachedEngineLookup.h"
#include "app/CommandLine.h"
#include "app/ComponentDialogs.h"
#include "app/DefaultEnvironment.h"
#include "framework/UsageReporter.h"
#include "kestr/plugin/KestrEngineLaunch.h"
#include "kestr/plugin/KestrPlugin.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "widgets/HarloImages.h"
#include "widgets/MessageBoxRunPrompts.h"
#include "widgets/WidgetGeometry.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSharedPointer>
#include <QSplashScreen>
#include <QStyleFactory>

#include <cstdio>

// The bearer session type is deprecated in Qt 5.15 but still the type this registration names.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <QNetworkSession>

namespace harlo {

int registerMetaTypes() {
    static const int id = qRegisterMetaType<QSharedPointer<QNetworkSession>>();
    return id;
}

}  // namespace harlo
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace harlo {

QString ProgramStyleSheet() {
    return QStringLiteral(
        "QMessageBox { messagebox-text-interaction-flags: 5; }"
        "QLineEdit[readOnly=\"true\"] {color: #808080;background-color: #F0F0F0;"
        "border: 1px solid #B0B0B0;border-radius: 2px;}");
}

void InstallWorkbenchServices() {
    SetDefaultEnvironmentHooks({&isDefaultEnvironment, &setDefaultEnvironment});
    // The run questions (empty split values, long waits) as message boxes while the window runs.
    static MessageBoxRunPrompts runPrompts;
    SetRunPrompts(&runPrompts);
    kestr::setKestrDefaultProgram(
        []() { return kestrEnginePath(QString(), std::make_shared<DevNullLogger>()); });
    MainWindow::SetPluginFactory([]() -> HarloPlugin* { return new kestr::KestrPlugin; });
    InstallComponentDialogs();
    MainWindow::SetDefaultEnvironmentWriter(&setDefaultEnvironment);
    // A project's engine other than this one runs only when the user agrees.
    MainWindow::SetInstalledEngineLookup([] { return findNewestEngine(tarsaToolLocation()); });
}

MainWindow* StartWorkbench(QApplication& app, const CommandLineOptions& options) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(ProgramStyleSheet());
    InitHarloImages();

    QSplashScreen splash(QPixmap(QStringLiteral(":/images/harlo_splash1.PNG")));
    splash.show();
    splash.showMessage(VersionBanner() + QStringLiteral("  Loading ..."),
                       Qt::AlignBottom | Qt::AlignRight, Qt::white);
    QCoreApplication::processEvents();

    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/images/eye.ico"))));
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/imageformats"));
    QApplication::setFont(QFont(QStringLiteral("Adobe Helvetica"), 10));

    InstallWorkbenchServices();
    // Closing deletes the window; the weak pointer tells whether it still has to go.
    QPointer<MainWindow> window = MainWindow::instance();
    window->setWindowFlags(Qt::Window);
    if (!RestoreWidgetGeometry(window, QStringLiteral("MainWindow"))) window->resize(486, 486);
    window->show();
    splash.finish(window);

    if (!dispatchCommandLine(options, window.data()).accepted) {
        std::fputs("Bad command line arguments.Exiting...", stderr);
        delete window.data();
        return nullptr;
    }
    return window.data();
}

int RunWorkbench(QApplication& app) {
    if (!StartWorkbench(app, commandLine())) return -1;
    return QApplication::exec();
}

}  // namespace harlo
