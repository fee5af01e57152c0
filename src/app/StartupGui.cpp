#include "app/StartupGui.h"

#include "app/BatchDispatcher.h"
#include "app/CachedEngineLookup.h"
#include "app/CommandLine.h"
#include "app/ComponentDialogs.h"
#include "app/DefaultEnvironment.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "framework/InstallSettings.h"
#include "framework/UsageReporter.h"
#include "kestr/plugin/KestrEngineLaunch.h"
#include "kestr/plugin/KestrPlugin.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "property_dialogs/ParamHelp.h"
#include "widgets/HarloImages.h"
#include "widgets/MessageBoxRunPrompts.h"
#include "widgets/WidgetGeometry.h"
#include "widgets/WindowPlacement.h"
#include "widgets/help/HelpBrowser.h"
#include "widgets/help/HelpSettings.h"

#include <QApplication>
#include <QDir>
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
        "border: 1px solid #B0B0B0;border-radius: 2px;}"
        // The pane borders are there to be dragged: a bar that can be seen and caught.
        "QSplitter::handle {background-color: #C4C4C4;}"
        "QSplitter::handle:vertical {height: 5px;}"
        "QSplitter::handle:horizontal {width: 5px;}"
        // Where the keys go is seen: a view or text pane with the focus is framed in the
        // highlight colour (the style marks only a view's current cell, none in an empty view).
        "QAbstractItemView:focus, QGraphicsView:focus, QTextEdit:focus "
        "{border: 2px solid palette(highlight);}");
}

void ApplyWorkbenchLook(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(ProgramStyleSheet());
    InitHarloImages();
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/images/eye.ico"))));
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/imageformats"));
    QApplication::setFont(QFont(QStringLiteral("Adobe Helvetica"), 10));
    // A laptop screen holds every window and dialog whole, its buttons in sight.
    FitWindowsWhenShown();
}

namespace {

// F1 on a parameter in the editors opens its page through the program's help browser.
class BrowserParamHelp : public ParamHelpBrowser {
public:
    bool FindHelp(const QString& lowerCaseName, QString* page) override {
        HelpBrowser* browser = HelpBrowser::instance(ProgramVersion());
        const HelpBrowser::topicIter found = browser->findHelp(lowerCaseName);
        if (found == browser->topics().cend()) return false;
        *page = found->tail;
        return true;
    }
    void InvokeUrlTail(const QString& tail) override {
        // Without a help site the request would go nowhere and F1 would seem dead.
        if (HelpSettings::FromInstallSettings().baseAddress.isEmpty()) {
            MainWindow::instance()->logger()->warning()->Write(
                QStringLiteral("No help site is set, so the help page \"%1\" cannot be shown: "
                               "the installation settings help/base_url (the site) and "
                               "help/index_page_0 to help/index_page_3 (its topic index) in %2 "
                               "name it.\n")
                    .arg(tail, QDir::toNativeSeparators(InstallSettingsPath())));
            return;
        }
        HelpBrowser::instance(ProgramVersion())->invokeUrlTail(tail);
    }
};

}  // namespace

void InstallWorkbenchServices() {
    static BrowserParamHelp paramHelp;
    SetParamHelpBrowser(&paramHelp);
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
    // A channel builder's new results path reaches the window's Simulation Options, and back.
    ChannelBuilder::SetMainResultsPathSync([](const QString& path, bool ask, bool mapped) {
        MainWindow::instance()->syncChannelBuilderResultsPath(path, ask, mapped);
    });
}

MainWindow* ShowWorkbenchWindow() {
    MainWindow* window = MainWindow::instance();
    window->setWindowFlags(Qt::Window);
    // At first use the pages and their tabs fit without scrolling.
    if (!RestoreWidgetGeometry(window, QStringLiteral("MainWindow")))
        PlaceWindowAtFirstUse(window, QSize(1200, 850), nullptr);
    window->show();
    return window;
}

MainWindow* StartWorkbench(QApplication& app, const CommandLineOptions& options) {
    ApplyWorkbenchLook(app);
    QSplashScreen splash(QPixmap(QStringLiteral(":/images/harlo_splash1.PNG")));
    splash.show();
    splash.showMessage(VersionBanner() + QStringLiteral("  Loading ..."),
                       Qt::AlignBottom | Qt::AlignRight, Qt::white);
    QCoreApplication::processEvents();

    InstallWorkbenchServices();
    // Closing deletes the window; the weak pointer tells whether it still has to go.
    QPointer<MainWindow> window = ShowWorkbenchWindow();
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
