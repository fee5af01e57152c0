#pragma once

#include "widgets/CriticalMessagePresenter.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace cb_window {

// The modal questions of the channel builder window; tests put in one that answers from a
// script, so no real message box waits for a user.
class ChannelBuilderPrompts : public harlo::CriticalMessagePresenter {
public:
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text,
                          bool yesIsDefault) = 0;
    // "Save Changes": Save, Discard or Cancel.
    virtual QMessageBox::StandardButton AskSaveChanges() = 0;
    // A warning box; scripted prompts record it with the critical ones.
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) {
        ShowCritical(parent, title, text);
    }
};

class DialogChannelBuilderPrompts : public ChannelBuilderPrompts {
public:
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text,
                  bool yesIsDefault) override;
    QMessageBox::StandardButton AskSaveChanges() override;
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace cb_window
