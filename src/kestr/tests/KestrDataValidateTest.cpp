/*
 * Checks how a KestrData case validates its signal tables against the step response files they
 * name, and how the alias store behind it behaves. A case is built from cfg lines, its aliases are
 * resolved to paths, and Validate() then follows a row from alias to path to the node names in the
 * file. Node names are cached in the alias store, so several tests look at whether a list is
 * reused, shared between cases or dropped. The expected messages are exact, and the helper empties
 * the log before handing a case over.
 */
#include "kestr/KestrData.h"
#include "support/KestrFixture.h"

namespace kestr {
namespace {

using kestr_test::KestrFixture;

// The places are, in order, the column kind (Raise, Fall or Raise&Fall), the alias and the table
// name.
const QString kNoAlias =
    "ERROR: The %1 file alias '%2' used for signal group table '%3' doesn't exist in the alias "
    "table.\n";
// The order differs from the text above: alias, table name, column kind, node.
const QString kNoNode =
    "ERROR: The step response file referenced by file alias '%1' in signal group table '%2' "
    "doesn't contain %3 node '%4'\n";

class KestrDataValidateTest : public KestrFixture {
protected:
    // A case read from cfg lines, with a.csv (nodes Vout, Vin) beside the base file.
    std::shared_ptr<KestrData> CaseOf(const QStringList& cfgLines) {
        // The file has to be there before Validate() asks for node names; written anew for a case,
        // it has the same content.
        WriteStepResponse("a.csv", {"Vout", "Vin"});
        auto data = NewCase();
        for (const QString& line : cfgLines) data->DispatchLine(line);
        // Just the folder of this path matters, and project.harlo is not created. Resolving comes
        // after the lines are dispatched, since they are what brings the aliases in.
        data->ResolveAliasPaths(dir_.filePath("project.harlo"));
        // The fall flags depend on the rows, so they are updated once the last line is in.
        data->UpdateFallFlags();
        // Drops what reading the lines may have logged, so that a test sees the messages of its
        // own calls alone.
        lines_.clear();
        return data;
    }
};

TEST_F(KestrDataValidateTest, ValidationMessagesAndFirstFailureWins) {
    // A row with two words after its name has one node for both edges and is reported as
    // "Raise&Fall"; with four words rise and fall are checked apart. In "ISI a.csv Vout a.csv Vx"
    // the rise node is found, so the error names Fall.
    const struct {
        QStringList cfg;
        bool valid;
        QString message;  // empty: no message
    } cases[] = {
        {{}, false, "ERROR: No valid signal group found.\n"},
        {{"ISI a.csv vout a.csv VIN"}, true, ""},  // nodes compared without case
        {{"ISI a.csv Vx a.csv Vin"}, false, kNoNode.arg("a.csv", "ISI", "Raise", "Vx")},
        {{"ISI a.csv Vout a.csv Vx"}, false, kNoNode.arg("a.csv", "ISI", "Fall", "Vx")},
        {{"ISI a.csv Vout", "XTALK a.csv vin"}, true, ""},
        {{"ISI a.csv Vx"}, false, kNoNode.arg("a.csv", "ISI", "Raise&Fall", "Vx")},
        // Strobe table only: the data table was never made.
        {{"STB_ISI a.csv Vx"}, false, kNoNode.arg("a.csv", "STROBE", "Raise&Fall", "Vx")},
        // A rise-only table does not look at later fall columns.
        {{"ISI a.csv Vout ---- ----", "XTALK a.csv Vin b.csv nope"}, true, ""},
        // The first failing row ends the validation.
        {{"ISI a.csv Q1", "XTALK a.csv Q2"},
         false,
         kNoNode.arg("a.csv", "ISI", "Raise&Fall", "Q1")},
    };
    for (const auto& c : cases) {
        auto data = CaseOf(c.cfg);
        EXPECT_EQ(data->Validate(), c.valid) << c.cfg.join(" | ").toStdString();
        EXPECT_EQ(lines_, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.cfg.join(" | ").toStdString();
    }
}

TEST_F(KestrDataValidateTest, RowWithUnknownRiseAliasFails) {
    auto data = CaseOf({"ISI a.csv Vout"});
    // The field is set directly because a cfg line naming gone.csv would have added an alias for
    // it, and the missing alias could not be reached.
    data->table(0)->rows().first().riseFile = "gone.csv";
    EXPECT_FALSE(data->Validate());
    EXPECT_EQ(lines_, QStringList{kNoAlias.arg("Raise&Fall", "gone.csv", "ISI")});
}

TEST_F(KestrDataValidateTest, CheckAliasNodeTexts) {
    auto data = CaseOf({"ISI a.csv Vout"});
    // The reference points into the case, so data must stay alive as long as table is used.
    const SignalGrpTable& table = *data->table(0);
    // Empty text passes with a warning, while an unknown alias or node fails with an error. In the
    // first case the node "x" isn't in any file either, but the empty alias ends the check before
    // the node is looked at.
    const struct {
        const char* alias;
        const char* node;
        bool passes;
        QString message;
    } cases[] = {
        {"", "x", true, "WARNING: File alias used for signal group table 'ISI' is empty.\n"},
        {"b.csv", "x", false, kNoAlias.arg("Fall", "b.csv", "ISI")},
        {"a.csv", "", true, "WARNING: Node name used for signal group table 'ISI' is empty.\n"},
        {"a.csv", "VOUT", true, ""},
        {"a.csv", "Vz", false, kNoNode.arg("a.csv", "ISI", "Fall", "Vz")},
    };
    for (const auto& c : cases) {
        lines_.clear();
        EXPECT_EQ(data->CheckAliasNode(table, c.alias, c.node, "Fall"), c.passes) << c.alias;
        EXPECT_EQ(lines_, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.alias;
    }
}

TEST_F(KestrDataValidateTest, UnreadableFileIsCachedAsNoNodesWithoutThrowing) {
    auto data = CaseOf({"ISI missing.dat n1"});
    // The unknown suffix makes the step-response reader throw; the case logs and caches.
    EXPECT_FALSE(data->Validate());
    const QString path = dir_.filePath("missing.dat");
    // Stops the test here if the count is off, as the next checks index into the list.
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_EQ(lines_[0],
              QString("ERROR: Non-existing or unknown step response format file %1\n").arg(path));
    EXPECT_EQ(lines_[1], kNoNode.arg("missing.dat", "ISI", "Raise&Fall", "n1"));
    auto cached = data->aliases()->CachedNodeNames("missing.dat");
    // A null result means nothing has been cached; an empty list means the file was tried and gave
    // no nodes. The difference is what keeps the second Validate() from reading again.
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->isEmpty());
    // Not tried again: only the node message the second time.
    lines_.clear();
    EXPECT_FALSE(data->Validate());
    EXPECT_EQ(lines_.size(), 1);
    // Rebinding drops the cache.
    data->SetAlias("missing.dat", dir_.filePath("a.csv"), true);
    EXPECT_FALSE(data->aliases()->CachedNodeNames("missing.dat"));
}

TEST_F(KestrDataValidateTest, AliasWithEmptyPathHasNoNodes) {
    auto data = CaseOf({"ISI a.csv Vout"});
    data->aliases()->SetAlias("e.csv", "", false);
    // An existing alias with an empty path yields null and logs nothing, so the single message
    // below comes from Validate(). It is the missing node message rather than the missing alias
    // one.
    EXPECT_FALSE(data->aliases()->NodeNames("e.csv", log_));
    data->table(0)->rows().first().riseFile = "e.csv";
    EXPECT_FALSE(data->Validate());
    EXPECT_EQ(lines_, QStringList{kNoNode.arg("e.csv", "ISI", "Raise&Fall", "Vout")});
}

TEST_F(KestrDataValidateTest, ResolvingTwiceKeepsPathsAndCache) {
    auto data =
        CaseOf({"ISI sub/../a.csv Vout", "ALIAS v.csv %X%/./v.csv", "ALIAS z.csv /abs/z.csv"});
    // The alias is the bare file name a.csv, and "sub/.." is folded away in its path.
    EXPECT_EQ(data->aliases()->Path("a.csv"), dir_.filePath("a.csv"));
    EXPECT_EQ(data->aliases()->Path("v.csv"), "%X%/./v.csv");  // references are left alone
    EXPECT_EQ(data->aliases()->Path("z.csv"), "/abs/z.csv");
    const auto names = data->aliases()->NodeNames("a.csv", log_);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, QStringList({"Vout", "Vin"}));
    data->ResolveAliasPaths(dir_.filePath("project.harlo"));
    // names is a pointer, so equality here means the very same list: resolving to an unchanged
    // path must not drop the cache.
    EXPECT_EQ(data->aliases()->CachedNodeNames("a.csv"), names);
    // Another base moves only relative paths; those were made absolute already.
    data->ResolveAliasPaths("/elsewhere/p.harlo");
    EXPECT_EQ(data->aliases()->CachedNodeNames("a.csv"), names);
}

TEST_F(KestrDataValidateTest, ClearCopyAndRemoveAliases) {
    auto data = CaseOf({"ISI a.csv Vout", "ALIAS b.csv /b.csv", "UI 1"});
    const auto names = data->aliases()->NodeNames("a.csv", log_);
    auto other = NewCase();
    other->SetAlias("b.csv", "/old.csv", false);
    // The copy replaces the other case's own path for b.csv and takes over the node names already
    // read, so a.csv need not be opened again.
    other->CopyAliasesFrom(*data);
    EXPECT_EQ(other->aliases()->Path("b.csv"), "/b.csv");
    EXPECT_EQ(other->aliases()->CachedNodeNames("a.csv"), names);  // the same list

    // An index past the end is ignored and both aliases stay. Index 0 is a.csv, so b.csv is what
    // remains afterwards.
    other->aliases()->RemoveAt(5);
    EXPECT_EQ(other->aliases()->Count(), 2);
    other->aliases()->RemoveAt(0);
    EXPECT_EQ(other->aliases()->Aliases(), QStringList{"b.csv"});

    // Held before Clear() so the test can see that this store is emptied rather than swapped for a
    // new one. Whoever holds it sees the aliases go.
    const auto aliases = data->aliases();
    data->Clear();
    EXPECT_FALSE(data->HasTables());
    EXPECT_TRUE(data->generalLines().isEmpty());
    EXPECT_EQ(aliases->Count(), 0);  // the shared store itself is emptied
    // Clear() removes tables, general lines and aliases but leaves this plain setting as it was.
    EXPECT_EQ(data->ui_, "1");
}

TEST_F(KestrDataValidateTest, SetLoggerReachesTheTables) {
    auto data = CaseOf({"ISI a.csv Vout", "STB_ISI a.csv Vin"});
    QStringList other;
    auto logger = std::make_shared<harlo::StringListPrefixLogger>(5, &other);
    data->setLogger(logger);
    EXPECT_EQ(data->logger(), logger);
    // Table 0 holds the data rows and table 1 the strobe rows; both exist before the logger is set
    // and must follow the change.
    EXPECT_EQ(data->table(0)->logger(), logger);
    EXPECT_EQ(data->table(1)->logger(), logger);
}

TEST_F(KestrDataValidateTest, TableAliasPathsAndSeveralRows) {
    auto data = CaseOf({"ISI a.csv Vout", "ALIAS isi_table_rise_tr0 /r.tr0"});
    // The path is looked up under a fixed alias name for the rise column. There is no such alias
    // for fall, which gives an empty path and no error.
    EXPECT_EQ(data->table(0)->RiseAliasPath(), "/r.tr0");
    EXPECT_EQ(data->table(0)->FallAliasPath(), "");
    EXPECT_FALSE(data->DataTableHasSeveralRows());
    // XTALK joins ISI in the data table, and the answer follows the new row at once.
    data->DispatchLine("XTALK a.csv Vin");
    EXPECT_TRUE(data->DataTableHasSeveralRows());
}

}  // namespace
}  // namespace kestr
