// The window's informational services: the About box with the licence notices, the licence
// texts, the Help menu's links into the online help and the issue report.
#include "engine_runs/ConverterLaunch.h"
#include "framework/Configuration.h"
#include "framework/PathHelpers.h"
#include "framework/UsageReporter.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "widgets/help/HelpBrowser.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the About box, licence texts and online help, and packs the project into a zip for an
// issue report. The About box is built on the first request and kept for later ones. Its links
// carry anchors such as "#grid_fit", which a slot looks up in one table to find the installed text
// file. Help requests go through a shared browser object. The issue report runs the project
// converter and counts as done only when the package is on disk.
struct LicenceEntry {
    const char* anchor;
    const char* file;
};

// Each anchor must equal, character for character, an href in the label texts of showAboutDlg, as
// the lookup is an exact comparison. A link without an entry here does nothing when clicked. The
// files are looked for in the installation's "licenses" folder.
constexpr LicenceEntry kLicences[] = {
    {"#grid_fit", "gridfit_license.txt"},
    {"#struct_arrays", "compare_nested_cell_and_struct_arrays_recursively_license.txt"},
    {"#excel_column", "excel_column_number_to_column_name_license.txt"},
    {"#fast_2d", "fast_2d_convolution_license.txt"},
    {"#SXPParse_BSD", "SXPParse_BSDlicense.txt"},
    {"#Qwt_License", "QwtLicenseVersion1_0.txt"},
};

// With external links off, QLabel emits linkActivated instead of handing the link to the desktop.
// The anchors are keys and not real addresses, so the desktop could not open them.
QLabel* LicenceLabel(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setWordWrap(true);
    return label;
}

HelpBrowser* Help(QObject* window) {
    return HelpBrowser::instance(harlo::ProgramVersion(), window);
}

}  // namespace

// The dialog is made once and then only hidden and shown, so aboutDialog_ stays valid until the
// window, its parent, deletes it. Setting WA_DeleteOnClose on it would leave that pointer
// dangling.
void MainWindow::showAboutDlg() {
    // The box is not modal and may lie behind other windows, hence raise() as well as show().
    if (aboutDialog_) {
        aboutDialog_->show();
        aboutDialog_->raise();
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(tr("About HARLO"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":images/eye.ico")));
    dialog->setFixedSize(800, 500);
    dialog->setModal(false);
    auto* layout = new QVBoxLayout(dialog);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(QIcon(QStringLiteral(":images/eye.ico")).pixmap(48, 48));
    titleRow->addWidget(icon);
    titleRow->addWidget(
        new QLabel(QStringLiteral("<b>%1</b>").arg(harlo::ProgramLongName()), dialog), 1,
        Qt::AlignLeft);
    layout->addLayout(titleRow);

    // Both values go in through one arg() call, so a "%2" inside the version text would not be
    // taken for a placeholder.
    auto* version = new QLabel(
        QStringLiteral("\tversion %1\n\n%2").arg(harlo::ProgramVersion(), harlo::BuildString()),
        dialog);
    version->setObjectName(QStringLiteral("Version Label"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    auto* notice = new QLabel(tr("Harlo Link Workbench designs and analyses high-speed serial "
                                 "links. Use of this program is subject to the terms of its "
                                 "licence agreement."),
                              dialog);
    notice->setWordWrap(true);
    layout->addWidget(notice);

    auto* licences = new QGroupBox(tr("Licenses"), dialog);
    auto* licenceLayout = new QVBoxLayout(licences);
    licenceLayout->addWidget(
        LicenceLabel(tr("This product contains content made with the Qt framework."), licences));
    licenceLayout->addWidget(LicenceLabel(
        tr("The analysis engine, built on the runtime of the numerical host ZORVIC and started "
           "by this program, contains the following BSD-licensed codes:"),
        licences));
    // Each href here is a key into kLicences; a new entry needs a row there and its text file in
    // the installation.
    const QStringList linked{
        tr("(a) surface fitting \"gridfit\" (<a href=\"#grid_fit\">license</a>)"),
        tr("(b) recursive comparison of nested cell and struct arrays "
           "(<a href=\"#struct_arrays\">license</a>)"),
        tr("(c) spreadsheet column number to column name (<a href=\"#excel_column\">license</a>)"),
        tr("(d) fast 2-D convolution (<a href=\"#fast_2d\">license</a>)"),
        tr("(e) S-parameter toolbox (<a href=\"#SXPParse_BSD\">license</a>)"),
        tr("(f) This product is based in part on the work of the Qwt project "
           "(<a href=\"#Qwt_License\">license</a>)."),
    };
    for (const QString& text : linked) {
        QLabel* label = LicenceLabel(text, licences);
        // linkActivated passes the href as written, for example "#fast_2d". The two labels above
        // hold no links and need no connection.
        connect(label, &QLabel::linkActivated, this, &MainWindow::onLicenseLinkActivated);
        licenceLayout->addWidget(label);
    }
    layout->addWidget(licences);

    auto* close = new QPushButton(tr("Close"), dialog);
    close->setFixedSize(70, 30);
    // Hiding instead of deleting keeps the dialog ready for the next showAboutDlg call.
    connect(close, &QPushButton::clicked, dialog, &QWidget::hide);
    layout->addWidget(close, 0, Qt::AlignRight);

    aboutDialog_ = dialog;
    dialog->show();
}

// Walks kLicences for the anchor: "#Qwt_License" gives "licenses/QwtLicenseVersion1_0.txt", whose
// whole text is shown in a box. A link that matches no row falls out of the loop without a
// message.
void MainWindow::onLicenseLinkActivated(const QString& link) {
    for (const LicenceEntry& entry : kLicences) {
        if (link != QLatin1String(entry.anchor)) continue;
        const QString path =
            harlo::ResolveInstallPath(QStringLiteral("licenses/") + entry.file, nullptr);
        QFile file(path);
        // A path that did not resolve or a file that cannot be read ends the request without a
        // box.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
        harlo::projectFilePrompts().ShowInformation(this, tr("License Information"),
                                                    QString::fromUtf8(file.readAll()));
        return;
    }
}

void MainWindow::queryHelp() {
    Help(this)->onSearchDialog();
}

// The four guide methods differ only in the page title they pass, with "+" standing for a space.
// Their result reaches direct callers only; a menu action's signal drops it.
bool MainWindow::getStartingHelp() {
    return Help(this)->invokeUrlTail(QStringLiteral("Veldra+Quick+Start+Guide"));
}

bool MainWindow::getTrainingHelp() {
    return Help(this)->invokeUrlTail(QStringLiteral("Veldra+Basics+User+Guide"));
}

bool MainWindow::getAdvancedHelp() {
    return Help(this)->invokeUrlTail(QStringLiteral("Veldra+Advanced+User+Guide"));
}

bool MainWindow::getReferenceHelp() {
    return Help(this)->invokeUrlTail(QStringLiteral("Veldra+Parameter+Reference"));
}

// Writes issueReport.zip into the current directory, which need not be the project's folder. The
// converter gets the path of the project file, and nothing here saves the window's edits first.
void MainWindow::reportAnIssue() {
    const QString target = QStringLiteral("%1/issueReport.zip").arg(QDir::currentPath());
    // A package left from an earlier report must not pass for a new one.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        prompts_->ShowCritical(this, QStringLiteral("Package Creation Error"),
                               QStringLiteral("Package could not be created(maybe because of disk "
                                              "space issue). Please check your current working "
                                              "directory"));
        return;
    }
    const int result = harlo::runProjectConverter(
        Configuration::instance()->projectFilePath(), target, {QStringLiteral("-p")},
        QStringLiteral("Repoting an issue"), logger_, QString());
    // A zero result alone is not enough: the file must exist too. That test means something only
    // because an older package was removed above.
    if (result != 0 || !QFileInfo::exists(target)) {
        prompts_->ShowCritical(this, QStringLiteral("Package Creation Error"),
                               QStringLiteral("Package could not be created(maybe because of disk "
                                              "space issue). Please check your current working "
                                              "directory"));
        return;
    }
    logger_->info()->Write(QStringLiteral("-I- Package is created to report the issue at "
                                          "location: %1. Please send it to the support team")
                               .arg(target));
    harlo::projectFilePrompts().ShowInformation(
        this, QStringLiteral("Package Created"),
        QStringLiteral("A zipped file is created to report the issue at location: ") + target);
}
