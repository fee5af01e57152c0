// Renders the AMI page of the receiver dialog (the AGC model chosen) over the receiver project
// of the tests to PNG files, for a look under Xvfb: harlo_rx_dialog_shots <folder> writes
// rx_ami.png (sections collapsed) and rx_ami_open.png (sections open) there.
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "link_editors/GuiConfiguration.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/tests/support/AmiSample.h"
#include "property_dialogs/tests/support/ReceiverProject.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: harlo_rx_dialog_shots <output folder>\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    auto logger = std::make_shared<harlo::StdoutPrefixLogger>(3);
    QTemporaryDir dir;
    const QString project = dir.filePath("receiver.harloe");
    const QString text =
        QString::fromUtf8(harlo::testing_support::kReceiverProject)
            .arg(QStringLiteral("analytical"))
            .replace(QStringLiteral(R"(d="none"/><column no="1" value="analytical"/>)"),
                     QStringLiteral(R"(d="none"/><column no="1" value="other"/>)"));
    if (!harlo::testing_support::WriteSampleAmi(dir.path(), QStringLiteral("rx.ami")) ||
        !harlo::SaveStringToFileMaybeEncrypted(text, project, logger, true))
        return 1;
    Configuration* config = Configuration::instance();
    if (!config->ReadInputFile(project)) return 1;
    config->SetProjectFilePath(project);
    config->SetToolScope(QStringLiteral("veldra"));
    QObject methods;
    config->SyncSimulationMethods(&methods, true);
    GuiConfiguration* gui = GuiConfiguration::instance();
    gui->readTopology(*config->document());
    gui->updateAllComponentVisibility();

    RXPropertyDlg dialog(logger, QStringLiteral("RX"), false);
    dialog.setWindowTitle(QStringLiteral("RX Properties"));
    dialog.resize(820, 720);
    dialog.show();
    dialog.tabWidget()->setCurrentWidget(dialog.amiTab());
    app.processEvents();
    bool ok = dialog.grab().save(out + "/rx_ami.png");
    dialog.amiTab()->tree()->expandAll();
    app.processEvents();
    ok = dialog.grab().save(out + "/rx_ami_open.png") && ok;
    std::cout << "AGC type " << config->GetParamValue(92, QStringLiteral("RX")).toStdString()
              << ", AMI " << config->GetParamValue(94, QStringLiteral("RX")).toStdString() << "\n";
    return ok ? 0 : 1;
}
