/*
 * Checks the project tree as views and dialogs reach it: through a Qt item model and through an
 * accessor with a default column. Both work on the same project object, so a write made by way of
 * its tree accessor has to reach the model as a dataChanged signal, and a rebuilt tree as a model
 * reset. Column 0 of the model names the property and the later ones hold the project columns, so
 * model column 2 is project column 2. The remaining tests cover the accessor's column rules and
 * its list of channel builders.
 */
#include "framework/DataGlobalModel.h"
#include "framework/HarloProjectXml.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/VeldraProjectAccessor.h"
#include "framework/tests/DataTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// Lets a test build an index past the last column, which index() refuses to make.
class ProbeModel : public DataGlobalModel {
public:
    using DataGlobalModel::DataGlobalModel;
    using QAbstractItemModel::createIndex;
};

class DataGlobalModelTest : public ::testing::Test {
protected:
    DataGlobalModelTest() { model_.SetAccessor(project_.dataTreeAccessor()); }
    // The row of the first item below the root whose name is given, searched depth first.
    QModelIndex Find(const QString& name, const QModelIndex& parent = QModelIndex()) {
        for (int row = 0; row < model_.rowCount(parent); ++row) {
            const QModelIndex index = model_.index(row, 0, parent);
            if (model_.data(index, DataGlobalModel::NameRole).toString() == name) return index;
            // Children hang below column 0, so the search descends from that index. An invalid
            // result means the name is not in this branch, and the loop goes on to the next
            // sibling.
            const QModelIndex below = Find(name, index);
            if (below.isValid()) return below;
        }
        return {};
    }

    // The order of these members matters: each one uses those above it, and destruction runs
    // backwards, so the model goes before the project whose accessor it was given.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    HarloProjectXml project_{testing::MakeDocument(testing::kLinkProject), log_};
    ProbeModel model_{log_};
};

TEST_F(DataGlobalModelTest, HeadersRolesAndShape) {
    // The roles are pinned as plain numbers. Qt::UserRole is 256, so these are UserRole + 1, 3, 4
    // and 5, and a role inserted between them would shift the later ones and fail here.
    EXPECT_EQ(DataGlobalModel::ValueListRole, 257);
    EXPECT_EQ(DataGlobalModel::UserProfileRole, 259);
    EXPECT_EQ(DataGlobalModel::NameRole, 260);
    EXPECT_EQ(DataGlobalModel::SelectedModelRole, 261);
    ASSERT_EQ(model_.columnCount(), 5);  // the property and four project columns
    EXPECT_EQ(model_.headerData(0, Qt::Horizontal).toString(), "Property");
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(model_.headerData(c, Qt::Horizontal).toString(), QString("Column %1").arg(c));
    EXPECT_FALSE(model_.headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(model_.headerData(1, Qt::Horizontal, Qt::EditRole).isValid());
    // With five columns the last valid index is 4.
    EXPECT_FALSE(model_.index(0, 5).isValid());
}

TEST_F(DataGlobalModelTest, DisplayIsOwnValueWhileEditInherits) {
    const QModelIndex swing = Find("Swing");
    ASSERT_TRUE(swing.isValid());
    const QModelIndex column2 = swing.siblingAtColumn(2);
    // Swing stores columns 1 and 3 only. Column 2 therefore displays as empty, while an editor
    // opened on it starts from the inherited a1.
    EXPECT_EQ(model_.data(column2, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model_.data(column2, Qt::EditRole).toString(), "a1");
    EXPECT_EQ(model_.data(swing.siblingAtColumn(3), Qt::DisplayRole).toString(), "a3");
    EXPECT_FALSE(model_.data(swing, DataGlobalModel::ValueListRole).isValid());
    // The name is given in column 0, where Find reads it, and not in the value columns.
    EXPECT_FALSE(model_.data(column2, DataGlobalModel::NameRole).isValid());
    // The row and the internal pointer are real, so the column is the only thing wrong with this
    // index.
    EXPECT_FALSE(
        model_.data(model_.createIndex(swing.row(), 5, swing.internalPointer())).isValid());
}

TEST_F(DataGlobalModelTest, EditingAModelSelectionNotifiesTheRowFromColumnZero) {
    const QModelIndex selection = Find("RX model");
    ASSERT_TRUE(selection.isValid());
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model_.setData(selection.siblingAtColumn(2), "dfe"));
    ASSERT_EQ(changed.count(), 1);
    // The announced range runs from column 0 to the edited column 2, not just over the edited
    // cell, so that the property cell of the row is refreshed too.
    EXPECT_EQ(changed[0][0].toModelIndex(), selection.siblingAtColumn(0));
    EXPECT_EQ(changed[0][1].toModelIndex(), selection.siblingAtColumn(2));
    // Column 0 holds the property and cannot be written, and a value column accepts a write under
    // the edit role but not under the display role.
    EXPECT_FALSE(model_.setData(selection, "x"));
    EXPECT_FALSE(model_.setData(selection.siblingAtColumn(1), "x", Qt::DisplayRole));
}

TEST_F(DataGlobalModelTest, ModelTesterFindsNothingThroughResetsAndWrites) {
    // In Warning mode the tester logs a broken model rule instead of aborting, which lets the test
    // collect the texts.
    QAbstractItemModelTester tester(&model_,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QStringList warnings;
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture anything
    // and reaches the local list through this static pointer.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
    ASSERT_TRUE(model_.setData(Find("Swing").siblingAtColumn(2), "z"));
    project_.onDataReset(*project_.document());
    project_.dataTreeAccessor()->SetParamValue("q", 9, "RX", 1);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(DataGlobalModelTest, ResetOfTheTreeResetsTheModel) {
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    project_.onDataReset(*project_.document());
    EXPECT_EQ(reset.count(), 1);
    // A write after the reset must still arrive, which shows that the model follows the rebuilt
    // tree. The count of one also shows that the reset sent no dataChanged of its own.
    project_.dataTreeAccessor()->SetParamValue("q", 9, "RX", 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(VeldraProjectAccessorTest, ValuesByIndexAndNameWithDefaultColumn) {
    QStringList lines;
    auto log = std::make_shared<StringListPrefixLogger>(5, &lines);
    HarloProjectXml project(testing::MakeDocument(testing::kLinkProject), log);
    VeldraProjectAccessor accessor(project);
    accessor.SetDefaultColumn(2);
    EXPECT_EQ(accessor.DefaultColumn(), 2);
    // Column -1 means the default column, 2 here, which is not stored and so inherits a1 from
    // column 1; an explicit 3 overrides the default.
    EXPECT_EQ(accessor.ParamValue(5, "TX1", -1, false), "a1");
    EXPECT_EQ(accessor.ParamValue(5, "TX1", 3, false), "a3");
    EXPECT_EQ(accessor.ParamValueByName("Gain", "", -1, false), "g1");  // inherited from 1
    // Column 4 is not stored either and takes the nearest lower one, column 3.
    EXPECT_EQ(accessor.NodeValue(accessor.FindParamNode(5, "TX1"), 4, false), "a3");
    accessor.SetParamValue("v2", 5, "TX1", -1, false);
    EXPECT_EQ(accessor.ParamValue(5, "TX1", 2, false), "v2");
    EXPECT_THROW(accessor.SetParamValue("x", 5, "TX1", 0, false), std::invalid_argument);
    accessor.SetNodeValue(QDomNode(), "x", 1, false);  // a null node changes nothing
}

TEST(VeldraProjectAccessorTest, ChannelBuildersListOnlyActiveOnesAndLabelsReadAndWrite) {
    QStringList lines;
    auto log = std::make_shared<StringListPrefixLogger>(5, &lines);
    HarloProjectXml project(
        testing::MakeDocument(
            "<HARLO columns=\"1\"><topology>"
            "<component name=\"CH_A\" type=\"DATA_CHANNEL\"><param name=\"cb\" gui_index=\"10\" "
            "from_channel_builder=\"1\"/><DOVEL><param label=\"L\" "
            "value=\"v\"/></DOVEL></component>"
            "<component name=\"CH_B\" type=\"DATA_CHANNEL\"><param name=\"cb\" gui_index=\"10\" "
            "from_channel_builder=\"0\"/><DOVEL/></component></topology></HARLO>"),
        log);
    VeldraProjectAccessor accessor(project);
    // Drops whatever was logged while the project was built, so that the comparison below sees
    // only the lines from ChannelBuilders.
    lines.clear();
    const auto entries = accessor.ChannelBuilders(log);
    // Stops the test here on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front()->component, "CH_A");
    // The builder with from_channel_builder="0" is logged but left out of the result.
    EXPECT_EQ(lines,
              (QStringList{"INFO: Found 'active' channel builder under component CH_A\n",
                           "INFO: Found 'non-active' channel builder under component CH_B\n"}));
    const ChannelBuilderEntry& entry = *entries.front();
    EXPECT_EQ(VeldraProjectAccessor::ParamValueByLabel(entry, "L"), "v");
    EXPECT_EQ(VeldraProjectAccessor::ParamValueByLabel(entry, "none"), "");
    const QString before = project.document()->toString();
    // The value comes before the label in this call. An unknown label must not create a parameter,
    // so the document text stays the same.
    VeldraProjectAccessor::SetParamValueByLabel(entry, "w", "none");
    EXPECT_EQ(project.document()->toString(), before);
    VeldraProjectAccessor::SetParamValueByLabel(entry, "w", "L");
    EXPECT_EQ(VeldraProjectAccessor::ParamValueByLabel(entry, "L"), "w");
}

}  // namespace
}  // namespace harlo
