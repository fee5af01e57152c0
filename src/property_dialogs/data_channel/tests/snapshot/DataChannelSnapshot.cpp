// Opens the data-channel dialog over a small link with a step-response file and saves a grab of
// it: `harlo_data_channel_snapshot out.png [s|t] [WxH]` ("s": the S-parameter source, "t": the
// step response; WxH: the dialog's size, 760x940 when not given).
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/tests/support/TestKey.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Project text for a link TX, DATA_CHANNEL, RX; main replaces its %1 with the channel type. The
// lists agree with one another: a crosstalk count of [2] goes with two UI values, two nodes, two
// scales, two files and two port groups split by a semicolon. The IL and CCI port lists together
// use ports 1 to 12 once each, which fits the .s12p name. Changing the count means changing each
// of these lists.
const char kProject[] = R"(<HARLO columns="1" rows="1">
 <environment veldra_workdir="."/>
 <settings><simulation>
  <param name="Impulse response step size" gui_index="18"><column no="1" value="1e-12"/></param>
  <param name="Steps per UI" gui_index="19"><column no="1" value="32"/></param>
 </simulation></settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL">
   <param name="Tx LE tap placement" display="TX|Tx LE tap placement" gui_index="31"><column no="1" value="[-1 0 1]"/></param>
   <param name="Tx LE tap coefficients" display="TX|Tx LE tap coefficients" gui_index="34"><column no="1" value="[-0.1 0.8 -0.1]"/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
   <param name="Channel type" display="DATA_CHANNEL|Channel type" gui_index="10"><column no="1" value="%1"/></param>
   <param name="ISI node" display="DATA_CHANNEL|ISI node" gui_index="50"><column no="1" value="[3]"/></param>
   <param name="ISI scale" display="DATA_CHANNEL|ISI scale" gui_index="51"><column no="1" value="1"/></param>
   <param name="Crosstalk count" display="DATA_CHANNEL|Crosstalk count" gui_index="52"><column no="1" value="[2]"/></param>
   <param name="Crosstalk UI" display="DATA_CHANNEL|Crosstalk UI" gui_index="53"><column no="1" value="{32,30}"/></param>
   <param name="Crosstalk nodes" display="DATA_CHANNEL|Crosstalk nodes" gui_index="54"><column no="1" value="[5,7]"/></param>
   <param name="Crosstalk scale" display="DATA_CHANNEL|Crosstalk scale" gui_index="55"><column no="1" value="[1 0.5]"/></param>
   <param name="Crosstalk method" display="DATA_CHANNEL|Crosstalk method" gui_index="57"><column no="1" value="Peak CCI distribution"/></param>
   <param name="TX IL ports" display="DATA_CHANNEL|TX IL ports" gui_index="62"><column no="1" value="[1 2]"/></param>
   <param name="RX IL ports" display="DATA_CHANNEL|RX IL ports" gui_index="63"><column no="1" value="[3 4]"/></param>
   <param name="TX CCI ports" display="DATA_CHANNEL|TX CCI ports" gui_index="64"><column no="1" value="[5 6;9 10]"/></param>
   <param name="RX CCI ports" display="DATA_CHANNEL|RX CCI ports" gui_index="65"><column no="1" value="[7 8;11 12]"/></param>
   <param name="Step response" display="DATA_CHANNEL|Step response" gui_index="66"><column no="1" value="isi.csv"/></param>
   <param name="Crosstalk files" display="DATA_CHANNEL|Crosstalk files" gui_index="67"><column no="1" value="{'x1.csv','x2.csv'}"/></param>
   <param name="S-parameters" display="DATA_CHANNEL|S-parameters" gui_index="68"><column no="1" value="link.s12p"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1"/>
 </topology>
</HARLO>)";

}  // namespace

// Returns 2 when no output path is given, 1 when a set-up step or the save fails, and 0 once the
// picture is written. A second argument other than "s" selects the step response.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const bool sParameter = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("s");
    harlo::TestKey key(0);
    // Declared ahead of the dialog, so it is destroyed after it: the directory and its files last
    // as long as the dialog does.
    QTemporaryDir dir;
    auto logger = std::make_shared<harlo::DevNullLogger>();

    QFile csv(dir.filePath("isi.csv"));
    if (!csv.open(QIODevice::WriteOnly)) return 1;
    csv.write("time,out_p,out_n\n");
    // Writes 201 samples 1 ps apart of a rise towards 0.4 with a time constant of 25 samples: 0 at
    // i = 0, about 0.253 at i = 25 and about 0.3999 at i = 200. The out_n column mirrors out_p.
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 1e-12;
        const double v = 0.4 * (1.0 - std::exp(-i / 25.0));
        csv.write(QString("%1,%2,%3\n").arg(t).arg(v).arg(-v).toUtf8());
    }
    // Closing flushes the buffered rows to disk before the dialog is built.
    csv.close();

    const QString project = dir.filePath("link.harloe");
    const QString text = QString::fromUtf8(kProject).arg(
        sParameter ? QStringLiteral("S-parameter synthesis") : QStringLiteral("Channel file"));
    if (!harlo::SaveStringToFileMaybeEncrypted(text, project, logger, true)) return 1;
    // The document has to be read before readTopology can take the components from it, and both
    // singletons are filled before the dialog is constructed for "DATA_CHANNEL".
    Configuration* config = Configuration::instance();
    if (!config->ReadInputFile(project)) return 1;
    config->SetProjectFilePath(project);
    GuiConfiguration::instance()->readTopology(*config->document());

    DCPropertyDlg dialog(logger, nullptr, "DATA_CHANNEL", true);
    dialog.setWindowTitle("DATA CHANNEL Properties");
    QSize size(760, 940);
    if (argc > 3) {
        // "800x600" splits into two parts and sets the size; "800" gives one part and leaves
        // 760x940.
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split('x');
        if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    dialog.resize(size);
    dialog.show();
    dialog.xtalkTab()->advancedButton()->click();
    // The application's event loop is not started here, so posted layout and paint events are
    // delivered by hand. Several rounds let events posted while handling earlier ones get through
    // before the grab.
    for (int i = 0; i < 10; ++i) app.processEvents();
    return dialog.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
