#pragma once

#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace cb_wizard {

// The modal questions of the synthesis set-up wizard. The window hands in its own; without one
// the wizard shows real message boxes and menus. Tests answer from a script.
class WizardPrompts {
public:
    virtual ~WizardPrompts() = default;
    virtual void ShowCritical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) = 0;
    // Runs the menu modally at the screen point; the action chosen, or null.
    virtual QAction* RunMenu(QMenu* menu, const QPoint& screenPos) = 0;
};

class DialogWizardPrompts : public WizardPrompts {
public:
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
    QAction* RunMenu(QMenu* menu, const QPoint& screenPos) override;
};

// The dialog form, shared by every wizard that is given no prompts.
WizardPrompts* DefaultWizardPrompts();

}  // namespace cb_wizard
