// Opens the component dialog of an S-parameter block and of a junction and grabs each to a PNG:
// for looking at the dialog under Xvfb. Usage: harlo_component_dialog_snapshot <folder>
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "framework/Configuration.h"

#include <QApplication>
#include <QDir>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString xml = QStringLiteral(
        "<HARLO rows=\"1\"><environment/><topology><component name=\"ch\"><DOVEL><OPTIONS/>"
        "<CascadeList><Source type=\"Source\"/><Sink type=\"Sink\"/>"
        "<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"8\" label=\"pkg\" "
        "filename=\"~/pkg.s8p\" model_property=\"Via\" port_definition=\"iEEE\" mult=\"1\"/>"
        "<Component type=\"IdealJunction\" row=\"1\" column=\"2\" mult=\"2,2\" ports=\"6\"/>"
        "</CascadeList></DOVEL></component></topology></HARLO>");
    if (!Configuration::instance()->document()->setContent(xml)) return 1;
    auto logger = std::make_shared<harlo::DevNullLogger>();
    ChannelBuilderView view;
    view.builderScene()->setLogger(logger);
    view.builderScene()->attachToProjectComponent(QStringLiteral("ch"));
    view.builderScene()->loadFromDocument();
    int index = 0;
    for (int column : {1, 2}) {
        ChannelComponent* item = view.builderScene()->componentInCell(
            view.builderScene()->cellItemAt({1, column}), nullptr);
        if (!item) return 2;
        ComponentPropertyDlg dialog(item, logger);
        dialog.resize(760, 560);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 3;
        QTest::qWait(200);
        dialog.grab().save(QDir(folder).filePath(QStringLiteral("component_dialog_%1.png")
                                                     .arg(++index)));
    }
    return 0;
}
