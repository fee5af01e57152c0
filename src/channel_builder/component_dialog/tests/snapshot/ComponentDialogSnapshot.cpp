// Opens the component dialog of an S-parameter block, a junction and a physical line (each of
// its tabs and stack-up designs), the skew editor and the Source table, and grabs each to a PNG:
// for looking at them under Xvfb. Usage: harlo_component_dialog_snapshot <folder>
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "channel_builder/component_dialog/TerminalTables.h"
#include "framework/Configuration.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QTabWidget>
#include <QTest>

namespace {

// Set once in main() before the first grab, and shared by Save() and GrabbingPrompts.
QString folder;

// The name comes without an extension. A picture of the same name from an earlier run is replaced.
void Save(QWidget* widget, const QString& name) {
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Shows the table editor without waiting for a user, grabs it and cancels.
class GrabbingPrompts : public cb_dialog::ComponentDialogPrompts {
public:
    // show() returns at once where exec() would block until a user answers. The Rejected result
    // makes the caller treat the edit as cancelled, so the skew entry stays as it was.
    int RunTableEditor(QDialog* dialog) override {
        dialog->show();
        if (QTest::qWaitForWindowExposed(dialog)) {
            QTest::qWait(100);
            Save(dialog, QStringLiteral("table_editor"));
        }
        return QDialog::Rejected;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // One row with three components at columns 1 to 3: the block and the junction are grabbed by
    // the first loop, the line gets the longer treatment after it. The src link gives the Source
    // table four rows to show.
    const QString xml = QStringLiteral(
        "<HARLO rows=\"1\"><environment/><topology><component name=\"ch\"><DOVEL><OPTIONS/>"
        "<CascadeList><Source type=\"Source\"/><Sink type=\"Sink\"/>"
        "<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"8\" label=\"pkg\" "
        "filename=\"~/pkg.s8p\" model_property=\"Via\" port_definition=\"iEEE\" mult=\"1\"/>"
        "<Component type=\"IdealJunction\" row=\"1\" column=\"2\" mult=\"2,2\" ports=\"6\"/>"
        "<Component type=\"PhysicalTLine\" row=\"1\" column=\"3\" mult=\"(3)*0.0254\" ports=\"4\" "
        "skew=\"[1 2]*0.0254\"/>"
        "<Link type=\"src\" from_row=\"0\" from_column=\"0\" to_row=\"1\" to_column=\"1\" "
        "port_mapping=\"[1 2 3 4;1 3 5 7]\"/>"
        "</CascadeList></DOVEL></component></topology></HARLO>");
    // The configuration has to hold the project before the scene looks for the component "ch" in
    // it.
    if (!Configuration::instance()->document()->setContent(xml)) return 1;
    auto logger = std::make_shared<harlo::DevNullLogger>();
    GrabbingPrompts prompts;
    // Registered by address, so prompts must live as long as dialogs may ask through it. It is in
    // place before the first dialog opens.
    cb_dialog::ComponentDialogPrompts::Set(&prompts);
    ChannelBuilderView view;
    ChannelBuilderScene* scene = view.builderScene();
    scene->setLogger(logger);
    // The order counts: attach to the component, load its cascade, then create the two terminals.
    scene->attachToProjectComponent(QStringLiteral("ch"));
    scene->loadFromDocument();
    scene->createSourceAndSink();
    int index = 0;
    // The exit code tells what went wrong: 2 for a cell without a component, 3 for a window that
    // never came on screen.
    for (int column : {1, 2}) {
        ChannelComponent* item = scene->componentInCell(scene->cellItemAt({1, column}), nullptr);
        if (!item) return 2;
        ComponentPropertyDlg dialog(item, logger);
        dialog.resize(760, 560);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 3;
        // Handles events for a while, so that delayed layout and painting are done before the
        // grab.
        QTest::qWait(200);
        Save(&dialog, QStringLiteral("component_dialog_%1").arg(++index));
    }

    ChannelComponent* line = scene->componentInCell(scene->cellItemAt({1, 3}), nullptr);
    if (!line) return 2;
    line->setRemapAlertShown(true);
    ComponentPropertyDlg dialog(line, logger);
    dialog.resize(760, 600);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 3;
    // The Result tab is not there at first. Toggling it adds it as the last tab, and the loop
    // below grabs it too.
    dialog.onRestulTabVisibilityToggle();
    QTabWidget* tabs = dialog.tabs();
    // Files take their names from the tab titles in lower case, for example line_stackup.png.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(100);
        Save(&dialog, QStringLiteral("line_%1").arg(tabs->tabText(i).toLower()));
    }
    tabs->setCurrentIndex(1);
    // findChild() returns the first combo box found on the Stackup page, so this relies on the
    // design combo coming before the page's others.
    auto* design = tabs->widget(1)->findChild<QComboBox*>();
    for (int d = 1; d < 4; ++d) {
        design->setCurrentIndex(d);
        QTest::qWait(100);
        Save(&dialog, QStringLiteral("line_stackup_design_%1").arg(d));
    }
    // Leads to GrabbingPrompts::RunTableEditor(), which saves table_editor.png and cancels.
    dialog.definitionTab()->editSkew();

    cb_canvas::CanvasDialogMakers makers;
    cb_dialog::AddTerminalTables(makers);
    // The scene opens its Source window through these makers, so they must be set before
    // showSrcPropDlg().
    scene->setDialogMakers(makers);
    scene->showSrcPropDlg();
    // The scene does not return the window it opens, hence the search by title among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QLatin1String("Source Component Properties") &&
            QTest::qWaitForWindowExposed(w)) {
            QTest::qWait(100);
            Save(w, QStringLiteral("source_table"));
        }
    }
    // Takes back the registered address before prompts goes out of scope.
    cb_dialog::ComponentDialogPrompts::Set(nullptr);
    return 0;
}
