// Shows a small channel on the canvas beside the palette and saves a picture of it:
//   harlo_canvas_snapshot out.png
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/CompListWidget.h"
#include "framework/Configuration.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

namespace {

// The components reach row 3 and column 3, which gives a grid of 3 by 3. The link from (1,2) to
// (1,3) has no port_mapping, so one red arrow appears among the green ones.
const char kProject[] = R"(<HARLO rows="1"><environment/><topology>
<component name="channel1"><DOVEL><CascadeList>
<Source type="Source" row="0" column="0"/>
<Component type="Spar" row="1" column="1" ports="4" left_ports="[1 2]" right_ports="[3 4]"
  model_property="Via" label="pkg"/>
<Component type="PhysicalTLine" row="1" column="2" ports="4" left_ports="[1 2]"
  right_ports="[3 4]" model_property="Stripline"/>
<Component type="Welement" row="2" column="2" ports="4" model_property="Cable"/>
<Component type="LumpedRLC" row="3" column="3" ports="2"/>
<Component type="Subcircuit" row="1" column="3" ports="4" model_property="Connector"/>
<Component type="IdealJunction" row="2" column="1" ports="3"/>
<Sink type="Sink" row="-1" column="-1"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1 2;1 2]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[3 4;1 2]"/>
<Link type="cascade" from_row="1" from_column="2" to_row="1" to_column="3"/>
<Link type="cascade" from_row="1" from_column="2" to_row="2" to_column="2" port_mapping="[3;1]"/>
<Link type="sink" from_row="1" from_column="3" to_row="-1" to_column="-1" port_mapping="[3 4;1 2]"/>
</CascadeList></DOVEL></component></topology></HARLO>)";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Arguments arrive in the local 8-bit encoding. Without one, the picture goes to the current
    // folder.
    const QString output =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("canvas.png");
    // The document must be filled before the scene looks up channel1 in it.
    Configuration::instance()->document()->setContent(QString::fromLatin1(kProject));

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new ChannelBuilderView(&window);
    auto* palette = new CompListWidget(&window);
    palette->setMaximumWidth(150);
    // The stretch of 1 gives spare width to the canvas, while the palette stays within 150.
    layout->addWidget(view, 1);
    layout->addWidget(palette);
    ChannelBuilderScene* scene = view->builderScene();
    scene->attachToProjectComponent(QStringLiteral("channel1"));
    scene->loadFromDocument();
    // Both terminals are already in the document, so no second pair of elements is added.
    scene->createSourceAndSink();
    window.resize(900, 420);
    window.show();

    // The grab waits 300 ms inside the event loop, so that pending show, layout and paint events
    // run first. The captured locals are still alive then, because main stays in exec() until
    // quit().
    QTimer::singleShot(300, [&] {
        window.grab().save(output);
        app.quit();
    });
    return app.exec();
}
