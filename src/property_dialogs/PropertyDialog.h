#pragma once

#include "framework/LoggableObject.h"
#include "property_dialogs/GuiIdCompNamePair.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class AdvancedTab;
class Configuration;
class GuiConfiguration;
class QPushButton;
class QTabWidget;

// Base of every component property dialog. The dialog keeps no copy of the parameters: each
// editor carries dynamic properties naming the parameter it edits (DomNode, Type, Value, ...)
// and saveWidgetValue writes it straight into the open project. Apply and Ok snapshot the
// document; Cancel puts back this component and the composite models that list it.
class PropertyDialog : public QDialog, public harlo::LoggableObject {
    Q_OBJECT
public:
    PropertyDialog(std::shared_ptr<harlo::Logger> logger, const QString& componentName,
                   bool singleColumn, QWidget* parent = nullptr);
    ~PropertyDialog() override;

    // Writes one widget into the project by its binding; a null widget only refreshes the
    // summary. The dialog receives the modified and special-parameter state; it may be null.
    static void saveWidgetValue(PropertyDialog* dialog, QObject* widget);

    void setModified(bool modified);
    bool isModified() const { return modified_; }
    bool isHandled() const { return handled_; }
    bool specialParamPending() const { return specialParam_; }

    void refreshAdvancedParam(const harlo::gui_id_comp_name_pair& node);
    void setSingleColumnView(bool singleColumn);
    void showAndFocus();
    AdvancedTab* advancedTab() const { return advancedTab_; }
    QString componentName() const { return componentName_; }
    QTabWidget* tabWidget() const { return tabWidget_; }
    // True when a receiver control-loop composite model is enabled for the default column.
    bool controlLoopsEnabled() const;
    // This component, or a composite model that lists it, differs from the snapshot.
    bool holdsChanges() const { return DiffersFromSnapshot(); }
    // The component as it is now becomes what Cancel and an unsaved close put back: for a
    // rewrite no user asked for (an editor bringing its own section up to date on opening).
    void takeComponentAsSaved();

    // Fills the tabs from the project; the base redisplays the Advanced tab.
    virtual void loadXmlValuesToWidgets();

public slots:
    // Sets the title and restores the geometry saved under it.
    void setWindowTitle(const QString& title);
    // Writes the value for the default column when the pair is bound; a non-empty source is set
    // as the `source` attribute of that column.
    void setNodeValue(const harlo::gui_id_comp_name_pair& node, const QString& value,
                      const QString& source = QString());

signals:
    void singleColumnView(bool singleColumn);
    void advOptionEdited();
    void saveParamChanges();
    void specialParamEdited();
    void tapCoeffChanged();
    void compModelEdited();

protected slots:
    void saveChanges();
    virtual void cancelChanges();
    void revertChanges();
    void updateSpecialParam();
    void onApplyAndClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QTabWidget* tabWidget_ = nullptr;
    Configuration* configuration_ = nullptr;
    GuiConfiguration* guiConfiguration_ = nullptr;
    AdvancedTab* advancedTab_ = nullptr;

private:
    // Writes the widget's value by its Type; false when the write failed and nothing follows.
    static bool WriteByKind(PropertyDialog* dialog, QObject* widget,
                            const harlo::gui_id_comp_name_pair& node);
    // A change of the main data channel's type puts the dialog into its special state.
    static void CheckDataChannelType(PropertyDialog* dialog, QObject* widget,
                                     const harlo::gui_id_comp_name_pair& node);
    static void WriteNode(PropertyDialog* dialog, const harlo::gui_id_comp_name_pair& node,
                          const QString& value, const QString& source);
    void TakeSnapshot();
    // This component, or a composite model that lists it, differs from the snapshot that
    // Cancel and an unsaved close put back.
    bool DiffersFromSnapshot() const;

    QString componentName_;
    bool specialParam_ = false;
    QPointer<QObject> specialWidget_;
    bool handled_ = false;
    bool modified_ = false;
    QPushButton* applyButton_ = nullptr;
};

// Marks the nearest enclosing dialog modified and writes the widget through it; the tabs call it
// after they change a bound editor in code.
void notifyOwningPropertyDialog(QWidget* widget);
// Clears the direct child editors (line edits, radio buttons, combo boxes), signals blocked.
void clearChildEditors(QWidget* widget);
// Enables or disables the direct child widgets only.
void setChildWidgetsEnabled(QWidget* widget, bool enabled);
// True for a component behind a repeater: its name ends in a non-digit and one digit
// ("DATA_CHANNEL2"); the main data channel's type change is not announced for those.
bool IsIndexedComponentName(const QString& name);
// The nearest PropertyDialog among the object's parents, or null.
PropertyDialog* OwningPropertyDialog(const QObject* object);
