#pragma once

#include "framework/LoggableObject.h"

#include <QWidget>

#include <map>

class Configuration;
class LineEdit;
class Plot;
class PropertyDialog;
class QFrame;
class QGroupBox;
class QRadioButton;
class RadioButton;
class AMITab;

// The transmitter's "EQ" page: an adaptive FIR equaliser (placement, precision, bound and
// starting coefficients), fixed taps from a de-emphasis, from a pre-shoot plus de-emphasis or
// typed in as "Pre" and "Post" coefficients, or an IBIS-AMI model on a page of its own.
//
// Tap order: pre-cursor taps are listed from the main tap outward everywhere. The first "Pre"
// piece is position -1, the next -2, and so on; "Post" pieces are +1, +2, ...
class EQTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    EQTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~EQTab() override;

    void loadFromProject();
    // Realigns the placement with the starting coefficients after the Advanced tree edited them.
    void syncPlacementWithCoefficients();

    const std::map<int, QString>& tapPositions() const { return tapPositions_; }
    AMITab* amiPage() const { return amiPage_; }

    RadioButton* adaptiveButton() const { return adaptive_; }
    RadioButton* eqSettingsButton() const { return eqSettings_; }
    RadioButton* amiButton() const { return ami_; }
    LineEdit* placementEdit() const { return placement_; }
    LineEdit* precisionEdit() const { return precision_; }
    LineEdit* tapBoundEdit() const { return tapBound_; }
    LineEdit* startingCoefficientsEdit() const { return startCoefficients_; }
    LineEdit* sweepValuesEdit() const { return sweepValues_; }
    QRadioButton* deEmphasisButton() const { return deEmphasisRadio_; }
    LineEdit* deEmphasisEdit() const { return deEmphasis_; }
    QRadioButton* preShootButton() const { return preShootRadio_; }
    LineEdit* preShootEdit() const { return preShoot_; }
    LineEdit* andDeEmphasisEdit() const { return andDeEmphasis_; }
    QRadioButton* firButton() const { return firRadio_; }
    LineEdit* preEdit() const { return pre_; }
    LineEdit* postEdit() const { return post_; }
    Plot* plot() const { return plot_; }

public slots:
    void enableAMITab(bool toggle);
    void disableEQ(bool disable);
    void adaptiveToggled(bool checked);
    void changeFIRFilter(const QString& text = QString());
    void changeFIRFilter2(const QString& text = QString());
    void firFilterToggled(bool checked);
    void preShootToggled(bool checked);
    void deEmphasisToggled(bool checked);
    void plotEQ();
    void updateTapCoefficient();
    void preCursorCoeffChanged();
    void postCursorCoeffChanged();
    void tapPlacementChanged();
    void eqSettingsToggled(bool checked);

private:
    QString ComponentName() const;
    QString Engine();
    QStringList readTapValueList(int guiIndex);
    void SetCoefficientAttribute(const QString& name, const QString& value);
    // Pre and Post texts from (position, coefficient) pairs, in the tab's tap order.
    void ShowTaps(const std::map<int, QString>& taps);
    // Writes the Pre/Post pair into the project unless the tab is loading.
    void WriteTaps();
    void EnableModeEdits(bool deEmphasis, bool preShoot, bool fir);

    Configuration* config_;
    PropertyDialog* dialog_;
    std::map<int, QString> tapPositions_;
    AMITab* amiPage_ = nullptr;
    bool loading_ = false;

    RadioButton* adaptive_ = nullptr;
    QFrame* adaptiveFrame_ = nullptr;
    LineEdit* placement_ = nullptr;
    LineEdit* precision_ = nullptr;
    LineEdit* tapBound_ = nullptr;
    LineEdit* startCoefficients_ = nullptr;
    LineEdit* sweepValues_ = nullptr;
    RadioButton* eqSettings_ = nullptr;
    QGroupBox* group_ = nullptr;
    QRadioButton* deEmphasisRadio_ = nullptr;
    LineEdit* deEmphasis_ = nullptr;
    QRadioButton* preShootRadio_ = nullptr;
    LineEdit* preShoot_ = nullptr;
    LineEdit* andDeEmphasis_ = nullptr;
    QRadioButton* firRadio_ = nullptr;
    LineEdit* pre_ = nullptr;
    LineEdit* post_ = nullptr;
    Plot* plot_ = nullptr;
    RadioButton* ami_ = nullptr;
};
