// Where the split tests of the project helpers start: one split variable with two values, a
// captured logger and default run settings.
#pragma once

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <memory>

#include "channel_builder/CbRunSettings.h"
#include "framework/Logger.h"
#include "framework/SplitVariablesTable.h"

namespace harlo_test {

inline QDomDocument DocumentOf(const QString& xml) {
    QDomDocument document;
    document.setContent(xml);
    return document;
}

class SplitTableFixture : public ::testing::Test {
protected:
    SplitTableFixture(const QString& variable, const QString& first, const QString& second) {
        table_.AddVariable(variable);
        table_.AddVarSplit();
        table_.Set(first, variable, 1);
        table_.Set(second, variable, 2);
    }
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    harlo::SplitVariablesTable table_;
    CbRunSettings settings_;
};

}  // namespace harlo_test
