/*
 * Builds the page with the two spin boxes for the first and last split, and fits their range to
 * the project each time the page is initialised. The boxes are not tied to each other here, so the
 * page itself accepts an end below the start.
 */
#include "channel_builder/wizard/SplitsForSynthesisPage.h"

#include "framework/Configuration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

SplitsForSynthesisPage::SplitsForSynthesisPage(QWidget* parent) : QWizardPage(parent) {
    setTitle(tr("Split Assignment"));
    setSubTitle(
        tr("Enter splits range(start split : end split)to use for channel synthesis. Channel "
           "synthesis will begin shortly! Please see the message window for the output."));
    start_ = new QSpinBox(this);
    end_ = new QSpinBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Splits range[Start Split : End Split]"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(start_);
    row->addWidget(new QLabel(QStringLiteral(":"), this));
    row->addWidget(end_);
    row->addStretch(1);
    layout->addLayout(row);
    // Registering the boxes lets the wizard and its other pages read the values by name through
    // field().
    registerField(QStringLiteral("minSplitSpinBox"), start_);
    registerField(QStringLiteral("maxSplitSpinBox"), end_);
}

void SplitsForSynthesisPage::initializePage() {
    const int splits = std::max(1, Configuration::instance()->splitCount());
    // setRange clamps a value outside the new range into it and keeps one inside.
    start_->setRange(1, splits);
    end_->setRange(1, splits);
}
