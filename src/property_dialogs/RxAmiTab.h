#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QRadioButton;

// The IBIS-AMI tab as the receiver and repeater dialogs use it: a choice of AMI component
// (the empty name is "Disable AMI") and the model value loaded for it. The full editor lives
// elsewhere; this one keeps the choice and the value so the dialogs' rules can be exercised.
class RxAmiTab : public QWidget {
    Q_OBJECT
public:
    // kind: "RX" offers "RX AMI" and "RX RHO"; "RRR" offers "Repeater RX".
    explicit RxAmiTab(const QString& kind, QWidget* parent = nullptr);
    ~RxAmiTab() override;

    void setSelectedComponent(const QString& name);
    QString selectedComponent() const;
    void setAmiComponentName(const QString& name) { amiComponentName_ = name; }
    QString amiComponentName() const { return amiComponentName_; }
    void loadFromProject(const QString& value);
    QString loadedValue() const { return value_; }
    void refreshComponent();
    // True while the "RX AMI" choice is checked.
    bool rxAmiChecked() const;

signals:
    // The "RX AMI" model (the one replacing the built-in AGC) switched on or off by the user.
    void rxAMIEnabled(bool enabled);

private:
    QButtonGroup* group_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QString amiComponentName_;
    QString value_;
};
