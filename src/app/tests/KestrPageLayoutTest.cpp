// The KESTR page at the window's first-use size, 1200 by 850, as the program starts it: on the
// shipped example with its results loaded, the file aliases and every result row are in view,
// and so is the plot.
#include "JourneyFixture.h"

#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "widgets/CpTableView.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QRegion>
#include <QTableView>

#include "QStringPrinter.h"

namespace journey {
namespace {

class KestrPageLayout : public WorkbenchJourney {
protected:
    // The shipped example with its files, in a folder of the test, and `aliases` further file
    // aliases; opened with File > Open, its results loaded with Load Results as the README says.
    kestr::KestrSettingsPanel* OpenExampleWithResults(int aliases) {
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        EXPECT_TRUE(QDir().mkpath(folder_.filePath("kestr/results")));
        for (const QFileInfo& info : QDir(examples + "/kestr/results").entryInfoList(QDir::Files))
            QFile::copy(info.absoluteFilePath(),
                        folder_.filePath("kestr/results/" + info.fileName()));
        for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
            QFile::copy(examples + "/" + file, folder_.filePath(file));
        QString text = ExampleText("kestr_link.harlo");
        QString more;
        for (int a = 1; a <= aliases; ++a)
            more += QString("<cfg>ALIAS extra_%1.csv kestr/dq_byte0_steps.csv</cfg>").arg(a);
        text.replace("<cfg>UI ", more + "<cfg>UI ");
        OpenWithMenu(text, "kestr_link.harloe");
        EXPECT_TRUE(ClickTab(window_->form()->PluginViewTabs, "KESTR"));
        QCoreApplication::processEvents();
        kestr::KestrSettingsPanel* panel = nullptr;
        for (auto* shown : window_->findChildren<kestr::KestrSettingsPanel*>())
            if (shown->isVisible()) panel = shown;
        if (!panel) return nullptr;
        chooser_->answers << folder_.filePath("kestr/results/out_file_ber_meas.dat");
        QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return panel;
    }
    // The rows of a view that are not wholly in sight: inside its viewport and not clipped by
    // anything around it.
    static QStringList HiddenRows(QTableView* view) {
        QStringList hidden;
        const QRegion visible = view->viewport()->visibleRegion();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QRect rect;
            for (int column = 0; column < model->columnCount(); ++column)
                if (!view->isColumnHidden(column)) {
                    rect = view->visualRect(model->index(row, column));
                    break;
                }
            if (rect.isEmpty() || !QRegion(rect).subtracted(visible).isEmpty())
                hidden << QString::number(row);
        }
        return hidden;
    }
};

TEST_F(KestrPageLayout, AliasesAndEveryResultRowAreInViewAtTheFirstUseSize) {
    for (int aliases : {0, 1}) {
        SCOPED_TRACE(aliases);
        window_->resize(1200, 850);
        QCoreApplication::processEvents();
        kestr::KestrSettingsPanel* panel = OpenExampleWithResults(aliases);
        ASSERT_NE(panel, nullptr) << LogText().toStdString();
        ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        QCoreApplication::processEvents();

        auto* aliasPanel = panel->findChild<kestr::FileAliasesTablePanel*>();
        ASSERT_NE(aliasPanel, nullptr);
        ASSERT_EQ(aliasPanel->view()->model()->rowCount(), 1 + aliases);
        EXPECT_EQ(HiddenRows(aliasPanel->view()), QStringList());

        // The ISI table: the victim and its two aggressors.
        auto* dataTable = panel->findChild<kestr::SignalGroupTablePanel*>();
        ASSERT_NE(dataTable, nullptr);
        EXPECT_EQ(HiddenRows(dataTable->view()), QStringList());

        // Node, Load 1 and Load 2, three measurements each; Load 2 fails.
        QAbstractItemModel* results = panel->resultTable()->model();
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->rowCount(), 9);
        EXPECT_EQ(results->index(8, 0).data().toString(), "Load 2");
        EXPECT_EQ(HiddenRows(panel->resultTable()), QStringList());
        // The plot keeps a height its axes and legend read at.
        EXPECT_GE(panel->plotsFrame()->height(), kestr::KestrSettingsPanel::kMinimumPlotHeight);
        const QRect plot(panel->plotsFrame()->mapTo(panel, QPoint()), panel->plotsFrame()->size());
        EXPECT_TRUE(panel->rect().contains(plot));
        KeepShot(window_, QString("kestr_page_1200x850_aliases_%1").arg(aliases));
    }
}

}  // namespace
}  // namespace journey
