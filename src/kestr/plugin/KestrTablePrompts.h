#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace kestr {

// The modal questions of the signal-group and alias tables; tests put in one that answers at once.
class KestrTablePrompts {
public:
    virtual ~KestrTablePrompts() = default;
    // Empty when cancelled.
    virtual QString AskAliasName() = 0;
    virtual void WarnDuplicateAlias(const QString& name) = 0;
    virtual bool ConfirmRemoveAlias(QWidget* parent, const QString& name) = 0;
    // True for "Proceed".
    virtual bool ConfirmSameFiles() = 0;

    static KestrTablePrompts& Current();
    // Null puts the message boxes back.
    static void Set(std::shared_ptr<KestrTablePrompts> prompts);
};

class MessageBoxKestrTablePrompts : public KestrTablePrompts {
public:
    QString AskAliasName() override;
    void WarnDuplicateAlias(const QString& name) override;
    bool ConfirmRemoveAlias(QWidget* parent, const QString& name) override;
    bool ConfirmSameFiles() override;
};

}  // namespace kestr
