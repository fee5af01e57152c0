/*
 * Declares the form widget that edits one component's XML element. Three load methods, for lumped
 * parts, ideal junctions and the remaining kinds, copy attributes into the entries and the two
 * port lists, and applyChanges hands control to the matching writer, which copies them back. The
 * lists, the port count and the numbering radios are shared between loading, the editing slots and
 * writing. The layout must have created the widgets before a load runs, and an entry that a kind
 * does not use can stay null, which is why several are tested before use.
 */
#pragma once

#include "channel_builder/canvas/ChannelComponent.h"
#include "framework/LoggableObject.h"

#include <QDomElement>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class LineEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;
class ComponentPropertyDlg;

// The "Define" tab: label, model file, port count and the IN/OUT port lists of one component.
// Nothing is written into the component's element before applyChanges.
class DefinitionTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT

public:
    DefinitionTab(ChannelComponent* component, ComponentPropertyDlg* parent,
                  std::shared_ptr<harlo::Logger> logger);
    ~DefinitionTab() override;

    // keepFileEntry spares the file entry only for a PhysicalTLine; for the other kinds the entry
    // is set from the filename attribute either way.
    void loadValuesToWidgetsUniversal(bool keepFileEntry);
    void loadValuesToWidgetsLumped();
    void loadValuesToWidgetsIdealJunction();
    void setPortEditingEnabled(bool enabled);
    QStringList leftPortTexts() const;
    QStringList rightPortTexts() const;
    // An empty result means the unit is unknown, and applyUniversalChanges then refuses the skew
    // values.
    static QString lengthUnitFactor(const QString& unit);
    void recalculateJunctionPorts();
    int portCount() const { return portCount_; }
    // Parameter names (and, unless namesOnly, the values entry, the file view and the count
    // "-1") from a sub-circuit file or from a sub-channel file.
    void readSpiceSubcircuitParams(const QString& path, bool namesOnly);
    void readSubChannelParams(const QString& path, bool namesOnly);

signals:
    void tlineFileChanged(QString filename);

public slots:
    // Returns false when the component no longer exists or when a check refuses one of the
    // entries.
    bool applyChanges();
    void cancelChanges();
    void editSkew();
    void editSubcircuitParams();

private slots:
    void browseSParamFile();
    void onIEEERBtnClicked(bool clicked);
    void onDivideIntoHalf(bool clicked);
    void onCustomRBtnClicked(bool clicked);
    void onRightArrowClicked();
    void onLeftArrowClicked();
    void onFullRightArrowClicked();
    void onFullLeftArrowClicked();
    void onMoveOneLevelUp();
    void onMoveOneLevelDown();
    void onMoveToTop();
    void onMoveToBottom();
    void onModelPropertyChanged(const QString& text);
    void onPortNumberEdited();
    void onNumOfRepeatsEdited(const QString& repeats);
    void onExpandPortsEdited();
    void onReducedPortsEdited();
    void ReApplyPortNumbering();
    void onExpandPorts();
    void onCollapsePorts();
    void onSortPorts();
    void onNewModelToggled(bool toggle);
    void browseWorkingDir();
    void onSParamFileEdited(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class DefinitionTabAccess;  // tests reach the widgets through it

    int kind() const;
    QDomElement element() const;
    void DoLayoutUniversal();
    void DoLayoutLumped();
    void DoLayoutIdealJunc();
    QLayout* PortDefinitionGroup();
    QFrame* MoveButtons(QListWidget* list);
    void loadPortLists(const QDomElement& element);
    bool checkPortLists();
    bool applyUniversalChanges();
    bool applyLumpedChanges();
    bool applyIdealJunctionChanges();
    void WritePortLists(QDomElement& element, bool swap);
    void ClearAttachedConnections();
    // Works on the ports still stored in the element, so it has to run before WritePortLists
    // replaces them.
    void HandleFlip(QDomElement& element);
    void ReadPortCountFromFile(const QString& path);
    void ReadCounted(const QString& path, const QString& boxTitle,
                     int (*reader)(const QString&, int));
    void ConnectFileEntry(bool connect);
    QListWidget* ListOfAction() const;
    // One column of values in the table editor; true after Ok, with the values edited.
    bool RunTableEditor(const QString& title, QStringList* values, const QStringList& rowLabels,
                        const QString& columnLabel);
    void ReadSubcircuitFile(const QString& path, bool namesOnly);
    QString WorkFolder() const;

    LineEdit* fileNameEdit_ = nullptr;
    // After a load this can differ from the port number entry: it is twice the conductors for a
    // PhysicalTLine (4 give 8), and the expand count where that is larger than the stored ports.
    int portCount_ = 0;
    QListWidget* leftPortList_ = nullptr;
    QListWidget* rightPortList_ = nullptr;
    QFrame* leftMoveButtons_ = nullptr;
    QFrame* rightMoveButtons_ = nullptr;
    QFrame* transferButtons_ = nullptr;
    QRadioButton* oddEvenRadio_ = nullptr;
    QRadioButton* halfRadio_ = nullptr;
    QRadioButton* customRadio_ = nullptr;
    LineEdit* portNumberEdit_ = nullptr;
    // QPointer turns null when the component is destroyed, so applyChanges can test it before
    // touching the element.
    QPointer<ChannelComponent> component_;
    LineEdit* multEdit_ = nullptr;
    QComboBox* modelPropertyCombo_ = nullptr;
    QComboBox* orientationCombo_ = nullptr;
    QCheckBox* flipCheck_ = nullptr;
    // When this is null, the mult text is shown whole instead of being split into a length and a
    // unit.
    QComboBox* lengthUnitCombo_ = nullptr;
    LineEdit* expandPortsEdit_ = nullptr;
    LineEdit* modelNameEdit_ = nullptr;
    QTextEdit* subcircuitText_ = nullptr;
    QLabel* portWarningLabel_ = nullptr;
    LineEdit* freqStartEdit_ = nullptr;
    LineEdit* freqEndEdit_ = nullptr;
    LineEdit* freqPointsEdit_ = nullptr;
    ComponentPropertyDlg* dialog_ = nullptr;
    QCheckBox* newModelCheck_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* browseWorkDirButton_ = nullptr;
    bool browseInWorkDir_ = false;
    LineEdit* labelEdit_ = nullptr;
    bool fileNameEdited_ = false;
    LineEdit* valueEdit_ = nullptr;
    LineEdit* conductorsEdit_ = nullptr;
    LineEdit* splitsEdit_ = nullptr;
    QCheckBox* removeDcCheck_ = nullptr;
    LineEdit* reducePortsEdit_ = nullptr;
    LineEdit* repeatsEdit_ = nullptr;
    QComboBox* terminationCombo_ = nullptr;
    LineEdit* terminationValueEdit_ = nullptr;
    // Values separated by white space, one for each conductor, so a filled entry must hold half of
    // portCount_ values.
    LineEdit* skewEdit_ = nullptr;
    QStringList subcircuitParamNames_;
    // A message box of the file choice is open: the entry's signals must not start it again.
    bool readingFile_ = false;
    QObject* fakeSender_ = nullptr;
};
