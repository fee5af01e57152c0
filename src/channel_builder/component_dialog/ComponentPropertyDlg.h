#pragma once

#include "channel_builder/canvas/CanvasDialogs.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "framework/LoggableObject.h"

#include <QDialog>
#include <QDomDocument>
#include <QPointer>
#include <QWidget>

class QTabWidget;
class DefinitionTab;
class ElectricalsTab;
class ResultTab;
class StackUpTab;

// Tabs that only show what the dialog will offer later.
class ConnectionTab : public QWidget {
    Q_OBJECT
};
class ViewTab : public QWidget {
    Q_OBJECT
};
class ExtrapolateTab : public QWidget {
    Q_OBJECT
};
class VerifyTab : public QWidget {
    Q_OBJECT
};

// "Component Properties" of one canvas component. The tabs write into the component's element
// only on Apply and Ok; Cancel re-reads the Define tab.
class ComponentPropertyDlg : public QDialog, public harlo::LoggableObject {
    Q_OBJECT

public:
    ComponentPropertyDlg(ChannelComponent* component, std::shared_ptr<harlo::Logger> logger,
                         QWidget* parent = nullptr);
    ~ComponentPropertyDlg() override;

    // Shares its tree with the dialog's document (Qt DOM documents are shared).
    QDomDocument definitionDocument() const { return definition_; }
    ChannelComponent* component() const { return component_; }
    DefinitionTab* definitionTab() const { return definitionTab_; }
    StackUpTab* stackUpTab() const { return stackUpTab_; }
    ElectricalsTab* electricalsTab() const { return electricalsTab_; }
    ResultTab* resultTab() const { return resultTab_; }
    QTabWidget* tabs() const { return tabs_; }
    // Loads a line definition file (an empty name: a new definition); a refused file is shown
    // in an "Input File Error" box and leaves an empty document.
    void loadTlineDefinition(const QString& path);

public slots:
    void onApply();
    void onCancel();
    void onApplyAndClose();
    void onTlineFileChanged(const QString& filename);
    void onRestulTabVisibilityToggle();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DefinitionTab* definitionTab_ = nullptr;
    StackUpTab* stackUpTab_ = nullptr;
    ElectricalsTab* electricalsTab_ = nullptr;
    ResultTab* resultTab_ = nullptr;
    QPointer<ChannelComponent> component_;
    QDomDocument definition_;
    QTabWidget* tabs_ = nullptr;
};

namespace cb_dialog {

// Puts the component dialog into the makers that the window hands to the canvas.
void AddComponentDialog(cb_canvas::CanvasDialogMakers& makers);

}  // namespace cb_dialog
