/*
 * Chooses which AMI page the transmitter dialog gets: the installed factory makes it if there is
 * one, otherwise a plain label page is built. The factory is kept in one function-local static
 * that the setter replaces and the creator calls.
 */
#include "property_dialogs/TxAmiPage.h"

#include "property_dialogs/PropertyDialog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

TxAmiPageFactory& Factory() {
    // Constructed on first use, so a factory can be installed even while other static objects are
    // still being initialised.
    static TxAmiPageFactory factory;
    return factory;
}

}  // namespace

TxAmiPage* CreateTxAmiPage(std::shared_ptr<harlo::Logger> logger, const QString& kind,
                           PropertyDialog* dialog) {
    if (Factory()) return Factory()(std::move(logger), kind, dialog);
    return new TxAmiStandInPage(kind, dialog);
}

void SetTxAmiPageFactory(TxAmiPageFactory factory) {
    Factory() = std::move(factory);
}

TxAmiStandInPage::TxAmiStandInPage(const QString& kind, QWidget* parent)
    : TxAmiPage(parent), kind_(kind) {
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addStretch(1);
}

void TxAmiStandInPage::loadFromProject(const QString& amiComponent) {
    component_ = amiComponent;
    refreshComponent();
}

void TxAmiStandInPage::refreshComponent() {
    // Counts the refresh made by loadFromProject as well as those requested later.
    ++refreshes_;
    text_->setText(tr("IBIS-AMI model (%1) of component \"%2\".\nIts settings are edited in the "
                      "AMI editor of the link.")
                       .arg(kind_, component_));
}
