#pragma once

#include <QString>

class QWidget;

namespace harlo {

// Shows a critical message and waits until it is closed; tests put in one that records.
class CriticalMessagePresenter {
public:
    virtual ~CriticalMessagePresenter() = default;
    virtual void ShowCritical(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real modal QMessageBox with the single button Ok.
class QMessageBoxPresenter : public CriticalMessagePresenter {
public:
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace harlo
