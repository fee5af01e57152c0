#pragma once

#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

namespace cb_canvas {

// The modal questions of the canvas. The scene uses the dialog form unless another is set;
// tests set one that answers from a script.
class CanvasPrompts {
public:
    virtual ~CanvasPrompts() = default;
    // A text typed into an input dialog; false when cancelled.
    virtual bool AskText(QWidget* parent, const QString& title, const QString& label,
                         const QString& initial, QString* text) = 0;
    // Yes/No question with No as default; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    // Runs the context menu modally at the screen point.
    virtual void RunMenu(QMenu* menu, const QPoint& screenPos) = 0;
};

class DialogCanvasPrompts : public CanvasPrompts {
public:
    bool AskText(QWidget* parent, const QString& title, const QString& label,
                 const QString& initial, QString* text) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    void RunMenu(QMenu* menu, const QPoint& screenPos) override;
};

}  // namespace cb_canvas
