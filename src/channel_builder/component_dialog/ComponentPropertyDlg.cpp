/*
 * Builds the properties dialog of one canvas component and carries its values between the tabs,
 * the component's element and, for a physical line, an XML definition document. A line has its
 * definition loaded first, because the tabs get this dialog in their constructors and can read the
 * document from there; other kinds get a working Define tab and four disabled ones. Apply runs the
 * Define tab first and stops if it refuses, then the line tabs, then works out the definition's
 * file name, stores it in the element and saves the document. Picking another definition file
 * reloads the document and then refreshes the tabs from it.
 */
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"

#include "channel_builder/ComponentPortRules.h"
#include "channel_builder/TlineDefinition.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "channel_builder/component_dialog/ElectricalsTab.h"
#include "channel_builder/component_dialog/ResultTab.h"
#include "channel_builder/component_dialog/StackUpTab.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// False for a null component as well, so callers can pass the guarded pointer without testing it
// first.
bool IsLine(const ChannelComponent* component) {
    return component && component->componentType() == int(ComponentType::PhysicalTLine);
}

}  // namespace

ComponentPropertyDlg::ComponentPropertyDlg(ChannelComponent* component,
                                           std::shared_ptr<harlo::Logger> logger, QWidget* parent)
    : QDialog(parent), harlo::LoggableObject(std::move(logger)), component_(component) {
    setMinimumSize(500, 400);
    setWindowTitle(tr("Component Properties"));
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Apply | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Push buttons inside a QDialog are auto-default, so Enter in an entry would press one of
    // them. This goes together with keyPressEvent, which swallows the key itself.
    for (QAbstractButton* b : buttons->buttons()) {
        auto* push = qobject_cast<QPushButton*>(b);
        push->setDefault(false);
        push->setAutoDefault(false);
    }
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &ComponentPropertyDlg::onApply);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &ComponentPropertyDlg::onApplyAndClose);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &ComponentPropertyDlg::onCancel);
    tabs_ = new QTabWidget(this);

    if (IsLine(component)) {
        // A component without the attribute yields an empty path, which starts a new definition.
        // The load comes before the tabs are made, since the Define tab fills its widgets while it
        // is being constructed.
        loadTlineDefinition(
            component->element().toElement().attribute(QStringLiteral("tline_definition")));
        definitionTab_ = new DefinitionTab(component, this, logger_);
        tabs_->addTab(definitionTab_, tr("Define"));
        stackUpTab_ = new StackUpTab(component, this);
        electricalsTab_ = new ElectricalsTab(this);
        resultTab_ = new ResultTab(component, logger_, this);
        // Owned by the dialog also while the shortcut keeps it out of the tab widget.
        resultTab_->setParent(this);
        // A child widget that sits in no layout would be drawn over the dialog's top left corner
        // when the dialog is shown, so it stays hidden until it becomes a tab page.
        resultTab_->hide();
        // Connected after the Define tab is built, so a signal sent during its construction cannot
        // reload the document while the other tabs are still missing.
        connect(definitionTab_, &DefinitionTab::tlineFileChanged, this,
                &ComponentPropertyDlg::onTlineFileChanged);
        tabs_->addTab(stackUpTab_, tr("Stackup"));
        tabs_->addTab(electricalsTab_, tr("Electricals"));
    } else {
        definitionTab_ = new DefinitionTab(component, this, logger_);
        tabs_->addTab(definitionTab_, tr("Define"));
        tabs_->addTab(new ConnectionTab, tr("Connect"));
        tabs_->addTab(new ViewTab, tr("View"));
        tabs_->addTab(new ExtrapolateTab, tr("Extrapolate"));
        tabs_->addTab(new VerifyTab, tr("Verify"));
        // Define is index 0 and stays usable; 1 to 4 are the four tabs added after it.
        for (int i = 1; i <= 4; ++i) tabs_->setTabEnabled(i, false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    // Made for each kind of component; the slot returns at once when there is no result tab.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_R), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            &ComponentPropertyDlg::onRestulTabVisibilityToggle);
}

ComponentPropertyDlg::~ComponentPropertyDlg() = default;

// Fills definition_ in place, passing the component's "mult" attribute along with the file. An
// empty path stays empty rather than being resolved against the work folder, because empty is the
// request for a new definition.
void ComponentPropertyDlg::loadTlineDefinition(const QString& path) {
    const QString mult = component_
                             ? component_->element().toElement().attribute(QStringLiteral("mult"))
                             : QString();
    const QString resolved =
        path.isEmpty() ? QString() : Configuration::instance()->ResolveWorkDirPath(path, 1);
    const cb_data::TlineLoadResult result =
        cb_data::LoadTlineDefinition(definition_, resolved, mult, logger_);
    if (result != cb_data::TlineLoadResult::Loaded)
        cb_dialog::ComponentDialogPrompts::Current()->Critical(this, tr("Input File Error"),
                                                               cb_data::TlineLoadErrorText(result));
}

void ComponentPropertyDlg::keyPressEvent(QKeyEvent* event) {
    // Finishing an entry must never apply or close the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

// The Define tab can veto the whole step: if it returns false, nothing further is applied or
// saved. A failure in the stackup or electricals tab is only logged, and the save still goes
// ahead.
void ComponentPropertyDlg::onApply() {
    if (!component_ || !definitionTab_->applyChanges()) return;
    if (!IsLine(component_)) return;
    if (stackUpTab_ && !stackUpTab_->applyChanges())
        logger_->error()->Write(QStringLiteral("Failed to apply changes on stackUpTab\n"));
    if (electricalsTab_ && !electricalsTab_->applyChanges())
        logger_->error()->Write(QStringLiteral("Failed to apply changes on electricalsTab\n"));
    Configuration* config = Configuration::instance();
    // QDomElement is a handle to a shared node, so setAttribute on this copy further down changes
    // the component's own element.
    QDomElement element = component_->element().toElement();
    const QString modelName = definition_.documentElement()
                                  .firstChildElement(QStringLiteral("Definition"))
                                  .attribute(QStringLiteral("modelname"));
    const QString stored = element.attribute(QStringLiteral("tline_definition"));
    const QString current = stored.isEmpty()
                                ? QString()
                                : QDir::fromNativeSeparators(config->ResolveWorkDirPath(stored, 1));
    QString target = QDir::fromNativeSeparators(stored);
    // The file follows the model name. With "~/My_routing_models/line1.xml" stored and the model
    // still called "line1", the target stays as it is and the file is overwritten; renaming the
    // model to "line2" leads to a new path, and the line1 file is left alone.
    if (current.isEmpty() || QFileInfo(current).completeBaseName() != modelName) {
        // The model name names a file: only a plain file name may do so.
        const QString stem = cb_data::DefinitionFileStem(modelName);
        // The early returns here and below come before the attribute is set and the document is
        // written, so the stored file name still points at the previous definition. What the tabs
        // applied above is not rolled back.
        if (stem.isEmpty()) {
            logger_->fatal()->Write(
                QStringLiteral("Invalid Model Property::The model name '%1' can not be used as "
                               "a file name.")
                    .arg(modelName));
            return;
        }
        const QString work = cb_dialog::AbsoluteWorkFolder();
        if (work.isEmpty() || !QFileInfo(work).isDir()) {
            logger_->fatal()->Write(
                QStringLiteral("Wrong Path::The path specified for veldra_workdir %1, doesn't "
                               "exist. Please fix.")
                    .arg(QDir::toNativeSeparators(QFileInfo(work).absoluteFilePath())));
            return;
        }
        target = QStringLiteral("%1/My_routing_models/%2.xml")
                     .arg(QFileInfo(work).absoluteFilePath(), stem);
        // The folder has to exist before the save. The stored name is then made relative to the
        // work folder: with work folder /proj, "/proj/My_routing_models/line2.xml" becomes
        // "~/My_routing_models/line2.xml", which the save below resolves again.
        const QString folder = QFileInfo(config->ResolveWorkDirPath(target, 1)).absolutePath();
        if (QDir().mkpath(folder))
            target = QStringLiteral("~/") + QDir(work).relativeFilePath(target);
        else
            logger_->error()->Write(QStringLiteral("Failed to create path: '%1'\n")
                                        .arg(QDir::toNativeSeparators(folder)));
    }
    element.setAttribute(QStringLiteral("tline_definition"), target);
    if (resultTab_) resultTab_->applyChanges();
    harlo::SaveStringToFileMaybeEncrypted(definition_.toString(1),
                                          config->ResolveWorkDirPath(target, 1), logger_, false);
}

void ComponentPropertyDlg::onApplyAndClose() {
    onApply();
    close();
}

void ComponentPropertyDlg::onCancel() {
    definitionTab_->cancelChanges();
    close();
}

void ComponentPropertyDlg::onTlineFileChanged(const QString& filename) {
    loadTlineDefinition(filename);
    definitionTab_->loadValuesToWidgetsUniversal(true);
    if (stackUpTab_) stackUpTab_->loadValuesToWidgets();
    if (electricalsTab_) electricalsTab_->loadValuesToWidgets();
    if (resultTab_) resultTab_->loadValuesToWidgets(true);
}

// removeTab takes the page out without deleting it, so resultTab_ stays valid and the same widget,
// with its contents, can be added back. indexOf gives -1 while it is out.
void ComponentPropertyDlg::onRestulTabVisibilityToggle() {
    if (!resultTab_) return;
    const int index = tabs_->indexOf(resultTab_);
    if (index >= 0)
        tabs_->removeTab(index);
    else
        tabs_->addTab(resultTab_, tr("Result"));
}

namespace cb_dialog {

// The dialog is made without a parent, so no Qt parent deletes it: whoever calls the maker has to
// see to its lifetime.
void AddComponentDialog(cb_canvas::CanvasDialogMakers& makers) {
    makers.component = [](ChannelComponent* component, std::shared_ptr<harlo::Logger> logger) {
        return new ComponentPropertyDlg(component, std::move(logger), nullptr);
    };
}

}  // namespace cb_dialog
