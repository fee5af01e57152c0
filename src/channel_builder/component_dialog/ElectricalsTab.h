#pragma once

#include <QDomElement>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class ComponentPropertyDlg;

// The "Electricals" tab of a physical line: reference frequencies, conductivity and the
// roughness of the five conductor surfaces, kept in the dialog's definition document.
class ElectricalsTab : public QWidget {
    Q_OBJECT

public:
    explicit ElectricalsTab(ComponentPropertyDlg* dialog);
    ~ElectricalsTab() override;

    void loadValuesToWidgets();

public slots:
    bool applyChanges();
    void cancelChanges();
    void surfaceRoughnessEdited(const QLineEdit* src_le, QLabel* dest_lbl);

private:
    friend class ElectricalsTabAccess;  // tests reach the widgets through it

    QDomElement Section(const char* name) const;

    QPointer<ComponentPropertyDlg> dialog_;
    QLineEdit* refFreq_ = nullptr;
    QLineEdit* lossFreq_ = nullptr;
    QLineEdit* impedanceFreq_ = nullptr;
    QLineEdit* conductivity_ = nullptr;
    QList<QLineEdit*> roughness_;
    QList<QLabel*> spheres_;
};
