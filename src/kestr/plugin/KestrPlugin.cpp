/*
 * Connects the KESTR settings panel to the framework's load and save. Loading fills a new settings
 * object, wraps it in a new panel and swaps that in through installWidget; saving reads the case
 * back from whichever panel is installed at that moment. The shared state is widget_, which may
 * also be a plain placeholder, and then the save methods write nothing and return false. A parent
 * widget is optional, so the same path works without a window.
 */
#include "kestr/plugin/KestrPlugin.h"

#include "kestr/KestrDomDumper.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/plugin/KestrSettingsPanel.h"

#include <QFileInfo>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace kestr {

KestrPlugin::KestrPlugin() = default;

KestrPlugin::~KestrPlugin() = default;

// A framework that is also a QObject becomes the parent and so deletes the plugin. The callbacks
// capture this, so the plugin must live as long as they can be called. They ask for the project
// path when they run, so a path changed later is picked up.
void KestrPlugin::attach(harlo::HarloPluggableFramework* framework) {
    if (!framework) return;
    if (auto* object = dynamic_cast<QObject*>(framework)) setParent(object);
    framework_ = framework;
    framework_->addDumpCallback([this](QDomDocument& document) {
        return dumpToProject(document, framework_->projectFilePath());
    });
    framework_->addStateCallback([this](QDomDocument& document) {
        return writeState(document, framework_->projectFilePath());
    });
    framework_->addPopulateCallback([this](QDomDocument& document) {
        if (populateFromProject(document, framework_->projectFilePath())) return true;
        // A panel left over from the previous project would be written into this one at the
        // next save; an empty panel writes nothing and keeps the section as it was read.
        clearAll();
        return false;
    });
    setLogger(framework_->logger());
}

// Replaces whatever is installed with an empty placeholder, so call it before loading a case, not
// after.
void KestrPlugin::setParentWidget(QWidget* parent) {
    parentWidget_ = parent;
    installWidget(new QWidget);
}

// Expects a new widget: passing the one already installed would schedule it for deletion. Without
// a parent widget the new one is only remembered, not placed in a layout.
void KestrPlugin::installWidget(QWidget* widget) {
    if (!widget) return;
    if (parentWidget_) {
        if (!parentWidget_->layout()) {
            auto* layout = new QVBoxLayout;
            layout->addWidget(widget);
            parentWidget_->setLayout(layout);
        } else if (!widget_ || !parentWidget_->layout()->replaceWidget(
                                   widget_, widget, Qt::FindChildrenRecursively)) {
            // Reached when there is no earlier widget, or when the layout does not hold it because
            // it was installed before the parent was set.
            parentWidget_->layout()->addWidget(widget);
        }
    }
    if (widget_) {
        // Hidden at once because deleteLater waits for the event loop, which also lets code of the
        // old panel that is still running finish.
        widget_->hide();
        widget_->deleteLater();
    }
    widget_ = widget;
}

// The panel is swapped only after the file was read, so a failed load leaves the current panel and
// its case in place.
bool KestrPlugin::loadConfigFile(const QString& path) {
    auto data = std::make_shared<KestrSettingsData>(logger(), this);
    if (!data->PopulateFromCfgFile(path)) return false;
    installWidget(new KestrSettingsPanel(data, nullptr, logger()));
    return true;
}

bool KestrPlugin::loadPlatformFile(const QString& path) {
    auto data = std::make_shared<KestrSettingsData>(logger(), this);
    if (!data->PopulateFromPlatformFile(path)) return false;
    installWidget(new KestrSettingsPanel(data, nullptr, logger()));
    return true;
}

// Also leaves the old panel alone on failure; clearing it is left to the populate callback set in
// attach.
bool KestrPlugin::populateFromProject(const QDomDocument& document, const QString& projectFile) {
    auto data = std::make_shared<KestrSettingsData>(logger(), this);
    if (!data->PopulateFromDom(document, projectFile)) return false;
    installWidget(new KestrSettingsPanel(data, nullptr, logger()));
    return true;
}

bool KestrPlugin::dumpToProject(QDomDocument& document, const QString& projectFile) {
    auto* panel = qobject_cast<KestrSettingsPanel*>(widget_.data());
    // The cast gives null for the placeholder and for a widget already destroyed, as widget_ is a
    // QPointer.
    if (!panel || !panel->settings()) return false;
    const auto& settings = panel->settings();
    KestrDomDumper dumper(settings->logger(), settings->caseData());
    return dumper.DumpToDom(&document, QFileInfo(projectFile).absolutePath());
}

bool KestrPlugin::writeState(QDomDocument& document, const QString& projectFile) const {
    auto* panel = qobject_cast<KestrSettingsPanel*>(widget_.data());
    if (!panel || !panel->settings()) return false;
    // Differs from dumpToProject in two ways: messages go to a null logger, and the dumper is told
    // to leave the variables.
    KestrDomDumper dumper(std::make_shared<harlo::DevNullLogger>(), panel->settings()->caseData());
    return dumper.DumpToDom(&document, QFileInfo(projectFile).absolutePath(),
                            KestrDomDumper::Variables::kLeave);
}

// Data and panel both get a null logger, so resetting the tab logs nothing through them.
void KestrPlugin::clearAll() {
    auto data = std::make_shared<KestrSettingsData>(std::make_shared<harlo::DevNullLogger>(), this);
    installWidget(new KestrSettingsPanel(data, nullptr, std::make_shared<harlo::DevNullLogger>()));
}

}  // namespace kestr
