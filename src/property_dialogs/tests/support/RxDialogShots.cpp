// Renders the AMI page of the receiver dialog (the AGC model chosen) over the receiver project
// of the tests to PNG files, for a look under Xvfb: harlo_rx_dialog_shots <folder> writes
// rx_ami.png (sections collapsed) and rx_ami_open.png (sections open) there.
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/tests/support/AmiSample.h"
#include "property_dialogs/tests/support/ReceiverProject.h"
#include "property_dialogs/tests/support/ShotProject.h"

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out =
        harlo::testing_support::ShotsFolder(argc, argv, "harlo_rx_dialog_shots <output folder>");
    if (out.isEmpty()) return 2;
    harlo::testing_support::ShotProject shot;
    const auto logger = shot.logger();
    const QString text =
        QString::fromUtf8(harlo::testing_support::kReceiverProject)
            .arg(QStringLiteral("analytical"))
            .replace(QStringLiteral(R"(d="none"/><column no="1" value="analytical"/>)"),
                     QStringLiteral(R"(d="none"/><column no="1" value="other"/>)"));
    if (!harlo::testing_support::WriteSampleAmi(shot.folder(), QStringLiteral("rx.ami")) ||
        !shot.Open(shot.Write(QStringLiteral("receiver.harloe"), text), true))
        return 1;
    Configuration* config = Configuration::instance();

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
