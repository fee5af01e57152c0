// Renders every page of the transmitter dialog over a small link project to PNG files, for a
// look under Xvfb: harlo_tx_dialog_shots <folder> [project] writes tx_<page>.png there. Without
// a project the transmitter project of the tests is used.
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxEqTab.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/tests/support/AmiSample.h"
#include "property_dialogs/tests/support/ShotProject.h"
#include "property_dialogs/tests/support/TxLinkProject.h"

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = harlo::testing_support::ShotsFolder(
        argc, argv, "harlo_tx_dialog_shots <output folder> [project]");
    if (out.isEmpty()) return 2;
    harlo::testing_support::ShotProject shot;
    const auto logger = shot.logger();
    QString project;
    if (argc > 2) {
        project = QString::fromLocal8Bit(argv[2]);
    } else {
        // The project's AMI model names tx.ami beside the project.
        if (!harlo::testing_support::WriteSampleAmi(shot.folder(), QStringLiteral("tx.ami")))
            return 1;
        project = shot.Write(QStringLiteral("tx.harloe"),
                             QString::fromUtf8(harlo::testing_support::kTxLinkProject));
    }
    if (!shot.Open(project, true)) return 1;
    Configuration* config = Configuration::instance();

    TXPropertyDlg dialog(logger, nullptr, QStringLiteral("TX"), true);
    dialog.setWindowTitle(QStringLiteral("TX Properties"));
    dialog.resize(820, 780);
    dialog.show();
    EQTab* eq = dialog.eqTab();
    eq->preEdit()->setText(QStringLiteral("-0.1 -0.05"));
    eq->postEdit()->setText(QStringLiteral("-0.2"));
    eq->updateTapCoefficient();
    dialog.jitterTab()->dcdEdit()->setText(QStringLiteral("0.05*UI"));
    dialog.jitterTab()->uniformEdit()->setText(QStringLiteral("2e-12"));

    bool ok = true;
    auto shoot = [&](const QString& name) {
        app.processEvents();
        ok = dialog.grab().save(out + "/tx_" + name + ".png") && ok;
    };
    QTabWidget* tabs = dialog.tabWidget();
    const QStringList names{"circuit", "bitstream", "eq", "jitter"};
    for (int i = 0; i < tabs->count() && i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        shoot(names[i]);
    }
    // The de-emphasis setting, then the AMI model with its page last.
    tabs->setCurrentWidget(eq);
    eq->deEmphasisButton()->click();
    eq->deEmphasisEdit()->setText(QStringLiteral("6"));
    eq->changeFIRFilter();
    shoot("eq_deemphasis");
    eq->amiButton()->click();
    tabs->setCurrentIndex(tabs->count() - 1);
    shoot("ami");
    std::cout << "tabs: " << tabs->count() << ", placement "
              << config->GetParamValue(31, QStringLiteral("TX")).toStdString() << "\n";
    return ok ? 0 : 1;
}
