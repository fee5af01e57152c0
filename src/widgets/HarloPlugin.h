#pragma once

// The plug-in host interfaces. Header only: a plug-in includes this without linking the window.

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace harlo {

// What a plug-in may reach of the host window and its open project.
class HarloPluggableFramework {
public:
    // Writes (dump) or reads (populate) the plug-in's section of the project document.
    using ProjectCallback = std::function<bool(QDomDocument&)>;

    virtual ~HarloPluggableFramework() = default;
    virtual QString projectFilePath() = 0;
    // Saves the open project, running the dump callbacks first; true on success.
    virtual bool saveProject() = 0;
    // Run inside every save, in registration order; the first false fails the save.
    virtual void addDumpCallback(ProjectCallback callback) = 0;
    // Run after every successful load, in registration order; a false is logged, not fatal.
    virtual void addPopulateCallback(ProjectCallback callback) = 0;
    // Writes the plug-in's section as the next save would, into a copy of the document, and
    // changes nothing else (no split variables registered, nothing logged): the host compares
    // the copies to tell whether the plug-in's page holds unsaved edits. Its answer is ignored.
    virtual void addStateCallback(ProjectCallback callback) = 0;
    virtual std::shared_ptr<Logger> logger() = 0;
};

// A plug-in view of the window. `attach` is called once, before any project is loaded; a
// plug-in that is a QObject takes the host window as its parent there.
class HarloPlugin {
public:
    virtual ~HarloPlugin() = default;
    virtual void attach(HarloPluggableFramework* framework) = 0;
    virtual void setParentWidget(QWidget* parent) = 0;
};

}  // namespace harlo
