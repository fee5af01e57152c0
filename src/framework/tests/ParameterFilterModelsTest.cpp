/*
 * Checks two filter proxies that decide which parameter rows and columns a view shows. The first
 * group runs over the real global model of a small project, the second over hand-built rows that
 * carry only the roles the filter and the sort read. In both, a test changes a setting on the
 * proxy and then reads rows back through it, so hiding, column mapping and order are seen as a
 * view would see them. Model testers check alongside that the proxies keep Qt's rules for item
 * models.
 */
#include "framework/DataFilteredOnComponentPathProfileAndColumnModel.h"
#include "framework/DataGlobalModel.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/DataTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// The proxies over the real global model of a small link project.
class ProfileProxyOverProject : public ::testing::Test {
protected:
    // The members, tester_ included, are built before this body runs, so the tester also watches
    // the proxy change from no source to the project's model.
    ProfileProxyOverProject() {
        model_.SetAccessor(project_.dataTreeAccessor());
        proxy_.setSourceModel(&model_);
    }
    // The visible row named `name` below a visible row whose display path holds `owner`.
    QModelIndex Find(const QString& owner, const QString& name, const QModelIndex& parent = {}) {
        // Searches depth first. The owner is compared with the direct parent only, and a top-level
        // row has an invalid parent whose path is empty, so it cannot match an owner that is not
        // empty.
        for (int row = 0; row < proxy_.rowCount(parent); ++row) {
            const QModelIndex index = proxy_.index(row, 0, parent);
            if (proxy_.data(index, DataGlobalModel::NameRole).toString() == name &&
                proxy_.data(parent, Qt::EditRole).toString().contains(owner))
                return index;
            const QModelIndex below = Find(owner, name, index);
            // An invalid index means only that this branch holds no match, so the loop goes on
            // with the next sibling.
            if (below.isValid()) return below;
        }
        return {};
    }

    // The order of these members matters: each is built from ones above it, and destruction runs
    // backwards, so the tester goes before the proxy, and the proxy before its source model.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    HarloProjectXml project_{testing::MakeDocument(testing::kLinkProject), log_};
    DataGlobalModel model_{log_};
    DataFilteredOnUserProfileAndSingleDefaultColumnModel proxy_{2};
    QAbstractItemModelTester tester_{&proxy_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ProfileProxyOverProject, ProfileHidesHigherAndUnlevelledParameters) {
    EXPECT_GT(proxy_.rowCount(), 0) << "path rows without a level show";
    EXPECT_FALSE(Find("component{TX1}", "Swing").isValid()) << "level 3 above profile 2";
    EXPECT_FALSE(Find("component{TX1}", "Rise").isValid()) << "no user_profile";
    QSignalSpy layout(&proxy_, &QAbstractItemModel::layoutChanged);
    // Raising the profile from 2 to 3 lets in Swing, whose level is 3: a row shows when its level
    // is at most the profile.
    proxy_.setProfile(3);
    EXPECT_TRUE(Find("component{TX1}", "Swing").isValid());
    proxy_.setProfile(3);
    EXPECT_EQ(layout.count(), 2) << "announced even when unchanged";
}

TEST_F(ProfileProxyOverProject, SingleColumnViewShowsDefaultColumnWithInheritedValues) {
    proxy_.setProfile(3);
    EXPECT_EQ(proxy_.columnCount(), 2) << "single-column view at start, default column 1";
    // The tests look the row up again after each change of settings, because a plain QModelIndex
    // must not be kept once the model's layout has changed.
    QModelIndex swing = Find("component{TX1}", "Swing");
    EXPECT_EQ(proxy_.data(swing.siblingAtColumn(1)).toString(), "a1");

    QSignalSpy headers(&proxy_, &QAbstractItemModel::headerDataChanged);
    proxy_.setDefaultColumn(2);
    EXPECT_EQ(headers.count(), 1);
    proxy_.setDefaultColumn(2);
    EXPECT_EQ(headers.count(), 1) << "the stored column changes nothing";
    swing = Find("component{TX1}", "Swing");
    EXPECT_EQ(proxy_.headerData(1, Qt::Horizontal).toString(), "Column 2");
    EXPECT_EQ(proxy_.data(swing.siblingAtColumn(1)).toString(), "a1") << "column 2 inherits";

    proxy_.setDefaultColumn(3);
    swing = Find("component{TX1}", "Swing");
    EXPECT_EQ(proxy_.data(swing.siblingAtColumn(1)).toString(), "a3");

    proxy_.setSingleColumnView(false);
    // With the single-column view off, the proxy shows all five columns, and its column 2 is the
    // project's column 2. That one has no value of its own, so it reads empty here, although the
    // single-column view showed the inherited "a1" for it.
    EXPECT_EQ(proxy_.columnCount(), 5);
    swing = Find("component{TX1}", "Swing");
    EXPECT_EQ(proxy_.data(swing.siblingAtColumn(2)).toString(), "") << "stored value only";
}

// The global model's column 0 displays the tag and edits as the display path.
class PathItem : public QStandardItem {
public:
    static constexpr int kPathRole = Qt::UserRole + 50;
    using QStandardItem::QStandardItem;
    QVariant data(int role) const override {
        // QStandardItem normally treats the edit and display roles as one value. Sending edit
        // reads to a separate role lets a row display its tag while the filter gets the path.
        return QStandardItem::data(role == Qt::EditRole ? kPathRole : role);
    }
};

// A small source: top-level rows with a display text, an edit path and a level.
class ComponentProxyTest : public ::testing::Test {
protected:
    ComponentProxyTest() { proxy_.setSourceModel(&source_); }

    // The default level 0 passes the profile 2 of proxy_, so tests that are not about levels can
    // leave it out. The model owns the item after appendRow; the returned pointer serves only to
    // add children.
    QStandardItem* AddTop(const QString& tag, const QString& path, QVariant level = 0) {
        auto* item = new PathItem(tag);
        item->setData(path, PathItem::kPathRole);
        item->setData(level, DataGlobalModel::UserProfileRole);
        source_.appendRow(item);
        return item;
    }
    // Goes back to the source for each visible row, since the tag on display is the same for many
    // rows and would not tell them apart.
    QStringList VisiblePaths() {
        QStringList paths;
        for (int row = 0; row < proxy_.rowCount(); ++row)
            paths << source_.data(proxy_.mapToSource(proxy_.index(row, 0)), Qt::EditRole).toString();
        return paths;
    }

    QStandardItemModel source_;
    QStringList lines_;
    DataFilteredOnComponentPathProfileAndColumnModel proxy_{2};
};

// Only A passes: its level 2 equals the profile. B has no level, the level of C is not a number,
// and that of D is above the profile.
TEST_F(ComponentProxyTest, RowsWithoutNumericLevelAreHidden) {
    AddTop("component", "/component{A}", 2);
    AddTop("component", "/component{B}", QVariant());
    AddTop("component", "/component{C}", "high");
    AddTop("component", "/component{D}", 3);
    EXPECT_EQ(VisiblePaths(), QStringList({"/component{A}"}));
}

TEST_F(ComponentProxyTest, ComponentPatternMatchesNameAndComponentLists) {
    QAbstractItemModelTester tester(&proxy_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    AddTop("component", "topology/component{TX1}");
    AddTop("component", "topology/component{TX10}");
    AddTop("composite_model", "topology/component_list{TX1,RX}");
    AddTop("composite_model", "topology/composite_model{a,TX1}");
    AddTop("composite_model", "topology/x{a,TX10}");
    // The name must fill the braces or a whole entry of a comma list, so TX1 finds "{TX1,RX}" and
    // "{a,TX1}" but neither form of TX10.
    proxy_.setComponent("TX1");
    EXPECT_EQ(VisiblePaths(), QStringList({"topology/component{TX1}",
                                           "topology/component_list{TX1,RX}",
                                           "topology/composite_model{a,TX1}"}));
    proxy_.setComponent("");
    EXPECT_EQ(proxy_.rowCount(), 5) << "an empty component turns the path filter off";
}

TEST_F(ComponentProxyTest, InvalidPatternIsLoggedAndKeepsRowsUntilNextRun) {
    proxy_.setLogger(std::make_shared<StringListPrefixLogger>(5, &lines_));
    AddTop("component", "/component{A}");
    AddTop("component", "/component{B}");
    proxy_.setPathRegExp("\\{A\\}");
    EXPECT_EQ(VisiblePaths(), QStringList({"/component{A}"}));
    // A pattern that does not compile is reported at once, but the rows are not filtered anew. The
    // old result stays until invalidate() forces a run, in which the broken pattern matches
    // nothing.
    proxy_.setPathRegExp("(unbalanced");
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].contains("Invalid regexp pattern (unbalanced for component (unbalanced : "))
        << lines_[0].toStdString();
    EXPECT_TRUE(lines_[0].startsWith("ERROR"));
    EXPECT_EQ(VisiblePaths(), QStringList({"/component{A}"})) << "not re-run";
    proxy_.invalidate();
    EXPECT_EQ(proxy_.rowCount(), 0) << "the next run hides every top-level row";
}

TEST_F(ComponentProxyTest, ComponentsFirstThenSelectedModelThenModelNames) {
    // Two columns: property and project column 1 holding the model name and the selection.
    source_.setColumnCount(2);
    auto addModel = [&](const QString& name, const QString& selected) {
        QList<QStandardItem*> row{new QStandardItem("model"), new QStandardItem(name)};
        row[0]->setData(0, DataGlobalModel::UserProfileRole);
        row[1]->setData(selected, DataGlobalModel::SelectedModelRole);
        source_.appendRow(row);
    };
    auto addTag = [&](const QString& tag) {
        QList<QStandardItem*> row{new QStandardItem(tag), new QStandardItem(tag)};
        row[0]->setData(0, DataGlobalModel::UserProfileRole);
        source_.appendRow(row);
    };
    // The models are added in an order that differs from the expected one: the component first,
    // then mid because it is the selected model, then alpha and zeta by name.
    addModel("zeta", "mid");
    addModel("alpha", "mid");
    addTag("component");
    addModel("mid", "mid");
    QAbstractItemModelTester tester(&proxy_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy_.setSingleColumnView(false);
    proxy_.sort(0);
    QStringList order;
    for (int row = 0; row < proxy_.rowCount(); ++row)
        order << proxy_.index(row, 0).data().toString() + ":" + proxy_.index(row, 1).data().toString();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0], "component:component");
    // Adding one checks that the entries are neighbours. A missing entry gives -1 + 1 = 0, which
    // is the component's place, so that fails as well.
    EXPECT_EQ(order.indexOf("model:mid") + 1, order.indexOf("model:alpha"));
    EXPECT_EQ(order.indexOf("model:alpha") + 1, order.indexOf("model:zeta"));
}

TEST_F(ComponentProxyTest, ChildRowsSortByDisplayText) {
    QStandardItem* top = AddTop("component", "/component{A}");
    for (const char* name : {"b", "C", "a"}) {
        auto* child = new QStandardItem(name);
        // Children pass the level filter too, so without a level they would be hidden and there
        // would be nothing to sort.
        child->setData(0, DataGlobalModel::UserProfileRole);
        top->appendRow(child);
    }
    proxy_.sort(0);
    const QModelIndex parent = proxy_.index(0, 0);
    QStringList names;
    for (int row = 0; row < proxy_.rowCount(parent); ++row)
        names << proxy_.index(row, 0, parent).data().toString();
    // The code of "C" is 67 and that of "a" is 97, so the capital comes first. Ignoring case would
    // give a, b, C.
    EXPECT_EQ(names, QStringList({"C", "a", "b"})) << "by character code";
}

}  // namespace
}  // namespace harlo
