#pragma once

#include <QWizardPage>

class QSpinBox;

// Last page of the synthesis set-up wizard: the range of splits to synthesise.
class SplitsForSynthesisPage : public QWizardPage {
    Q_OBJECT

public:
    explicit SplitsForSynthesisPage(QWidget* parent = nullptr);

    // Both spin boxes take the range 1 to the project's split count (1 to 1 without splits).
    void initializePage() override;
    int nextId() const override { return -1; }

    QSpinBox* startSpinBox() const { return start_; }
    QSpinBox* endSpinBox() const { return end_; }

private:
    QSpinBox* start_;
    QSpinBox* end_;
};
