/*
 * Turns program launches into ssh invocations and checks the result, with a stub script in the
 * place of ssh that writes the words it receives to a file. The fixture points one process at the
 * stub and passes the record path through the child's environment. A test starts the process,
 * waits for its end and compares the recorded words one by one. Refused starts are judged by their
 * log lines instead.
 */
#include "TestSupport.h"

#include "engine_runs/ExternalProcessSsh.h"

#include <gtest/gtest.h>

namespace harlo {
namespace {

using test::CapturedLog;
using test::ReadLines;
using test::SpinUntil;
using test::StubPath;

// Recorded words are compared position by position, so the order here has to match the default
// options exactly. BatchMode=yes makes ssh fail rather than wait for a typed password.
const QStringList kLinuxOptions{
    "-o", "PreferredAuthentications=gssapi-with-mic,publickey,keyboard-interactive,password", "-q",
    "-o", "BatchMode=yes"};

// Declaration order matters. The record path is built from dir, and process is destroyed before
// owner, so it leaves its parent in time; the other way round the parent would try to delete a
// member object.
struct SshFixture : ::testing::Test {
    QTemporaryDir dir;
    QString record = dir.path() + "/args.txt";
    QObject owner;
    CapturedLog log;
    ExternalProcessSsh process{&owner};

    void SetUp() override {
        process.setLogger(log.logger);
        process.sshProgram = StubPath("record_args.sh");
        process.remoteHost = "alice@farm-01.site";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The stub learns its output path from this variable. It is added to a copy of the system
        // environment, so the child still has PATH and the rest.
        env.insert("RECORD_FILE", record);
        process.setEnvironment(env);
    }
};

TEST_F(SshFixture, DefaultOptionsAreTheOpenSshForm) {
    // A second object is needed because SetUp has already replaced the ssh program of the
    // fixture's own process.
    ExternalProcessSsh fresh(&owner);
    EXPECT_EQ(fresh.sshOptions, kLinuxOptions);
    EXPECT_FALSE(fresh.sshProgram.toString().isEmpty());
    EXPECT_TRUE(fresh.connectionLineFirst);
}

TEST_F(SshFixture, ProgramRunsOnTheHostAndRestartDoesNotWrapTwice) {
    process.setProgram("tvjob");
    process.setArguments({"a b", "c"});
    // "--" ends ssh's option parsing, so what follows is read as host and command. "a b" has to
    // arrive as one word, not as two.
    const QStringList expected =
        kLinuxOptions + QStringList{"--", "alice@farm-01.site", "tvjob", "a b", "c"};
    // The second run would record the options and the host twice if Start kept the wrapped command
    // as the program. For the same reason program() must still give "tvjob" afterwards.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(process.Start());
        ASSERT_EQ(process.WaitForFinished(10000), 0);
        EXPECT_EQ(ReadLines(record), expected) << "run " << run;
    }
    EXPECT_EQ(process.program(), "tvjob");
}

TEST_F(SshFixture, CommandLineBecomesOneSshCommandLine) {
    process.setCommandLine("ls");
    ASSERT_TRUE(process.Start());
    ASSERT_EQ(process.WaitForFinished(10000), 0);
    EXPECT_EQ(ReadLines(record), (kLinuxOptions + QStringList{"--", "alice@farm-01.site", "ls"}));
    // The log quotes the ssh program and each option, while "--", the host and the command follow
    // unquoted. The two checks together cover both ends of that line.
    EXPECT_TRUE(log.lines.first().startsWith("INFO: starting: \"" + StubPath("record_args.sh") +
                                             "\" \"-o\" \"PreferredAuthentications="));
    EXPECT_TRUE(log.lines.first().endsWith("\"-q\" \"-o\" \"BatchMode=yes\" -- alice@farm-01.site ls\n"));
}

TEST_F(SshFixture, BadHostIsRefusedAndNothingStarts) {
    // These names begin with '-' (also after the '@'), lack the user before '@', or hold blanks, a
    // line break or shell characters.
    const QString hosts[] = {"-oProxyCommand=touch /tmp/owned", "host;rm -rf x", "a b",
                             "@host", "user@-x", "$(id)", "host\nls"};
    process.setProgram("tvjob");
    for (const QString& host : hosts) {
        // Clearing per host lets the size check below prove that a refusal logs exactly one line.
        log.lines.clear();
        process.remoteHost = host;
        EXPECT_FALSE(process.Start()) << host.toStdString();
        EXPECT_EQ(process.child(), nullptr);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith("ERROR: Invalid remote host for ssh: '" + host));
    }
}

TEST_F(SshFixture, SettingsAreCheckedInOrder) {
    struct Case {
        std::function<void(ExternalProcessSsh&)> change;
        QString message;
    };
    // Each case spoils one setting of an otherwise complete process. The scp program is required
    // as well, although this start goes through ssh.
    const Case cases[] = {
        {[](ExternalProcessSsh& p) { p.setProgram(""); }, "No program or command to start was specified.\n"},
        {[](ExternalProcessSsh& p) { p.sshProgram = QString(); }, "No ssh executable program was specified.\n"},
        {[](ExternalProcessSsh& p) { p.scpProgram = QString(); }, "No scp executable program was specified.\n"},
        {[](ExternalProcessSsh& p) { p.remoteHost = QVariant(); }, "No remote host for ssh was specified.\n"},
    };
    for (const Case& c : cases) {
        ExternalProcessSsh p(&owner);
        CapturedLog caseLog;
        p.setLogger(caseLog.logger);
        p.setProgram("tvjob");
        p.remoteHost = "farm";
        c.change(p);
        EXPECT_FALSE(p.Start());
        // Comparing with a one-element list also shows that checking ends at the first problem.
        EXPECT_EQ(caseLog.lines, QStringList{"ERROR: " + c.message});
    }
}

TEST_F(SshFixture, ShellWindowRunsAPrivateScriptOfQuotedWords) {
    test::ProcTempDir temp;
    QTemporaryDir settingsDir;
    const QString settings = settingsDir.path() + "/harlo.ini";
    {
        QFile ini(settings);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[console]\nterminal=" + StubPath("record_args.sh") + "\n").toUtf8());
    }
    // The terminal is taken from the settings file, and here the stub plays the terminal. Both
    // variables go into the test's own environment, so they are removed again at the end.
    qputenv("HARLO_SETTINGS_FILE", settings.toUtf8());
    qputenv("RECORD_FILE", record.toUtf8());
    ASSERT_TRUE(process.StartInShellWindow("tvfeeder \"task file.txt\"; echo 'done'"));
    // Polling for all three words avoids reading a record that the stub has only half written.
    ASSERT_TRUE(SpinUntil([&] { return ReadLines(record).size() == 3; }));
    const QStringList args = ReadLines(record);
    EXPECT_EQ(args.mid(0, 2), (QStringList{"-e", "/bin/sh"}));
    const QStringList script = ReadLines(args[2]);
    const QString ssh = "'" + StubPath("record_args.sh") +
                        "' '-o' 'PreferredAuthentications=gssapi-with-mic,publickey,"
                        "keyboard-interactive,password' '-q' '-o' 'BatchMode=yes' '--' "
                        "'alice@farm-01.site' ";
    ASSERT_EQ(script.size(), 4);
    EXPECT_EQ(script[0], "#!/bin/sh");
    EXPECT_EQ(script[1], ssh + "'echo'");
    // Inside single quotes a quote is written as '\'' (close, escaped quote, reopen), so echo
    // 'done' becomes echo '\''done'\'' and one more quote ends the word. Double quotes need no
    // change.
    EXPECT_EQ(script[2], ssh + "'tvfeeder \"task file.txt\"; echo '\\''done'\\'''");
    // Replacing the script with a shell keeps the window open after the command; /bin/sh is used
    // when SHELL is unset or empty.
    EXPECT_EQ(script[3], "exec \"${SHELL:-/bin/sh}\"");
    qunsetenv("HARLO_SETTINGS_FILE");
    qunsetenv("RECORD_FILE");
}

}  // namespace
}  // namespace harlo
