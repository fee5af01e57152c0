// Opens the channel builder window over a small link with a three-part channel and grabs it to
// the PNG named by the first argument (default channel_builder.png); for a look under Xvfb.
#include "channel_builder/window/ChannelBuilder.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/TestKey.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Three components in a chain, at cells (1,1), (1,2) and (2,3), each passing its ports 3 4 to
// ports 1 2 of the next. The last one is a row lower, so the picture also has a link between rows.
// Source and sink links both name cell (0,0) and differ only by their type.
const char kProject[] = R"(<HARLO columns="1" rows="1"><environment veldra_workdir=""/>
 <settings><outputs><param name="Results path" gui_index="400"><column no="1" value=""/></param></outputs></settings>
 <topology name="link"><component name="TX" type="TX"/>
 <component name="DATA_CHANNEL" type="DATA_CHANNEL"><DOVEL><OPTIONS/><CascadeList>
  <Component row="1" column="1" type="Spar" filename="pkg.s4p" ports="4" label="package"/>
  <Component row="1" column="2" type="PhysicalTLine" filename="line.tab" ports="4" label="board"/>
  <Component row="2" column="3" type="Spar" filename="conn.s4p" ports="4" label="connector"/>
  <Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1 2;1 2]"/>
  <Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[3 4;1 2]"/>
  <Link type="cascade" from_row="1" from_column="2" to_row="2" to_column="3" port_mapping="[3 4;1 2]"/>
  <Link type="sink" from_row="2" from_column="3" to_row="0" to_column="0" port_mapping="[3 4;1 2]"/>
 </CascadeList></DOVEL></component>
 <component name="RX" type="RX"/></topology></HARLO>)";

// Answers at once in place of message boxes, which would block a run that nobody watches: errors
// are dropped, questions get no, and the save question gets cancel.
class NoPrompts : public cb_window::ChannelBuilderPrompts {
public:
    void ShowCritical(QWidget*, const QString&, const QString&) override {}
    bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Cancel; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "channel_builder.png";
    harlo::TestKey key(0);
    // The project file lives only as long as this object; the PNG goes to its own path and stays.
    QTemporaryDir dir;
    auto logger = std::make_shared<harlo::StdoutPrefixLogger>(2);
    const QString project = dir.filePath("link.harloe");
    Configuration* config = Configuration::instance();
    // Reading is tried only after a successful write, and either failure ends the program with 1
    // before a window exists.
    if (!harlo::SaveStringToFileMaybeEncrypted(kProject, project, logger, true) ||
        !config->ReadInputFile(project))
        return 1;
    config->SetProjectFilePath(project);
    NoPrompts prompts;
    // The window gets a pointer to prompts, which is declared first and so is destroyed after it.
    ChannelBuilder window("DATA_CHANNEL", nullptr, &prompts);
    window.resize(1100, 760);
    window.show();
    window.logger()->info()->Write("Channel loaded.\n");
    // The timeout can only arrive inside app.exec(), which gives the window half a second of event
    // handling to lay out and paint before the grab.
    QTimer::singleShot(500, [&] {
        window.grab().save(out);
        app.quit();
    });
    return app.exec();
}
