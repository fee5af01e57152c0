#pragma once

#include "framework/Logger.h"

#include <QWidget>

#include <functional>
#include <memory>

class PropertyDialog;
class QLabel;

// The "AMI" page the transmitter's EQ tab adds when the transmitter is modelled by an IBIS-AMI
// model. The AMI editor comes from its own library; until that library provides the page, a
// plain page naming the AMI component stands in. Factories are swapped through SetTxAmiPageFactory.
class TxAmiPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~TxAmiPage() override = default;

    // Fills the page for the AMI component named by the transmitter.
    virtual void loadFromProject(const QString& amiComponent) = 0;
    // Applies the page's component again after the dialog reloaded.
    virtual void refreshComponent() = 0;
};

using TxAmiPageFactory = std::function<TxAmiPage*(std::shared_ptr<harlo::Logger> logger,
                                                  const QString& kind, PropertyDialog* dialog)>;

// Makes the page with the installed factory, or the stand-in without one.
TxAmiPage* CreateTxAmiPage(std::shared_ptr<harlo::Logger> logger, const QString& kind,
                           PropertyDialog* dialog);
// An empty factory puts the stand-in back.
void SetTxAmiPageFactory(TxAmiPageFactory factory);

// Names the AMI component and says where its settings are edited.
class TxAmiStandInPage : public TxAmiPage {
    Q_OBJECT
public:
    TxAmiStandInPage(const QString& kind, QWidget* parent);
    void loadFromProject(const QString& amiComponent) override;
    void refreshComponent() override;
    const QString& amiComponent() const { return component_; }
    int refreshCount() const { return refreshes_; }

private:
    QString kind_;
    QString component_;
    int refreshes_ = 0;
    QLabel* text_ = nullptr;
};
