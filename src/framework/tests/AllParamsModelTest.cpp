/*
 * Tests the path list that lets a user turn absolute paths into relative ones, from the model
 * through the filtering proxy to the rewrite. Each model test builds a vector of in-memory
 * references, hands its address to an AllParamsModel and, where needed, puts the proxy on top.
 * Edits travel down through the proxy and model into the references, so the tests check the
 * outcome there rather than in the view. The prefix and rebase functions are also tested on bare
 * strings, without a model.
 */
#include "framework/AllParamsModel.h"
#include "framework/RewriteSelectedPaths.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace harlo {
namespace {

// Keeps the value in memory, so a test can read back exactly what the model wrote through the
// interface.
class FakeReference : public StringParameterReference {
public:
    explicit FakeReference(QString value) : value_(std::move(value)) {}
    QString value() const override { return value_; }
    void setValue(const QString& value) override { value_ = value; }

private:
    QString value_;
};

// Keeps the order of the values, so references[i] belongs to source row i. The vector owns the
// references and must outlive the model, which is given only its address.
StringParameterReferenceVector MakeReferences(const QStringList& values) {
    StringParameterReferenceVector references;
    for (const QString& v : values) references.push_back(std::make_unique<FakeReference>(v));
    return references;
}

constexpr Qt::ItemFlags kEditable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

TEST(AllParamsModel, FlatListOfCurrentValues) {
    auto references = MakeReferences({"C:/data/a.s4p", "rel/b.s4p"});
    AllParamsModel model(&references, nullptr, kEditable);
    // In Fatal mode the tester aborts the run on an inconsistent model, both now and after later
    // change signals, so it needs no expectations of its own.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0) << "rows have no children";
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "rel/b.s4p");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toString(), "rel/b.s4p");
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.parent(model.index(0, 0)).isValid());
    // The model has one column, yet section 7 is asked for: the horizontal title does not depend
    // on the section number.
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), "Path");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.flags(model.index(0, 0)), kEditable);
}

TEST(AllParamsModel, SetDataWritesReferenceAndAnnouncesIt) {
    auto references = MakeReferences({"a"});
    AllParamsModel model(&references, nullptr, kEditable);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Display role and an invalid index are both refused; the later call succeeds because setData
    // defaults to the edit role.
    EXPECT_FALSE(model.setData(model.index(0, 0), "x", Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), "x"));
    EXPECT_EQ(references[0]->value(), "a");
    EXPECT_TRUE(model.setData(model.index(0, 0), "b"));
    EXPECT_EQ(references[0]->value(), "b");
    // Three calls but one signal: the two refused writes must not announce a change.
    EXPECT_EQ(changed.count(), 1);
}

TEST(ValueIsAbsPathProxy, KeepsAbsolutePathsOnly) {
    auto references = MakeReferences(
        {"C:/data/a.s4p", "data/a.s4p", "C:/a:b", "/usr/share/x", "", "d:\\w\\x", "~/y"});
    AllParamsModel model(&references, nullptr, kEditable);
    ValueIsAbsPathSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sorting makes the expected order definite: "/" comes before "C", which comes before "d". The
    // filter drops the relative, empty and "~" texts, and also "C:/a:b" with its second colon.
    proxy.sort(0);
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row) shown << proxy.index(row, 0).data().toString();
    EXPECT_EQ(shown, QStringList({"/usr/share/x", "C:/data/a.s4p", "d:\\w\\x"}));
}

// Exposes the protected filter so the missing-source error can be reached.
class ProbeAbsProxy : public ValueIsAbsPathSortFilterProxyModel {
public:
    using ValueIsAbsPathSortFilterProxyModel::filterAcceptsRow;
    using ValueIsAbsPathSortFilterProxyModel::lessThan;
};

// The row and indexes are placeholders; with no source model set, both overrides must throw before
// using them.
TEST(ValueIsAbsPathProxy, WithoutSourceThrowsLogicError) {
    ProbeAbsProxy proxy;
    EXPECT_THROW(proxy.filterAcceptsRow(0, {}), std::logic_error);
    EXPECT_THROW(proxy.lessThan({}, {}), std::logic_error);
}

TEST(PrefixRules, DotAndHomePrefixes) {
    EXPECT_EQ(PrefixDotRelative("../x"), "../x");
    // An inner "./" is removed before the prefix goes on, so "x/./y" becomes "./x/y" and not
    // "./x/./y".
    EXPECT_EQ(PrefixDotRelative("x/./y"), "./x/y");
    EXPECT_EQ(PrefixDotRelative("x"), "./x");
    EXPECT_EQ(PrefixHomeRelative("x"), "~/x");
    EXPECT_EQ(PrefixHomeRelative("./x"), "~/x");
}

TEST(RewriteSelectedPaths, RewritesRelativisableSelectionThroughProxy) {
    auto references = MakeReferences(
        {"/proj/data/a.s4p", "/other/b.s4p", "~/c.s4p", "C:/d.s4p", "/proj/e.s4p"});
    AllParamsModel model(&references, nullptr, kEditable);
    ValueIsAbsPathSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // With dynamic filtering a path that becomes relative leaves the proxy at once, so rows shift
    // while the selection is still being rewritten.
    proxy.setDynamicSortFilter(true);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(proxy.rowCount(), 4) << "the ~ path is relative and not offered";

    QItemSelectionModel selection(&proxy);
    // Rows are picked by their text, since proxy rows need not match source rows: the "~" entry is
    // filtered out.
    for (int row = 0; row < proxy.rowCount(); ++row)
        if (proxy.index(row, 0).data().toString() != "/proj/e.s4p")
            selection.select(proxy.index(row, 0), QItemSelectionModel::Select);
    RewriteSelectedPaths(&proxy, "/proj", "/proj/work", "/proj", &selection, &PrefixDotRelative);

    EXPECT_EQ(references[0]->value(), "./data/a.s4p");
    EXPECT_EQ(references[1]->value(), "../other/b.s4p");
    EXPECT_EQ(references[2]->value(), "~/c.s4p") << "not offered, not selected";
    EXPECT_EQ(references[3]->value(), "C:/d.s4p") << "stays absolute here";
    EXPECT_EQ(references[4]->value(), "/proj/e.s4p") << "not selected";
}

// With work folder "/proj/work", "~/c.s4p" stands for "/proj/work/c.s4p". Relative to "/proj" that
// is "work/c.s4p", and the prefix makes it "~/work/c.s4p".
TEST(RewriteSelectedPaths, ExpandsTildeBeforeRelativising) {
    auto references = MakeReferences({"~/c.s4p"});
    AllParamsModel model(&references, nullptr, kEditable);
    QItemSelectionModel selection(&model);
    RewriteSelectedPaths(&model, "/proj", "/proj/work", "/proj", &selection, &PrefixHomeRelative);
    EXPECT_EQ(references[0]->value(), "~/c.s4p") << "nothing selected, nothing happens";
    selection.select(model.index(0, 0), QItemSelectionModel::Select);
    RewriteSelectedPaths(&model, "/proj", "/proj/work", "/proj", &selection, &PrefixHomeRelative);
    EXPECT_EQ(references[0]->value(), "~/work/c.s4p");
    // A null selection must be accepted; the test passes here by returning.
    RewriteSelectedPaths(&model, "/proj", "/proj/work", "/proj", nullptr, &PrefixHomeRelative);
}

// The texts a rebase writes are rebased again to themselves, with a work folder relative to the
// project folder or absolute, and whichever button made them.
TEST(RewriteSelectedPaths, RebasedTextsRebaseToThemselves) {
    // In the first row the work folder resolves to "/p/work", so "/p/channels/a.csv" is
    // "../channels/a.csv" from there and "channels/a.csv" from "/p". In the last, "../w" resolves
    // to "/w", beside "/q".
    const struct {
        QString work;
        QString text;
        QString home;  // rebased with "~"
        QString dot;   // rebased with "./"
    } cases[] = {
        {"work", "/p/channels/a.csv", "../channels/a.csv", "channels/a.csv"},
        {"/w", "/p/channels/a.csv", "../p/channels/a.csv", "channels/a.csv"},
        {"work", "/q/b.txt", "../../q/b.txt", "../q/b.txt"},
        {"../w", "/q/b.txt", "../q/b.txt", "../q/b.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work.toStdString() + " " + c.text.toStdString());
        // The base equals the work folder for the "~" form, while the "./" form is based on the
        // project folder "/p".
        const QString workBase = c.work;
        EXPECT_EQ(RebasedPathText(c.text, workBase, c.work, "/p"), c.home);
        EXPECT_EQ(RebasedPathText(c.text, "/p", c.work, "/p"), c.dot);
        const QString home = PrefixHomeRelative(c.home);
        const QString dot = PrefixDotRelative(c.dot);
        // Each written form is rebased both ways, so switching from one form to the other must
        // give the same text as starting from the absolute path.
        for (const QString& written : {home, dot}) {
            EXPECT_EQ(PrefixHomeRelative(RebasedPathText(written, workBase, c.work, "/p")), home)
                << written.toStdString();
            EXPECT_EQ(PrefixDotRelative(RebasedPathText(written, "/p", c.work, "/p")), dot)
                << written.toStdString();
        }
    }
    // An empty result means the text cannot be rebased: it starts with a variable, has a "~" but
    // no work folder, or names a drive while the base is "/p".
    EXPECT_TRUE(RebasedPathText("%DIR%/a.csv", "/p", "work", "/p").isEmpty());
    EXPECT_TRUE(RebasedPathText("~/a.csv", "/p", "", "/p").isEmpty());
    EXPECT_TRUE(RebasedPathText("C:/d.s4p", "/p", "work", "/p").isEmpty());
}

}  // namespace
}  // namespace harlo
