// The Veldra helper's split pass, here because the run settings it is handed belong to the
// channel builder: the engine-run tests below it do not see them.
#include "channel_builder/tests/support/SplitTableFixture.h"
#include "engine_runs/VeldraProjectXml.h"
#include "framework/SplitVariablesTable.h"

#include <gtest/gtest.h>

namespace veldra {
namespace {

using harlo_test::DocumentOf;

class VeldraApplySplitTest : public harlo_test::SplitTableFixture {
protected:
    VeldraApplySplitTest() : SplitTableFixture("K", "a", "b") {}
};

TEST_F(VeldraApplySplitTest, ChecksOnlyThatThereIsADocument) {
    VeldraProjectXml helper(log_);
    EXPECT_FALSE(helper.IsValid());
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, nullptr));
    EXPECT_EQ(lines_, QStringList{"ERROR: Failed to replace split variables for Veldra\n"});
    EXPECT_TRUE(helper.StringParameterReferences().empty());

    QDomDocument empty;
    helper.SetDocument(&empty);
    EXPECT_FALSE(helper.IsValid());

    QDomDocument document = DocumentOf(QStringLiteral(
        "<HARLO><topology><component name=\"TX\"><ami><param name=\"dll\" col1=\"tx_%K%.dll\"/>"
        "</ami></component></topology></HARLO>"));
    const QString before = document.toString();
    helper.SetDocument(&document);
    lines_.clear();
    EXPECT_TRUE(helper.ApplySplit(settings_, 3, &table_));
    EXPECT_TRUE(lines_.isEmpty());
    EXPECT_EQ(document.toString(), before);
    EXPECT_TRUE(helper.CommitSplitTable(harlo::SplitVariablesTable()));
    EXPECT_TRUE(helper.ReloadSplitTable());
    EXPECT_EQ(helper.splitVariablesTable(), nullptr);
}

}  // namespace
}  // namespace veldra
