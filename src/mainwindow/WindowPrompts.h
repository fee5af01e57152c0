#pragma once

#include "widgets/CriticalMessagePresenter.h"

#include <QString>

namespace harlo {

// The window's own modal questions; the program shows message boxes, tests answer from a
// script. Also presents the FATAL messages of the window's logger.
class WindowPrompts : public CriticalMessagePresenter {
public:
    enum class CloseAnswer { Save, Close, Cancel, Other };

    // "Close Application": save the open project, close without saving, or stay; Other when
    // the box was left some other way (closing goes on, nothing saved).
    virtual CloseAnswer AskCloseApplication() = 0;
    // A message with Ok and, when offered, "Ignore All"; true only for "Ignore All".
    virtual bool ShowMessage(const QString& title, const QString& text, bool offerIgnoreAll) = 0;
    // A one-line text question; false on cancel. `text` holds the initial text and the answer.
    virtual bool AskText(QWidget* parent, const QString& title, const QString& label,
                         QString& text);
    // A question with Yes (the default) and No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
    // A box without parent with Ok (the default) and Cancel; true for Ok.
    virtual bool AskOkCancel(const QString& title, const QString& text);
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text);
    // A critical box whose details (behind "Show Details...") hold the technical lines.
    virtual void ShowCriticalWithDetails(QWidget* parent, const QString& title,
                                         const QString& text, const QString& details);
    // A whole number between minimum and maximum; false on cancel. `value` holds the initial
    // number and the answer.
    virtual bool AskInt(QWidget* parent, const QString& title, const QString& label, int& value,
                        int minimum, int maximum);
};

class MessageBoxWindowPrompts : public WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override;
    bool ShowMessage(const QString& title, const QString& text, bool offerIgnoreAll) override;
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCriticalWithDetails(QWidget* parent, const QString& title, const QString& text,
                                 const QString& details) override;
};

}  // namespace harlo
