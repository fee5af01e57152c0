/*
 * Checks the questions put to the user before a run: whether to go on with empty split values,
 * whether to register unknown variables, and messages that can be silenced. ScriptedPrompts takes
 * the place of the dialogs through SetRunPrompts, answers from preset values and records each text
 * except the abort question. The fixture opens a project and fills its split table, the functions
 * under test look at that table, and the tests compare the return value with the recorded
 * questions. Prompts and environment variable are process-wide, so they are set and cleared around
 * each test.
 */
#include "framework/RunPreparation.h"
#include "framework/RunPrompts.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/ConfigurationTestSupport.h"

#include <deque>

namespace harlo {
namespace {

// Answers the questions from a script and records what was asked.
class ScriptedPrompts : public RunPrompts {
public:
    // Answers are taken from the front, and once the queue is empty each further question gets
    // Yes. A script shorter than the run of questions therefore does not cancel.
    std::deque<EmptySplitAnswer> emptyAnswers;
    bool registerAnswer = true;
    bool showAgainAnswer = false;
    QStringList asked;

    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString& text) override {
        asked << text;
        const EmptySplitAnswer answer = emptyAnswers.empty() ? EmptySplitAnswer::Yes : emptyAnswers.front();
        if (!emptyAnswers.empty()) emptyAnswers.pop_front();
        return answer;
    }
    bool AskRegisterVariable(QWidget*, const QString& text) override {
        asked << text;
        return registerAnswer;
    }
    bool ShowDontShowAgain(QWidget*, const QString& title, const QString& text) override {
        asked << title + "|" + text;
        return showAgainAnswer;
    }
    bool AskAbortProcessing() override { return true; }
};

class RunPreparationTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // Only the address is handed over, and prompts_ dies with the fixture. TearDown has to
        // take it back before that.
        SetRunPrompts(&prompts_);
        // The variable suppresses showDontShowAgainMessage, so a value inherited from the
        // environment would change the results. It is removed again afterwards because one test
        // sets it.
        qunsetenv("SQUISH_PREFIX");
    }
    void TearDown() override {
        SetRunPrompts(nullptr);
        qunsetenv("SQUISH_PREFIX");
        ConfigurationTest::TearDown();
    }
    // Three splits; each variable's values by split, "" for an empty one.
    SplitVariablesTable* OpenWithTable(const std::map<QString, QStringList>& variables) {
        EXPECT_TRUE(Open(WriteProject("link.harloe", testing_support::kLink)));
        SplitVariablesTable* table = config_->splitVariablesTable();
        for (const auto& [name, values] : variables) {
            // The variable comes first because AddVarSplit refuses a table without variables. The
            // loop adds only the splits still lacking, so later variables of the same length add
            // none.
            table->AddVariable(name);
            while (table->SplitCount() < values.size()) table->AddVarSplit();
            // Splits count from 1 and the list from 0, hence the split - 1.
            for (int split = 1; split <= values.size(); ++split) table->Set(values[split - 1], name, split);
        }
        return table;
    }

    ScriptedPrompts prompts_;
};

const QString kQuestion =
    "Split values for Variable: %1 are empty. Do you still want to proceed?";

TEST_F(RunPreparationTest, ExemptNamesRaiseNoQuestion) {
    OpenWithTable({{"_stepResponse2", {"", "", ""}},
                   {"_cascadedSParameter", {"", "", ""}},
                   {"_stepResponse12", {"a", "", "c"}}});
    // _stepResponse12 has its only gap in split 2 and raises the single question. It shows that
    // the exemption covers _stepResponse2 but not each name that starts like it. The script is
    // empty, so the answer is Yes and the run goes on.
    EXPECT_FALSE(confirmEmptySplitValues(nullptr, "1:3"));
    EXPECT_EQ(prompts_.asked, QStringList({kQuestion.arg("_stepResponse12")}));
}

// The function returns true when the run is to be cancelled, not when the user agrees to proceed.
TEST_F(RunPreparationTest, AnswersDecideWhetherTheRunIsCancelled) {
    struct Case {
        std::deque<RunPrompts::EmptySplitAnswer> answers;
        bool cancelled;
        int questions;
    };
    using A = RunPrompts::EmptySplitAnswer;
    // A is empty in split 3, B in splits 2 and 3; names are asked in order.
    const Case cases[] = {
        {{A::Yes, A::Yes, A::Yes}, false, 3},
        {{A::No}, true, 1},
        {{A::Yes, A::No}, true, 2},
        {{A::IgnoreAll}, false, 1},
    };
    // Over splits 2 to 3 the gaps come as A in 3, B in 2 and B in 3. Three Yes answers thus take
    // three questions, a No ends the asking at once with a cancel, and IgnoreAll ends it after one
    // question without a cancel.
    OpenWithTable({{"A", {"1", "2", ""}}, {"B", {"1", "", ""}}});
    for (const Case& c : cases) {
        prompts_.asked.clear();
        prompts_.emptyAnswers = c.answers;
        EXPECT_EQ(confirmEmptySplitValues(nullptr, "2:3"), c.cancelled);
        EXPECT_EQ(prompts_.asked.size(), c.questions);
    }
    prompts_.asked.clear();
    EXPECT_FALSE(confirmEmptySplitValues(nullptr, "3")) << "start 3, end 1: nothing looked at";
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

// No project is opened here, so there is no table to look at. The run is not cancelled and the
// text comes back as it was.
TEST_F(RunPreparationTest, NoProjectTableNoQuestion) {
    EXPECT_FALSE(confirmEmptySplitValues(nullptr, "1:2"));
    EXPECT_EQ(askRegisterVariables("%A%", nullptr), "%A%");
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

TEST_F(RunPreparationTest, OffersOnlyUnknownReferencedVariables) {
    SplitVariablesTable* table = OpenWithTable({{"A", {"1"}}});
    // The text is returned unchanged either way; what changes is the table. A is already known, so
    // only B is asked about, and the preset Yes adds it.
    EXPECT_EQ(askRegisterVariables("x %A% y %B%", nullptr), "x %A% y %B%");
    EXPECT_EQ(prompts_.asked, QStringList({"Do you want to register the variable 'B'?"}));
    EXPECT_EQ(table->VariableNames().count("B"), 1u);
    prompts_.asked.clear();
    prompts_.registerAnswer = false;
    // C is the only reference here, as the % after 50 has no partner to close a name.
    askRegisterVariables("%C% and 50% off", nullptr);
    EXPECT_EQ(table->VariableNames().count("C"), 0u) << "No keeps the table";
    prompts_.asked.clear();
    // A single percent sign encloses no name, so nothing is asked.
    askRegisterVariables("only 5% here", nullptr);
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

TEST_F(RunPreparationTest, SilenceableMessageAndAbortQuestion) {
    EXPECT_FALSE(showDontShowAgainMessage(nullptr, "T", "text"));
    EXPECT_EQ(prompts_.asked, QStringList({"T|text"}));
    prompts_.showAgainAnswer = true;
    EXPECT_TRUE(showDontShowAgainMessage(nullptr, "T", "text"));
    // showAgainAnswer is still true at this point, so the false below can only come from skipping
    // the prompt.
    qputenv("SQUISH_PREFIX", "/squish");
    prompts_.asked.clear();
    EXPECT_FALSE(showDontShowAgainMessage(nullptr, "T", "text"));
    EXPECT_TRUE(prompts_.asked.isEmpty());
    EXPECT_TRUE(askAbortProcessing());
    SetRunPrompts(nullptr);
    EXPECT_FALSE(askAbortProcessing()) << "without prompts a long wait goes on";
}

}  // namespace
}  // namespace harlo
