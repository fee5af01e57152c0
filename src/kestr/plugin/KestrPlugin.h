#pragma once

#include "framework/LoggableObject.h"
#include "widgets/HarloPlugin.h"

#include <QDomDocument>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kestr {

// The KESTR tab of the window: owns the settings panel, writes the case into the project before
// every save and rebuilds the panel after every load. Also used without a window.
class KestrPlugin : public QObject, public harlo::LoggableObject, public harlo::HarloPlugin {
public:
    KestrPlugin();
    ~KestrPlugin() override;

    void attach(harlo::HarloPluggableFramework* framework) override;
    void setParentWidget(QWidget* parent) override;

    void installWidget(QWidget* widget);
    bool loadConfigFile(const QString& path);
    bool loadPlatformFile(const QString& path);
    bool populateFromProject(const QDomDocument& document, const QString& projectFile);
    bool dumpToProject(QDomDocument& document, const QString& projectFile);
    // The section a save would write, with no side effect: nothing registered, nothing logged.
    bool writeState(QDomDocument& document, const QString& projectFile) const;
    void clearAll();

    harlo::HarloPluggableFramework* framework() const { return framework_; }
    QWidget* widget() const { return widget_; }

private:
    harlo::HarloPluggableFramework* framework_ = nullptr;
    QPointer<QWidget> parentWidget_;
    QPointer<QWidget> widget_;
};

}  // namespace kestr
