/*
 * Checks how an engine command's rectangle of columns and splits is cut into jobs, and which
 * arguments, command line and job names come out of it. Command builds a complete command, and
 * Names turns a job list into texts, so a division can be compared as a whole and in order. The
 * last two tests put CommandParamsAndSplit in front: it takes its values from a command, and
 * SplitIntoJobs writes the edited values back into that same command before dividing it by the
 * chosen mode. Messages are read back through CapturedLog.
 */
#include "TestSupport.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/VeldraCommand.h"

#include <gtest/gtest.h>

namespace veldra {
namespace {

using harlo::test::CapturedLog;

// Both ranges include their ends, so Command(1, 3, 1, 10) holds 3 * 10 = 30 runs. The second word
// of the command text is a fixed argument that goes in front of the input file.
std::shared_ptr<VeldraCommand> Command(int columnStart, int columnEnd, int splitStart,
                                       int splitEnd) {
    auto command = std::make_shared<VeldraCommand>();
    command->SetCommand("/site/run_veldra.sh /site/runtime");
    command->SetInputFile("/farm/in.xml");
    command->SetInputFileExtension("xml");
    command->SetColumnStart(columnStart);
    command->SetColumnEnd(columnEnd);
    command->SetSplitStart(splitStart);
    command->SetSplitEnd(splitEnd);
    return command;
}

// Each job as "columns/splits" in the job-name form, so a table row reads like the division.
QStringList Names(const harlo::ExternalCommand::CommandList& jobs) {
    QStringList names;
    for (const auto& job : jobs) names << job->JobName();
    return names;
}

// One row of the division table. byRunsPerJob picks the method, and with it the meaning of count:
// runs per job when true, number of jobs when false.
struct Division {
    const char* request;
    int columnStart, columnEnd, splitStart, splitEnd;
    bool byRunsPerJob;
    int count;
    QStringList expected;
};

QStringList ColumnByColumn(int columns, const QStringList& splitChunks) {
    QStringList names;
    for (int c = 1; c <= columns; ++c)
        for (const QString& s : splitChunks) names << QString("split_%1_col_%2").arg(s).arg(c);
    return names;
}

QStringList OneRunEach(int columns, int splits) {
    QStringList names;
    for (int c = 1; c <= columns; ++c)
        for (int s = 1; s <= splits; ++s) names << QString("split_%1_col_%2").arg(s).arg(c);
    return names;
}

TEST(VeldraCommand, WorkedDivisionsComeOutExactly) {
    // A job takes the shorter side whole and a stretch of the longer one. 30 runs over 4 jobs
    // round up to 8 per job, and 8 over 3 columns to 3 splits: 1-3, 4-6, 7-9 and the rest, 10. For
    // 15 jobs, 2 runs per job do not fill 3 columns, so the columns are taken one by one in chunks
    // of 2 splits. Asking for 5 runs per job gives 6, as 5 over 3 rounds up to 2 splits. Asking
    // for 100 jobs gives 30, one per run.
    const Division rows[] = {
        {"SplitToJobs(4)",
         1,
         3,
         1,
         10,
         false,
         4,
         {"split_1-3_col_1-3", "split_4-6_col_1-3", "split_7-9_col_1-3", "split_10_col_1-3"}},
        {"SplitToJobs(15)", 1, 3, 1, 10, false, 15,
         ColumnByColumn(3, {"1-2", "3-4", "5-6", "7-8", "9-10"})},
        {"SplitByRunsPerJob(5)",
         1,
         3,
         1,
         10,
         true,
         5,
         {"split_1-2_col_1-3", "split_3-4_col_1-3", "split_5-6_col_1-3", "split_7-8_col_1-3",
          "split_9-10_col_1-3"}},
        {"SplitToJobs(100)", 1, 3, 1, 10, false, 100, OneRunEach(3, 10)},
        // Columns the longer side: P = 7, m = 4.
        {"SplitToJobs(3) wide",
         1,
         10,
         1,
         2,
         false,
         3,
         {"split_1-2_col_1-4", "split_1-2_col_5-8", "split_1-2_col_9-10"}},
        {"one-run rectangle", 2, 2, 5, 5, false, 7, {"split_5_col_2"}},
        // A tie makes the splits the longer side: R = 4, P = 2 <= 2, so column by column.
        {"square", 1, 2, 1, 2, false, 2, {"split_1-2_col_1", "split_1-2_col_2"}},
    };
    for (const Division& row : rows) {
        auto command = Command(row.columnStart, row.columnEnd, row.splitStart, row.splitEnd);
        const auto jobs = row.byRunsPerJob ? command->SplitByRunsPerJob(row.count)
                                           : command->SplitToJobs(row.count);
        EXPECT_EQ(Names(jobs), row.expected) << row.request;
        // Equal sums catch a run that was lost or doubled in the division, which a mistake in the
        // expected names could hide.
        int runs = 0;
        for (const auto& job : jobs) runs += job->RunCount();
        EXPECT_EQ(runs, command->RunCount()) << row.request;
    }
}

TEST(VeldraCommand, JobsShareIdLoggerCommandAndInputFile) {
    CapturedLog log;
    auto command = Command(1, 3, 1, 10);
    command->setLogger(log.logger);
    const auto jobs = command->SplitToJobs(4);
    ASSERT_EQ(jobs.size(), 4);
    for (const auto& job : jobs) {
        auto* veldra = dynamic_cast<VeldraCommand*>(job.get());
        ASSERT_NE(veldra, nullptr);
        EXPECT_EQ(veldra->Id(), command->Id());
        EXPECT_EQ(veldra->logger(), log.logger);
        EXPECT_EQ(veldra->CommandItems(), command->CommandItems());
        EXPECT_EQ(veldra->InputFile(), "/farm/in.xml");
        EXPECT_EQ(veldra->ColumnStart(), 1);
        EXPECT_EQ(veldra->ColumnEnd(), 3);
    }
    EXPECT_EQ(jobs[3]->SplitStart(), 10);
    // The command itself keeps its own rectangle.
    EXPECT_EQ(command->SplitStart(), 1);
    EXPECT_EQ(command->SplitEnd(), 10);
    // Two commands never share an id; the id is a braced UUID.
    EXPECT_NE(VeldraCommand().Id(), VeldraCommand().Id());
    EXPECT_TRUE(command->Id().startsWith('{') && command->Id().endsWith('}'));
}

TEST(VeldraCommand, NoJobsForIncompleteCommandZeroCountOrEmptyRange) {
    auto reversed = Command(1, 3, 5, 4);  // split end below split start: R = 0
    EXPECT_EQ(reversed->RunCount(), 0);
    EXPECT_TRUE(reversed->SplitToJobs(2).isEmpty());
    // Both ranges reversed must not multiply into runs.
    auto bothReversed = Command(3, 1, 5, 3);
    // Unchecked, the lengths would be 1 - 3 + 1 = -1 and 3 - 5 + 1 = -1, and their product a run
    // count of 1.
    EXPECT_EQ(bothReversed->RunCount(), 0);
    EXPECT_TRUE(bothReversed->SplitToJobs(2).isEmpty());

    auto command = Command(1, 3, 1, 10);
    // Zero cannot be divided by, and a negative count must not turn into a job size, so both give
    // an empty list.
    EXPECT_TRUE(command->SplitToJobs(0).isEmpty());
    EXPECT_TRUE(command->SplitByRunsPerJob(0).isEmpty());
    EXPECT_TRUE(command->SplitToJobs(-2).isEmpty());
    EXPECT_TRUE(command->SplitByRunsPerJob(-2).isEmpty());

    VeldraCommand incomplete;
    incomplete.SetInputFile("/farm/in.xml");
    incomplete.SetInputFileExtension("xml");
    EXPECT_EQ(incomplete.RunCount(), 0);
    EXPECT_TRUE(incomplete.Arguments().isEmpty());
    EXPECT_TRUE(incomplete.SplitToJobs(3).isEmpty());
    EXPECT_TRUE(incomplete.SplitByRunsPerJob(3).isEmpty());
}

TEST(VeldraCommand, NewCommandIsCompleteWithoutSettingColumnEnd) {
    // Column end starts at 1 while the other three bounds start at -1, so setting the column start
    // is enough to complete the column range. Column 1 with splits 2 to 3 then makes two runs.
    VeldraCommand command;
    EXPECT_EQ(command.ColumnStart(), -1);
    EXPECT_EQ(command.ColumnEnd(), 1);
    EXPECT_EQ(command.SplitStart(), -1);
    EXPECT_EQ(command.SplitEnd(), -1);
    command.SetInputFile("in.xml");
    command.SetInputFileExtension("xml");
    command.SetColumnStart(1);
    command.SetSplitStart(2);
    command.SetSplitEnd(3);
    EXPECT_EQ(command.RunCount(), 2);
    EXPECT_EQ(command.Arguments(), (QStringList{"in.xml", "1:1", "2:3", "xml"}));
}

TEST(VeldraCommand, JobNames) {
    // A range with equal ends is written as one number, and the split part comes before the column
    // part although the arguments list columns first.
    EXPECT_EQ(Command(2, 2, 4, 4)->JobName(), "split_4_col_2");
    EXPECT_EQ(Command(1, 3, 1, 3)->JobName(), "split_1-3_col_1-3");
    EXPECT_EQ(Command(7, 7, 1, 12)->JobName(), "split_1-12_col_7");
    EXPECT_EQ(Command(2, 5, 9, 9)->JobName(), "split_9_col_2-5");
}

TEST(VeldraCommand, SetCommandSplitsAtBlanksOrAtQuotes) {
    struct Case {
        QString text;
        QStringList items;
    };
    // Without quotes the text is cut at blanks. Once a quote occurs, only quotes cut it: fast mode
    // stays one item, the parts are trimmed and blank parts dropped, so the fourth row gives two
    // items.
    const Case cases[] = {
        {"/site/run_veldra.sh    /site/runtime", {"/site/run_veldra.sh", "/site/runtime"}},
        {"  /a/b\t c  ", {"/a/b", "c"}},
        {"\"/opt/My Tools/veldra.sh\" fast mode", {"/opt/My Tools/veldra.sh", "fast mode"}},
        {"\"/x y/p\"  \"\"  \" q r \"", {"/x y/p", "q r"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        VeldraCommand command;
        // Set first so that the row with an empty text proves that the old items are replaced, not
        // kept.
        command.SetCommand("/old program");
        command.SetCommand(c.text);
        EXPECT_EQ(command.CommandItems(), c.items) << c.text.toStdString();
        EXPECT_EQ(command.Program(), c.items.value(0)) << c.text.toStdString();
    }
}

TEST(VeldraCommand, ArgumentsAndCommandLineOfARunScriptWithRuntimeFolder) {
    auto command = Command(1, 3, 4, 6);
    const QStringList expected{"/site/runtime", "/farm/in.xml", "1:3", "4:6", "xml"};
    EXPECT_EQ(command->Arguments(), expected);
    EXPECT_EQ(command->CommandLine(),
              "\"/site/run_veldra.sh\" \"/site/runtime\" \"/farm/in.xml\" \"1:3\" \"4:6\" \"xml\"");

    // Program alone: no fixed arguments in front.
    auto bare = Command(2, 2, 5, 5);
    bare->SetCommand("/bin/veldra");
    EXPECT_EQ(bare->CommandLine(), "\"/bin/veldra\" \"/farm/in.xml\" \"2:2\" \"5:5\" \"xml\"");
    // Incomplete: the line ends with an empty pair of quotes.
    VeldraCommand incomplete;
    incomplete.SetCommand("/bin/veldra");
    EXPECT_EQ(incomplete.CommandLine(), "\"/bin/veldra\" \"\"");
}

TEST(VeldraCommand, EmptyCommandLineIsRefusedAndLogged) {
    CapturedLog log;
    auto command = Command(1, 1, 1, 1);
    command->SetCommand("   ");
    command->setLogger(log.logger);
    try {
        command->CommandLine();
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "'remote veldra command' field is empty.");
    }
    EXPECT_EQ(log.lines, QStringList{"ERROR: 'remote veldra command' field is empty."});
}

TEST(VeldraCommand, SetArgumentsResetsTheRectangleUntilSetAgain) {
    auto command = Command(1, 3, 4, 6);
    // An empty list changes nothing: 3 columns by 3 splits are still 9 runs. A list with entries,
    // as below, puts the input file, extension and ranges back to their initial values and does
    // not keep the entries as arguments.
    command->SetArguments({});
    EXPECT_EQ(command->RunCount(), 9);

    command->SetArguments({"a", "b"});
    EXPECT_EQ(command->InputFile(), "");
    EXPECT_EQ(command->InputFileExtension(), "");
    EXPECT_EQ(command->ColumnStart(), -1);
    EXPECT_EQ(command->ColumnEnd(), 1);
    EXPECT_EQ(command->SplitStart(), -1);
    EXPECT_EQ(command->SplitEnd(), -1);
    EXPECT_TRUE(command->Arguments().isEmpty());
    EXPECT_EQ(command->RunCount(), 0);
}

TEST(CommandParamsAndSplit, DefaultsAndEngineCommandBounds) {
    auto record = harlo::CommandParamsAndSplit::create();
    EXPECT_EQ(record->splitModes, (QStringList{"Split by N runs in one job", "Split to N jobs"}));
    for (const auto* bounded :
         {&record->splitStart, &record->splitEnd, &record->columnStart, &record->columnEnd}) {
        EXPECT_EQ(bounded->minimum, 1);
        EXPECT_EQ(bounded->maximum, 1);
        EXPECT_EQ(bounded->value, 1);
    }
    EXPECT_FALSE(record->columnStartEditable);
    EXPECT_FALSE(record->columnEndEditable);
    EXPECT_EQ(record->splitMode, 0);
    EXPECT_EQ(record->n, 1);
    EXPECT_TRUE(record->SplitIntoJobs().isEmpty());

    record->SetEngineCommand(Command(2, 5, 3, 9));
    EXPECT_EQ(record->columnStart.value, 2);
    EXPECT_EQ(record->columnEnd.value, 5);
    EXPECT_EQ(record->splitStart.value, 3);
    EXPECT_EQ(record->splitEnd.value, 9);
}

TEST(CommandParamsAndSplit, SplitIntoJobsPushesValuesAndFollowsTheMode) {
    auto record = harlo::CommandParamsAndSplit::create();
    auto command = Command(1, 1, 1, 1);
    record->SetEngineCommand(command);
    // Edited in the record only; the command still holds one run until SplitIntoJobs copies the
    // values over.
    record->columnEnd.value = 3;
    record->splitEnd.value = 10;
    record->splitMode = 1;
    record->n = 4;
    EXPECT_EQ(Names(record->SplitIntoJobs()),
              (QStringList{"split_1-3_col_1-3", "split_4-6_col_1-3", "split_7-9_col_1-3",
                           "split_10_col_1-3"}));
    // The shared command itself now holds the pushed rectangle.
    EXPECT_EQ(command->ColumnEnd(), 3);
    EXPECT_EQ(command->SplitEnd(), 10);

    record->splitMode = 0;
    record->n = 5;
    // Mode 0 reads n as runs per job: 5 over 3 columns rounds up to 2 splits, so ten splits make 5
    // jobs. That this equals n is a coincidence.
    EXPECT_EQ(record->SplitIntoJobs().size(), 5);

    CapturedLog log;
    record->setLogger(log.logger);
    // One past the last index of splitModes, which has two entries.
    record->splitMode = 2;
    EXPECT_TRUE(record->SplitIntoJobs().isEmpty());
    EXPECT_EQ(log.lines, QStringList{"ERROR: Unknown split by choice.\n"});
}

}  // namespace
}  // namespace veldra
