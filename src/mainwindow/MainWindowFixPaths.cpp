// "Fix Absolute Paths": lists the open project's absolute path values in the fix-paths dialog.
#include "channel_builder/CBProjectXml.h"
#include "engine_runs/VeldraProjectXml.h"
#include "framework/AllParamsModel.h"
#include "framework/Configuration.h"
#include "framework/HarloProjectXml.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/FixPathsDlg.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowPrompts.h"

#include <iterator>

void MainWindow::fixAbsolutePaths() {
    Configuration* configuration = Configuration::instance();
    if (!configuration_ || configuration->document()->isNull() || projectFileName_.isEmpty()) {
        TellWhatIsMissing(tr("Fix Absolute Paths"),
                          tr("No project is open. Open the project whose paths are to be fixed "
                             "(File > Open) first."));
        return;
    }
    auto discard = std::make_shared<harlo::DevNullLogger>();
    // Shares the open document: every edit in the dialog lands in the project.
    harlo::HarloProjectXml project(*configuration->document(), logger());
    project.AddHelper(std::make_unique<cb_data::CBProjectXml>(discard));
    project.AddHelper(std::make_unique<veldra::VeldraProjectXml>(discard));
    harlo::StringParameterReferenceList listed = project.StringParameterReferences();
    harlo::StringParameterReferenceVector references(std::make_move_iterator(listed.begin()),
                                                     std::make_move_iterator(listed.end()));
    harlo::AllParamsModel model(&references, discard,
                                Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    harlo::ValueIsAbsPathSortFilterProxyModel proxy;
    // Rows stay listed when their text becomes relative while the dialog is open.
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&model);
    harlo::FixPathsDlg dialog(&proxy, environmentAttribute(QStringLiteral("veldra_workdir")),
                              configuration->workDirectory(), this,
                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(QStringLiteral("Fix  Project Paths"));
    dialog.setRefusalNotice([this, &dialog](const QString& title, const QString& text) {
        logger_->warning()->Write(QStringLiteral("%1: %2\n").arg(title, text));
        prompts_->ShowCritical(&dialog, title, text);
    });
    dialog.exec();
    // The open property dialogs show the rewritten paths.
    reloadComponentProperties();
}
