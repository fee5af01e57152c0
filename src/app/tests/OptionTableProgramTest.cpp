// The built program over its whole option table: every option given twice, without its value,
// spelled with one dash, and beside every other option. A line that cannot mean one request is
// refused naming its words, before anything is read or written.
#include "ProgramRunner.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <set>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// The pairs that are one request: the channel builder on a save-as copy, a tool run with what
// that tool reads, an update with its split table. The private mark goes with any action.
const std::set<std::pair<QString, QString>> kTogether = {
    {"channel_builder", "save_as"},
    {"run_tool veldra", "splits"},
    {"run_tool veldra", "cols"},
    {"run_tool veldra", "no_default_env"},
    {"run_tool veldra", "split_table"},
    {"run_tool kestr", "splits"},
    {"run_tool kestr", "use_tr0"},
    {"run_tool kestr", "use_tr0_r"},
    {"run_tool kestr", "use_tr0_f"},
    {"run_tool kestr", "kestr_result_files_suffix"},
    {"run_tool kestr", "no_default_env"},
    {"run_tool kestr", "kestr_cfg"},
    {"run_tool kestr", "split_table"},
    {"update", "split_table"},
};
const QStringList kActions{"channel_builder", "column",         "save_as",
                           "copy",            "run_tool veldra", "run_tool kestr",
                           "update",          "dump_split_table"};
// The actions that end the program by themselves; the others go on in the window.
const QStringList kBatchActions{"copy", "update", "dump_split_table", "run_tool veldra",
                                "run_tool kestr", "column"};
const QStringList kStandAlone{"help", "version"};

// An option as given on a line: its long name (with the tool for a run) and its words.
struct Word {
    QString key;
    QStringList words;
};

class OptionTable : public ::testing::Test {
protected:
    // A value that means something to the option: a range, a tool, else a name in the folder.
    QString Value(const QString& name, int n = 1) const {
        if (name == "c" || name == "column" || name == "cols" || name == "splits")
            return QStringLiteral("%1:%1").arg(n);
        if (name == "run_tool") return n == 1 ? "veldra" : "kestr";
        return dir_.filePath(QStringLiteral("%1_%2").arg(name).arg(n));
    }
    // Each option once by its long name, a run once for each tool.
    std::vector<Word> Words() const {
        std::vector<Word> words;
        for (const DeclaredOption& option : DeclaredOptions()) {
            const QString name = option.names.last();
            const QString dashed = "--" + name;
            if (name == "run_tool") {
                words.push_back({"run_tool veldra", {dashed, "veldra"}});
                words.push_back({"run_tool kestr", {dashed, "kestr"}});
            } else if (option.takesValue) {
                words.push_back({name, {dashed, Value(name)}});
            } else {
                words.push_back({name, {dashed}});
            }
        }
        return words;
    }
    ProgramRun Run(const QStringList& arguments) const {
        const ProgramRun run = RunHarlo(arguments, {}, dir_.path());
        EXPECT_EQ(FolderDigest(dir_.path()), QStringList()) << "something was written";
        return run;
    }
    static QString Dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + name; }

    QTemporaryDir dir_;
};

TEST_F(OptionTable, EveryOptionGivenTwiceIsRefusedNamingBothWords) {
    for (const DeclaredOption& option : DeclaredOptions()) {
        const QString first = option.names.first();
        const QString last = option.names.last();
        for (const auto& [a, b] : {std::pair{last, last}, std::pair{first, last}}) {
            QStringList line{Dashed(a)};
            if (option.takesValue) line << Value(last, 1);
            line << Dashed(b);
            if (option.takesValue) line << Value(last, 2);
            SCOPED_TRACE(line.join(' ').toStdString());
            const ProgramRun run = Run(line);
            if (kStandAlone.contains(last)) {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains("'" + Dashed(a) + "' shows the")) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains("stands alone")) << run.err.toStdString();
                continue;
            }
            EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
            const QString said = a == b ? Dashed(a) + " is given twice"
                                        : Dashed(a) + " and " + Dashed(b) + " are one option given twice";
            EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
            if (option.takesValue) {
                EXPECT_TRUE(run.err.contains("(" + Value(last, 1) + ", then " + Value(last, 2) + ")"))
                    << run.err.toStdString();
            }
            EXPECT_TRUE(run.err.endsWith(" Nothing was done.\n")) << run.err.toStdString();
        }
    }
}

TEST_F(OptionTable, EveryOptionWithoutItsValueSaysSoInsteadOfTakingTheNextWord) {
    for (const DeclaredOption& option : DeclaredOptions()) {
        if (!option.takesValue) continue;
        for (const QString& name : option.names) {
            SCOPED_TRACE(name.toStdString());
            const ProgramRun last = Run({Dashed(name)});
            EXPECT_EQ(last.exitCode, 1);
            EXPECT_TRUE(last.err.contains("Missing value after '" + Dashed(name) + "'."))
                << last.err.toStdString();
            // Another option where the value should be is not the value.
            for (const QString& next : {QStringLiteral("--update"), QStringLiteral("-v"),
                                        QStringLiteral("-b"), QStringLiteral("--")}) {
                const ProgramRun run = Run({Dashed(name), next, "p.harlo"});
                EXPECT_EQ(run.exitCode, 1) << next.toStdString();
                EXPECT_TRUE(run.err.contains("Missing value after '" + Dashed(name) + "': '" +
                                             next + "' is an option.") ||
                            run.err.contains("Missing value after '" + Dashed(name) +
                                             "': \"--\" ends the options."))
                    << run.err.toStdString();
            }
        }
    }
}

TEST_F(OptionTable, EveryLongNameWithOneDashIsRefusedNamingWhatWasMeant) {
    // As typed: "-copy c.harlo p.harlo" would otherwise be -c with the value "opy".
    for (const DeclaredOption& option : DeclaredOptions()) {
        for (const QString& name : option.names) {
            if (name.size() == 1) continue;
            QStringList line{"-" + name};
            if (option.takesValue) line << Value(name);
            line << "p.harlo";
            SCOPED_TRACE(line.join(' ').toStdString());
            const ProgramRun run = Run(line);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains("Unknown option '-" + name +
                                         "': a long option takes two dashes; did you mean --" +
                                         name))
                << run.err.toStdString();
        }
    }
    // Begun, not whole: each long name it may begin.
    const ProgramRun begun = Run({"-spl", "1:1", "p.harlo"});
    EXPECT_EQ(begun.exitCode, 1);
    EXPECT_TRUE(begun.err.contains("did you mean --splits or --split_table?"))
        << begun.err.toStdString();
}

// Short switches run together in one word are each an option to the parser: "-bv" would show the
// version and drop -b, as "-b -v" would.
TEST_F(OptionTable, HelpAndVersionStandAloneWithinOneWordToo) {
    QStringList switches;
    QStringList standAlone;
    for (const DeclaredOption& option : DeclaredOptions())
        for (const QString& name : option.names)
            if (name.size() == 1 && !option.takesValue)
                (kStandAlone.contains(option.names.last()) ? standAlone : switches) << name;
    ASSERT_FALSE(switches.isEmpty());
    ASSERT_FALSE(standAlone.isEmpty());
    for (const QString& alone : standAlone) {
        for (const QString& other : switches) {
            for (const QString& word : {"-" + other + alone, "-" + alone + other}) {
                SCOPED_TRACE(word.toStdString());
                const ProgramRun run = Run({word, "p.harlo"});
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains("'-" + alone + "' shows the")) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains("stands alone: '-" + other + "' would be ignored"))
                    << run.err.toStdString();
            }
        }
        for (const QString& second : standAlone) {
            if (second == alone) continue;
            const ProgramRun run = Run({"-" + alone + second});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains("stands alone; give '-" + alone + "' or '-" + second + "'"))
                << run.err.toStdString();
        }
    }
}

TEST_F(OptionTable, EveryPairOfOptionsIsOneRequestOrRefusedNamingIt) {
    const std::vector<Word> words = Words();
    for (size_t i = 0; i < words.size(); ++i) {
        for (size_t j = i + 1; j < words.size(); ++j) {
            const Word& a = words[i];
            const Word& b = words[j];
            // Two runs are two tools of one option.
            if (a.key.startsWith("run_tool") && b.key.startsWith("run_tool")) continue;
            const QStringList line = a.words + b.words;
            SCOPED_TRACE(line.join(' ').toStdString());
            const bool together = kTogether.count({a.key, b.key}) > 0 ||
                                  kTogether.count({b.key, a.key}) > 0 ||
                                  (a.key == "called_by_HARLO_GUI" && kActions.contains(b.key)) ||
                                  (b.key == "called_by_HARLO_GUI" && kActions.contains(a.key));
            if (kStandAlone.contains(a.key) || kStandAlone.contains(b.key)) {
                const ProgramRun run = Run(line);
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains("stands alone")) << run.err.toStdString();
            } else if (!together) {
                const ProgramRun run = Run(line);
                EXPECT_EQ(run.exitCode, kExitMinusOne);
                EXPECT_TRUE(run.err.contains(a.words.first()) || run.err.contains(b.words.first()))
                    << run.err.toStdString();
                EXPECT_TRUE(run.err.endsWith(" Nothing was done.\n")) << run.err.toStdString();
            } else if (kBatchActions.contains(a.key) || kBatchActions.contains(b.key)) {
                // One request, short of its files here: the action's own words, not a refusal
                // of the pair.
                const ProgramRun run = Run(line);
                EXPECT_NE(run.exitCode, 0);
                for (const char* refusal : {"ask for 2 different actions", "goes with",
                                            "given twice", "stands alone"})
                    EXPECT_FALSE(run.err.contains(refusal)) << run.err.toStdString();
            } else {
                // Opens the window: the table is read without running it.
                CommandLineOptions options;
                ASSERT_TRUE(options.Parse(QStringList{"harlo"} + line));
                EXPECT_EQ(options.Refusal(), QString());
            }
        }
    }
}

TEST_F(OptionTable, TheRangesOfTheWindowsRunsAreCheckedBeforeAnythingOpens) {
    const struct {
        QStringList arguments;
        QString said;
    } cases[] = {
        {{"-c", "opy", "1:1", "p.harlo"},
         "-c takes a column range start:end of 2 positive numbers, start first (or \"\" for the "
         "first); 'opy' is none. Nothing was done.\n"},
        {{"--column=ols", "1:1", "p.harlo"}, "'ols' is none."},
        {{"-c", "0:1", "1:1", "p.harlo"}, "'0:1' is none."},
        {{"-c", "2:1", "1:1", "p.harlo"}, "'2:1' is none."},
        {{"-c", "1:1", "x", "p.harlo"},
         "-c takes as its first argument a split range start:end of 2 positive numbers, start "
         "first; 'x' is none. Nothing was done.\n"},
        {{"-c", "", "1", "p.harlo"}, "'1' is none."},
        // The channel builder's split range too.
        {{"-b", "p.harlo", "1:x"},
         "-b takes as its second argument a split range start:end of 2 positive numbers, start "
         "first; '1:x' is none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(" Nothing was done.\n")) << run.err.toStdString();
    }
}

}  // namespace
}  // namespace harlo
