// Renders the property dialog over a small link project to PNG files, for a look under Xvfb:
// harlo_property_dialog_shots <folder> writes bitstream.png, advanced.png, plot.png and ami.png
// there.
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/tests/support/LinkProject.h"
#include "property_dialogs/tests/support/ShotProject.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <iostream>

// Takes the pictures one after another from a single dialog, so each page also shows what earlier
// steps changed. Returns 2 without an output folder, 1 when the project cannot be opened or an
// image cannot be saved, and 0 otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = harlo::testing_support::ShotsFolder(
        argc, argv, "harlo_property_dialog_shots <output folder>");
    if (out.isEmpty()) return 2;
    harlo::testing_support::ShotProject shot;
    const auto logger = shot.logger();
    // Write gives an empty path on failure and Open refuses one, so this single check covers both
    // steps.
    if (!shot.Open(shot.Write(QStringLiteral("link.harloe"),
                              QString::fromUtf8(harlo::testing_support::kLinkProject)),
                   false))
        return 1;
    Configuration* config = Configuration::instance();

    PropertyDialog dialog(logger, QStringLiteral("TX"), false);
    auto* bits = new BitStreamTab(logger, &dialog);
    dialog.tabWidget()->insertTab(0, bits, QStringLiteral("Bit Stream"));
    dialog.tabWidget()->setCurrentIndex(0);
    dialog.setWindowTitle(QStringLiteral("TX Properties"));
    // Widens the dialog beyond 780 when its layout needs more, so that nothing is squeezed in the
    // picture.
    dialog.resize(std::max(780, dialog.minimumSizeHint().width()), 720);
    std::cout << "layout minimum width: " << dialog.minimumSizeHint().width() << "\n";
    dialog.show();
    bits->prbsButton()->click();
    bits->orderEdit()->setText(QStringLiteral("7"));
    // Called directly because setting the text from code does not count as the user finishing an
    // edit.
    bits->changePatternLength();
    // Lets pending layout and paint events run before the window is grabbed.
    app.processEvents();
    bool ok = dialog.grab().save(out + "/bitstream.png");

    dialog.tabWidget()->setCurrentWidget(dialog.advancedTab());
    dialog.advancedTab()->tree()->expandAll();
    app.processEvents();
    // The save stands before "&& ok" so that an earlier failure does not skip this picture.
    ok = dialog.grab().save(out + "/advanced.png") && ok;

    // This page is made for RX, although the dialog around it edits TX.
    auto* ami = new AMITab(logger, QStringLiteral("RX"), &dialog);
    dialog.tabWidget()->addTab(ami, QStringLiteral("AMI"));
    ami->setSelectedComponent(QStringLiteral("RX AMI"));
    ami->loadFromProject(QString());
    ami->tree()->expandAll();
    dialog.tabWidget()->setCurrentWidget(ami);
    app.processEvents();
    ok = dialog.grab().save(out + "/ami.png") && ok;

    // The plot has no parent, so it is a window of its own and is grabbed separately from the
    // dialog.
    Plot plot;
    plot.resize(640, 420);
    plotProbabilityDistribution(1.0, 0.5, 1.0, 0.2, &plot, QStringLiteral("Jitter (ps)"),
                                QStringLiteral("Jitter Plot"));
    plot.show();
    app.processEvents();
    ok = plot.grab().save(out + "/plot.png") && ok;
    std::cout << "PRBS file: " << config->GetParamValue(21, QStringLiteral("TX")).toStdString()
              << "\n";
    return ok ? 0 : 1;
}
