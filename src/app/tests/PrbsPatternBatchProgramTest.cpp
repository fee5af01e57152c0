// A headless Veldra run of the built program writes the PRBS pattern of the project it runs
// before the engine starts, though another project in the folder wrote that file last.
#include "ProcessProbes.h"
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/PrbsSection.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "QStringPrinter.h"

namespace harlo {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The minimal link whose transmitter runs a PRBS 9 pattern of the given seed, kept in the
// project's section and named in the folder.
QString LinkOnPrbs(const QString& folder, const PrbsSettings& settings) {
    QString text = QString::fromLatin1(testing_process::kMinimalLink);
    const QString tx =
        "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" yloc=\"80\" "
        "tool_scope=\"veldra\" user_profile=\"2\"/>";
    EXPECT_TRUE(text.contains(tx));
    text.replace(
        tx, QStringLiteral(
                "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" "
                "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"><model name=\"TX VELDRA\">"
                "<param name=\"Coding\" gui_index=\"20\"><column no=\"1\" value=\"enable\"/>"
                "</param><param name=\"Bit stream file\" gui_index=\"21\" source=\"prbs\">"
                "<column no=\"1\" value=\"%1/PRBS9.txt\"/></param></model>"
                "<prbs><column no=\"1\" order=\"9\" seed=\"%2\" length=\"%3\" "
                "user_defined=\"true\"/></prbs></component>")
                .arg(folder, settings.seed)
                .arg(settings.length));
    return text;
}

TEST(PrbsPatternBatch, TheRunWritesItsProjectsPatternBeforeTheEngineStarts) {
    TestKey key;
    ConverterInstall install;
    QTemporaryDir dir;
    QTemporaryDir home;
    ASSERT_TRUE(key.isValid() && install.isValid() && dir.isValid() && home.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("engines")));
    // The installation's engine keeps the pattern it finds beside its input.
    const QString engine = dir.filePath("engines/run_tarsa.py");
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat \"$(dirname \"$1\")/PRBS9.txt\" > \"$0.seen\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    QSettings ini(dir.filePath("harlo.ini"), QSettings::IniFormat);
    ini.setValue("engines/veldra_scripts_dir", dir.filePath("engines"));
    ini.sync();
    QProcessEnvironment env;
    env.insert("HARLO_SETTINGS_FILE", dir.filePath("harlo.ini"));
    env.insert("HOME", home.path());
    env.insert("TMPDIR", home.path());

    const QString folder = dir.filePath("projects");
    ASSERT_TRUE(QDir().mkpath(folder));
    const PrbsSettings own{9, "000000111", 700, true};
    const QString project = folder + "/link.harloe";
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(LinkOnPrbs(folder, own), project,
                                               std::make_shared<DevNullLogger>(), true));
    // Another project of the folder wrote the pattern file last.
    QFile other(folder + "/PRBS9.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(PrbsPatternText({9, "010101111", 511, false}, false).toLatin1());
    other.close();

    const ProgramRun done =
        RunHarlo({"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project}, env);
    ASSERT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
    const QByteArray expected = PrbsPatternText(own, false).toLatin1();
    ASSERT_EQ(expected.size(), 701);
    EXPECT_EQ(Bytes(engine + ".seen"), expected);
    EXPECT_EQ(Bytes(folder + "/PRBS9.txt"), expected);
}

}  // namespace
}  // namespace harlo
