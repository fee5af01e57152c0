#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>

#include "framework/LoggableObject.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDomElement;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class LineEdit;
class PropertyDialog;

namespace harlo {
class IbisAmiParser;
}

// The "AMI" page of the transmitter, receiver and repeater dialogs: the model slot in use, the
// model library and `.ami` file, and the parameter tree kept in the component's `ami` section.
class AMITab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    AMITab(std::shared_ptr<harlo::Logger> logger, const QString& kind, PropertyDialog* owner);

    void setSelectedComponent(const QString& selector);
    void setAmiComponentName(const QString& name) { amiName_ = name; }
    const QString& amiComponentName() const { return amiName_; }
    void loadFromProject(const QString& value);
    void refreshComponent();
    QWidget* createListComboBox(const QStringList& items);

    int guiId(const QString& name) const { return guiIds_.value(name, 0); }
    bool isModified() const { return modified_; }
    QTreeWidget* tree() const { return tree_; }
    LineEdit* libraryField() const { return library_; }
    LineEdit* amiFileField() const { return amiFile_; }
    LineEdit* amiField() const { return amiFile_; }
    QCheckBox* disableAmiBox() const { return disableBox_; }
    QPushButton* editButton() const { return edit_; }
    QComboBox* componentCombo() const { return combo_; }
    // The receiver dialog asks its save questions only while this one is checked.
    QRadioButton* rxAmiButton() const { return rxAmi_; }
    QRadioButton* rxRhoButton() const { return rxRho_; }
    QRadioButton* disableButton() const { return disable_; }

signals:
    void rxAMIEnabled(bool enabled);

public slots:
    void componentChanged(const QString& component);
    void loadDLL(bool browse);
    int editDLL();
    void browseAMI();
    bool readAMIFromXML(const QDomElement& compElem);
    void writeAMIToXML();
    void reloadAMI();
    void loadAMIToTree();
    int editItem(QTreeWidgetItem* item, int col);
    void setAMIFile(const QString& fileName);
    void loadDefaultVeldraParameters();
    void onCBoxEditTextChanged();
    void restartAMI();
    void componentChanged(QAbstractButton* button, bool checked);
    void enableAMIWidgets(bool enable);
    void dllFileChanged();
    void amiFileChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QDomElement componentElement() const;
    QString parameterValue(int column) const;
    void writeField(LineEdit* field, const QString& value);
    int runEditor(const QString& file);
    void askToSave();
    // The selected model slot's "Disable AMI" box and fields as its TYPE parameter has them.
    void showSlotState();
    // The names column as wide as its contents while the value columns' headers stay whole.
    void fitNameColumn();

    QString kind_;
    QString amiName_;
    QMap<QString, int> guiIds_;
    PropertyDialog* owner_ = nullptr;
    bool modified_ = false;
    harlo::IbisAmiParser* parser_ = nullptr;
    QButtonGroup* buttons_ = nullptr;
    QRadioButton* rxRho_ = nullptr;
    QRadioButton* rxAmi_ = nullptr;
    QRadioButton* disable_ = nullptr;
    QCheckBox* disableBox_ = nullptr;
    QComboBox* combo_ = nullptr;
    QGroupBox* group_ = nullptr;
    LineEdit* library_ = nullptr;
    LineEdit* amiFile_ = nullptr;
    QPushButton* edit_ = nullptr;
    QTreeWidget* tree_ = nullptr;
};
