// Pre-run checks over a small project whose values all pass until a test spoils one.
#include "TestSupport.h"

#include "engine_runs/PreSimulationChecker.h"
#include "framework/HarloProjectXml.h"
#include "framework/VeldraProjectAccessor.h"

#include <QRegularExpression>

#include <QDomDocument>

#include <gtest/gtest.h>

namespace veldra {
namespace {

using harlo::test::CapturedLog;

// One question put to the user, kept so that tests can check both how many came and what they
// said.
struct Call {
    QString title;
    QString text;
};

// The column count of the first param with this name; -1 when there is none.
int ColumnsOf(const QDomDocument& document, const QString& name) {
    // A param that exists without columns gives 0, which differs from -1 for a param that is not
    // there. The stripping test relies on that difference.
    const QDomNodeList params = document.elementsByTagName("param");
    for (int i = 0; i < params.count(); ++i)
        if (params.item(i).toElement().attribute("name") == name)
            return params.item(i).toElement().elementsByTagName("column").count();
    return -1;
}

// A test first spoils values in document_, then builds a project from it with Project() and passes
// that to Run(). The checker's log lines, highlight calls and questions are collected in the
// members, where the test reads them. Tests with several cases clear what they compare between
// runs, since the collections go on growing.
class PreSimulationCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The project XML names this script as its engine and "work" as its work folder. Both must
        // exist, or the engine and path checks would fail before the value under test is reached.
        Touch("run_veldra.py");
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("work")));
        ASSERT_TRUE(document_.setContent(ProjectXml()));
    }

    // An empty file is enough where a test only needs the path to exist.
    void Touch(const QString& name) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString ProjectXml() const {
        const QString root = dir_.path();
        // arg() fills in the numbered %1 and leaves %STEPS% alone, which stays as a reference to
        // the split variable. The files ctle.txt and loss.s4p are not created, but no check asks
        // for them while the CTLE mode is "off" and the channel type is "S-parameter". The empty
        // inductance of TX is no error either, as it gets a default.
        return QString(R"(<HARLO columns="2">
<environment veldra="%1/run_veldra.py" veldra_workdir="work"><linux_tolvar linux_work_directory="%1/farm"/></environment>
<settings><simulation>
 <param name="Steps per UI" gui_index="19"><column no="1" value="%STEPS%"/></param>
 <param name="Impulse response step size" gui_index="18"><column no="1" value="1e-12"/></param>
 <param name="TX coding" gui_index="20"><column no="1" value="disable"/></param>
 <param name="Code table" gui_index="21"><column no="1" value=""/></param>
 <param name="CTLE mode" gui_index="80"><column no="1" value="off"/></param>
 <param name="CTLE file" gui_index="81"><column no="1" value="~/ctle.txt"/></param>
 <param name="AGC mode" gui_index="140"><column no="1" value="analytical"/></param>
 <param name="Clocking simulation method"><column no="1" value="analytical"/></param>
 <param name="Signaling simulation method"><column no="1" value="analytical"/></param>
 <param name="FullEQ selector" gui_index="162"><column no="1" value="builtin"/></param>
 <param name="FullEQ files" gui_index="163"><column no="1" value=""/></param>
 <param name="AGC selector" gui_index="92"><column no="1" value="builtin"/></param>
</simulation></settings>
<topology>
 <component name="TX" type="TX">
  <param name="mode" gui_index="11"><column no="1" value="v"/></param>
  <param name="mag" gui_index="12"><column no="1" value="1"/></param>
  <param name="L" gui_index="13"><column no="1" value=""/></param>
  <param name="R1" gui_index="14"><column no="1" value="50"/></param>
  <param name="R2" gui_index="15"><column no="1" value="50"/></param>
  <param name="C" gui_index="73"><column no="1" value="1p"/></param>
 </component>
 <component name="RX" type="RX">
  <param name="L" gui_index="70"><column no="1" value="0"/></param>
  <param name="R1" gui_index="71"><column no="1" value="50"/></param>
  <param name="R2" gui_index="72"><column no="1" value="50"/></param>
 </component>
 <component name="CH" type="DataChannel">
  <param name="Channel type" gui_index="10"><column no="1" value="S-parameter"/></param>
  <param name="Range" gui_index="74"><column no="1" value="0:1:2"/></param>
  <param name="Loss" gui_index="66"><column no="1" value="~/loss.s4p"/></param>
  <param name="CCI count" gui_index="52"><column no="1" value="0"/></param>
  <param name="CCI files" gui_index="67"><column no="1" value=""/></param>
  <param name="CCI nodes" gui_index="54"><column no="1" value=""/></param>
  <param name="Data channel model 1 path"><column no="1" value="m1"/></param>
  <param name="Data channel model 2 path"><column no="1" value="m2"/></param>
  <param name="Data channel model 3 path"><column no="1" value="m3"/><column no="2" value="m3b"/></param>
 </component>
</topology>
<variables/></HARLO>)")
            .arg(root);
    }

    // The project with its steps per UI given per split (empty value = the failing split).
    std::unique_ptr<harlo::HarloProjectXml> Project(const QStringList& stepsPerSplit = {"8", "8", "8"}) {
        auto project = std::make_unique<harlo::HarloProjectXml>(
            document_, dir_.filePath("link.harloe"), log_.logger);
        harlo::SplitVariablesTable* table = project->splitVariablesTable();
        table->AddVariable("STEPS");
        for (int split = 1; split <= stepsPerSplit.size(); ++split) {
            // The first split is there already, so one is added only from the second value on.
            // Three values therefore need two calls to AddVarSplit.
            if (split > 1) table->AddVarSplit();
            table->Set(stepsPerSplit[split - 1], "STEPS", split);
        }
        return project;
    }

    // Changes the first column of the first matching param and stops there. An empty component
    // name matches a param anywhere, which suits the simulation settings. An index that is not
    // found fails the test instead of leaving the document silently unspoiled.
    void SetValue(const QString& component, int guiIndex, const QString& value) {
        QDomNodeList params = document_.elementsByTagName("param");
        for (int i = 0; i < params.count(); ++i) {
            QDomElement param = params.item(i).toElement();
            if (param.attribute("gui_index").toInt() != guiIndex) continue;
            if (!component.isEmpty() &&
                param.parentNode().toElement().attribute("name") != component)
                continue;
            param.firstChildElement("column").setAttribute("value", value);
            return;
        }
        FAIL() << "no parameter " << guiIndex;
    }

    // A parameter the fixture lacks: under the simulation settings or in a component.
    void AddParam(const QString& component, int guiIndex, const QString& value) {
        // The new param goes to the simulation settings unless a component of the given name is
        // found, which then takes over as owner.
        QDomElement owner = document_.documentElement()
                                .firstChildElement("settings")
                                .firstChildElement("simulation");
        if (!component.isEmpty()) {
            const QDomNodeList components = document_.elementsByTagName("component");
            for (int i = 0; i < components.count(); ++i)
                if (components.item(i).toElement().attribute("name") == component)
                    owner = components.item(i).toElement();
        }
        QDomElement param = document_.createElement("param");
        // The generated name, such as p93 for index 93, only has to differ from the others.
        param.setAttribute("name", QString("p%1").arg(guiIndex));
        param.setAttribute("gui_index", guiIndex);
        QDomElement column = document_.createElement("column");
        column.setAttribute("no", 1);
        column.setAttribute("value", value);
        param.appendChild(column);
        owner.appendChild(param);
    }

    // Columns start at 1. Note that lastSplit comes before firstSplit, so the defaults cover
    // column 1 and split 1. Simulation type 0 is a local run and 1 a farm run. The answer is given
    // to every question: false ends the check, true means ignore and go on.
    bool Run(harlo::HarloProjectXml* project, int simulationType = 0, bool answer = false,
             int lastColumn = 1, int lastSplit = 1, int firstSplit = 1, bool oneStep = false) {
        PreSimulationChecker checker(project, 1, lastColumn, firstSplit, lastSplit, log_.logger);
        return checker.CheckRange(
            simulationType, oneStep,
            [this](const QString& label, bool on, int place) {
                // Each highlight is stored as label:on:place, so "Steps per UI:1:1" is a field
                // switched on and "Steps per UI:0:1" the same field switched off.
                highlights_ << QString("%1:%2:%3").arg(label).arg(on).arg(place);
            },
            [this, answer](const QString& title, const QString& text, int) {
                calls_.push_back({title, text});
                return answer;
            });
    }
    QStringList Lines(const QString& prefix) const {
        // The pattern is anchored and escaped, so only lines that begin with the literal prefix
        // are returned and not those that merely contain it.
        return log_.lines.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

    QTemporaryDir dir_;
    QDomDocument document_;
    CapturedLog log_;
    QStringList highlights_;
    std::vector<Call> calls_;
};

TEST_F(PreSimulationCheckerTest, ChecksColumnsOuterSplitsInnerAndStopsAtFirstFailure) {
    auto project = Project({"8", "8", "8"});
    // Two columns and three splits give six checks, with the split counting up fastest.
    EXPECT_TRUE(Run(project.get(), 0, false, 2, 3)) << log_.joined().toStdString();
    const QStringList expected{"INFO: Pre-simulation validation on column=1 and split=1\n",
                               "INFO: Pre-simulation validation on column=1 and split=2\n",
                               "INFO: Pre-simulation validation on column=1 and split=3\n",
                               "INFO: Pre-simulation validation on column=2 and split=1\n",
                               "INFO: Pre-simulation validation on column=2 and split=2\n",
                               "INFO: Pre-simulation validation on column=2 and split=3\n"};
    EXPECT_EQ(Lines("INFO: Pre-simulation"), expected);

    log_.lines.clear();
    // The second split has no value. Only the checks of column 1 with splits 1 and 2 are
    // announced, and column 2 is never reached.
    auto failing = Project({"8", "", "8"});
    harlo::VeldraProjectAccessor accessor(*failing);
    // The accessor is read before and after the run, because the checker must leave the project's
    // default column as it found it even when it stops early.
    const int before = accessor.DefaultColumn();
    EXPECT_FALSE(Run(failing.get(), 0, false, 2, 3));
    EXPECT_EQ(Lines("INFO: Pre-simulation"), expected.mid(0, 2));
    EXPECT_EQ(Lines("FATAL:"), QStringList{"FATAL: Steps Per UI Error::Steps per UI is empty. "
                                           "Please provide a value\n"});
    // The field is highlighted for the report and switched off again afterwards, so no mark stays
    // behind.
    EXPECT_EQ(highlights_, (QStringList{"Steps per UI:1:1", "Steps per UI:0:1"}));
    EXPECT_EQ(accessor.DefaultColumn(), before);
}

TEST_F(PreSimulationCheckerTest, EmptyRangeRunsNothing) {
    auto project = Project();
    // The first split is 2 and the last is 1, so there is nothing to check. An empty range counts
    // as failure, yet nothing is logged or asked.
    EXPECT_FALSE(Run(project.get(), 0, false, 1, 1, 2));
    EXPECT_TRUE(Lines("INFO: Pre-simulation").isEmpty());
    EXPECT_TRUE(calls_.empty());
    // A missing project is refused in the constructor, before any check can use it.
    EXPECT_THROW(PreSimulationChecker(nullptr, 1, 1, 1, 1, log_.logger), std::invalid_argument);
}

TEST_F(PreSimulationCheckerTest, EngineSettingForms) {
    // A plain file stands for the launcher and a folder for the runtime; the cases tell them apart
    // by that.
    Touch("veldra_bin");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("runtime")));
    const QString d = dir_.path();
    // The setting is a launcher, optionally followed by a runtime folder. The first word must be
    // an existing file: a folder there is reported as a missing executable, even when a good
    // runtime folder follows. A second word that does not exist has its own message, and a third
    // word is refused. Two blanks between the words count as one separator.
    const struct {
        QString setting;
        bool passes;
        QString fatal;
    } cases[] = {
        {d + "/run_veldra.py", true, ""},
        {d + "/missing.py", false,
         "VELDRA Binary Not Found::" + d +
             "/missing.py is not accessible: Environment Settings "
             "\u203a veldra names it, and it was looked for as " +
             d +
             "/missing.py. Set the "
             "engine's launch script (and its runtime folder, after a blank) there, or install the "
             "engine and press \"Set Default\" there; " +
             InstalledEngineWhere() + "."},
        // A launcher alone, as Set Default writes it, is an engine like any other.
        {d + "/veldra_bin", true, ""},
        {d + "/runtime", false,
         "VELDRA Binary Is Missing In The Path::" + d + "/runtime is missing the executable"},
        // Runs of blanks separate the two words, as in every reading of the setting.
        {d + "/veldra_bin  " + d + "/runtime", true, ""},
        {d + "/veldra_bin " + d + "/runtime " + d + "/runtime", false,
         "Zorvic Runtime Is Missing::Please add zorvic runtime to VELDRA path"},
        {d + "/veldra_bin " + d + "/runtime", true, ""},
        {d + "/runtime " + d + "/runtime", false,
         "VELDRA Binary Is Missing In The Path::" + d + "/runtime is missing the executable"},
        {d + "/veldra_bin " + d + "/nort", false,
         "Zorvic Runtime Not Found::" + d + "/nort is not accessible"},
    };
    for (const auto& c : cases) {
        log_.lines.clear();
        // The attribute has to be written before the project is built from the document.
        document_.documentElement().firstChildElement("environment").setAttribute("veldra", c.setting);
        auto project = Project();
        EXPECT_EQ(Run(project.get()), c.passes) << c.setting.toStdString();
        // Joining the lines lets an empty text mean "no fatal line". The engine messages end
        // without a line break, unlike those about single values.
        EXPECT_EQ(Lines("FATAL:").join(""), c.fatal.isEmpty() ? "" : "FATAL: " + c.fatal)
            << c.setting.toStdString();
    }
}

// No engine at all (what Set Default writes when the installation has none): the message says
// what is missing, where it was looked for and where to set it.
TEST_F(PreSimulationCheckerTest, NoEngineSaysWhatWhereAndHow) {
    const QByteArray previous = qgetenv("HARLO_SETTINGS_FILE");
    const QString ini = dir_.filePath("site.ini");
    {
        // The file must be closed before the checker reads it, so the writing has a block of its
        // own.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The folder is written as site/bin/.. but reported as site, so the message shows the
        // cleaned path.
        file.write("[engines]\nveldra_scripts_dir=" + dir_.filePath("site/bin/..").toUtf8() + "\n");
    }
    // Two installations are tried: one names an engine folder without the script, the other points
    // to a settings file that does not exist. In the second case the message gets an extra
    // sentence saying why the file was not used.
    const struct {
        QByteArray settings;
        QString where;
        QString settingsProblem;  // what follows the message; empty for a usable file
    } cases[] = {
        {ini.toLocal8Bit(),
         "the installation's engine folder " + dir_.filePath("site") + " holds no run_tarsa.py",
         QString()},
        {dir_.filePath("none.ini").toLocal8Bit(),
         "the installation names no engine folder (setting engines/veldra_scripts_dir)",
         " The installation settings file " + dir_.filePath("none.ini") +
             " named by HARLO_SETTINGS_FILE could not be used: it does not exist; every "
             "setting took its default."},
    };
    for (const auto& c : cases) {
        qputenv("HARLO_SETTINGS_FILE", c.settings);
        // A setting of blanks alone must be treated like an empty one.
        for (const QString& setting : {QString(), QStringLiteral("  ")}) {
            log_.lines.clear();
            document_.documentElement()
                .firstChildElement("environment")
                .setAttribute("veldra", setting);
            auto project = Project();
            // The checker is built here directly, since Run() would not give access to
            // LastProblem().
            PreSimulationChecker checker(project.get(), 1, 1, 1, 1, log_.logger);
            // Both callbacks are null, so this report has to work without any user interface.
            EXPECT_FALSE(checker.CheckRange(0, false, nullptr, nullptr));
            const QString expected =
                "VELDRA Engine Not Found::No Veldra engine is set for this project: Environment "
                "Settings \u203a veldra is empty, and " +
                c.where +
                ". Set the engine's launch script (and its runtime folder, after a blank) under "
                "Environment Settings \u203a veldra, or install the engine and press \"Set "
                "Default\" there." +
                c.settingsProblem;
            EXPECT_EQ(Lines("FATAL:").join(""), "FATAL: " + expected);
            // LastProblem() holds the same text as the log line without its level, ready to be
            // shown elsewhere.
            EXPECT_EQ(checker.LastProblem(), expected);
        }
    }
    qputenv("HARLO_SETTINGS_FILE", previous);
}

TEST_F(PreSimulationCheckerTest, FarmRunCreatesTheLinuxWorkFolder) {
    auto project = Project();
    // The farm folder does not exist before the run. A check of type 1 creates it from the
    // linux_work_directory attribute.
    EXPECT_TRUE(Run(project.get(), 1)) << log_.joined().toStdString();
    EXPECT_TRUE(QFileInfo(dir_.filePath("farm")).isDir());
}

TEST_F(PreSimulationCheckerTest, MissingFileMessagesAndIgnoreAll) {
    // This mode makes the CTLE file necessary; with "off" the missing file went unnoticed.
    SetValue("", 80, "frequency table");
    {
        auto project = Project();
        EXPECT_FALSE(Run(project.get()));
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].title, "CTLE File Not Found");
        // "~/ctle.txt" is resolved against the work folder, and the message shows the full path.
        EXPECT_EQ(calls_[0].text, dir_.filePath("work/ctle.txt") + " in RX is not accessible");
    }
    // Ignore all: the run goes on over every split, and no further file is looked at.
    calls_.clear();
    auto project = Project();
    // One question for three splits: answering it with true silences the file checks of the later
    // splits too.
    EXPECT_TRUE(Run(project.get(), 1, true, 1, 3));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(PreSimulationCheckerTest, LocalRunDropsSurplusModelPathsAndFillsDefaults) {
    // Together with the transmitter inductance, which is empty from the start, this makes two
    // values that the check fills in.
    SetValue("CH", 74, "");
    auto project = Project();
    EXPECT_TRUE(Run(project.get(), 1)) << log_.joined().toStdString();
    const auto columnsOf = [&](const QString& name) {
        return ColumnsOf(*project->document(), name);
    };
    EXPECT_EQ(columnsOf("Data channel model 3 path"), 2) << "a farm run keeps them";
    // Missing values with a usable default are warnings, not failures, and come in the order in
    // which they are checked: the driver first, then the channel range.
    EXPECT_EQ(Lines("WARNING:"),
              (QStringList{"WARNING: S-parameter Driver & Termination Error::TX inductance is "
                           "empty. Setting it to '0'\n",
                           "WARNING: Data Channel Frequency Range Error::Data channel frequency "
                           "range is empty. Setting it to '0:10e6:100e9'\n"}));
    harlo::VeldraProjectAccessor accessor(*project);
    // The defaults are written into the project itself, so they can be read back after the run.
    EXPECT_EQ(accessor.ParamValue(13, "TX", 1, false), "0");
    EXPECT_EQ(accessor.ParamValue(74, "CH", 1, false), "0:10e6:100e9");

    // A local run checks without touching the open project; its run copy loses the surplus.
    EXPECT_TRUE(Run(project.get(), 0));
    EXPECT_EQ(columnsOf("Data channel model 2 path"), 1);
    EXPECT_EQ(columnsOf("Data channel model 3 path"), 2);
    // A deep copy is needed, since QDomDocument shares its nodes on a plain copy and the stripping
    // would then change the original as well.
    QDomDocument runCopy = document_.cloneNode(true).toDocument();
    veldra::StripSurplusDataChannelModels(runCopy);
    EXPECT_EQ(columnsOf("Data channel model 3 path"), 2);
    const auto copyColumnsOf = [&](const QString& name) { return ColumnsOf(runCopy, name); };
    EXPECT_EQ(copyColumnsOf("Data channel model 1 path"), 1);
    // The result is 0 and not -1: models 2 and 3 lose their columns while the params themselves
    // remain. Only model 1 keeps its value.
    EXPECT_EQ(copyColumnsOf("Data channel model 2 path"), 0);
    EXPECT_EQ(copyColumnsOf("Data channel model 3 path"), 0);
}

TEST_F(PreSimulationCheckerTest, CodeTableIsAskedEvenAfterIgnoreAll) {
    // A coding other than "disable" makes the code table file necessary.
    SetValue("", 20, "8b10b");
    SetValue("", 21, "~/codes.txt");
    SetValue("", 80, "frequency table");  // its missing file is skipped once ignoring
    auto project = Project();
    // Answering true does not silence this question, so three splits ask three times. The CTLE
    // file, missing as well, is never reported, because the first code table answer has already
    // switched off the other file checks.
    EXPECT_TRUE(Run(project.get(), 0, true, 1, 3)) << log_.joined().toStdString();
    ASSERT_EQ(calls_.size(), 3u);
    for (const Call& call : calls_) {
        EXPECT_EQ(call.title, "Code Table File Not Found");
        EXPECT_EQ(call.text, dir_.filePath("work/codes.txt") + " in TX is not accessible");
    }
    // Answered "no": the run stops at the first.
    calls_.clear();
    auto again = Project();
    // With false the second and third split are not reached.
    EXPECT_FALSE(Run(again.get(), 0, false, 1, 3));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(PreSimulationCheckerTest, MissingLossFileIsReported) {
    // The loss file is looked at for this channel type only; the fixture's "S-parameter" type
    // passes without it.
    SetValue("CH", 10, "Channel file");
    auto project = Project();
    EXPECT_FALSE(Run(project.get()));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].title, "Data Insertion Loss File Not Found");
    EXPECT_EQ(calls_[0].text, "Data insertion loss file " + dir_.filePath("work/loss.s4p") +
                                  " in Data Channel is not accessible");
}

TEST_F(PreSimulationCheckerTest, OneStepSynthesisNeedsNodesThenSkipsTheChannel) {
    SetValue("CH", 10, "Channel file");  // its loss file is missing
    // Two marks make the channel one that is to be synthesized: the from_channel_builder attribute
    // on its type and a DOVEL element inside the component.
    QDomNodeList params = document_.elementsByTagName("param");
    for (int i = 0; i < params.count(); ++i)
        if (params.item(i).toElement().attribute("gui_index") == "10")
            params.item(i).toElement().setAttribute("from_channel_builder", "1");
    QDomNodeList components = document_.elementsByTagName("component");
    for (int i = 0; i < components.count(); ++i)
        if (components.item(i).toElement().attribute("name") == "CH")
            components.item(i).appendChild(document_.createElement("DOVEL"));
    // These two rows hold the node assignment. One of them is filled and the other left empty,
    // which is enough to be refused.
    AddParam("CH", 62, "isi");
    AddParam("CH", 63, "");
    {
        auto project = Project();
        EXPECT_FALSE(Run(project.get(), 0, false, 1, 1, 1, true));
        EXPECT_EQ(Lines("FATAL:"), QStringList{"FATAL: Channel Synthesis Error::Please specify the "
                                               "ISI/xtalk node assignment first\n"});
    }
    log_.lines.clear();
    // With both rows filled, the one-step run passes although the loss file is still missing, as
    // the synthesis would only produce it later.
    SetValue("CH", 63, "xt");
    auto project = Project();
    EXPECT_TRUE(Run(project.get(), 0, false, 1, 1, 1, true)) << log_.joined().toStdString();
    EXPECT_TRUE(calls_.empty()) << "the loss file is not looked at";
    // Without one-step the same channel is checked as usual.
    auto plain = Project();
    // The marks on the channel are not enough by themselves: without the one-step flag the missing
    // loss file is asked about again.
    EXPECT_FALSE(Run(plain.get()));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(PreSimulationCheckerTest, DriverMagnitudeAndTerminationFatals) {
    const QString undefined =
        "FATAL: S-parameter Driver & Termination Error::S-parameter driver & termination is not "
        "defined. Please define ";
    // Each case empties one row. An empty driver magnitude has its own wording, while R1 and C of
    // the transmitter and R2 of the receiver are all reported as termination of their component.
    const struct {
        const char* component;
        int guiIndex;
        QString fatal;
    } cases[] = {
        {"TX", 12, undefined + "data channel driver magnitude in TX\n"},
        {"TX", 14, undefined + "termination in TX\n"},
        {"TX", 73, undefined + "termination in TX\n"},
        {"RX", 72, undefined + "termination in RX\n"},
    };
    for (const auto& c : cases) {
        // The document is set up afresh for each case; otherwise an earlier empty row would be
        // reported first and hide the one under test.
        ASSERT_TRUE(document_.setContent(ProjectXml()));
        SetValue(c.component, c.guiIndex, "");
        log_.lines.clear();
        auto project = Project();
        EXPECT_FALSE(Run(project.get())) << c.guiIndex;
        EXPECT_EQ(Lines("FATAL:"), QStringList{c.fatal}) << c.guiIndex;
    }
}

TEST_F(PreSimulationCheckerTest, AgcAndDfeValuesWhenNotAnalytical) {
    const struct {
        int guiIndex;
        QString value;
        bool withAmi;
        QString fatal;
    } cases[] = {
        {0, "", false, ""},
        {93, "", false,
         "FATAL: Target Signal Magnitude Is Empty::Please provide a value for 'Target signal "
         "magnitude' in AGC\n"},
        {100, "0", false,
         "FATAL: DFE Tap Number Error::Please provide a value greater than 0 for DFE tap number\n"},
        {100, "x", false,
         "FATAL: DFE Tap Number Error::Please provide a value greater than 0 for DFE tap number\n"},
        {100, "0", true, ""},
        {101, "", false,
         "FATAL: DFE Tap Placement Is Empty::Please provide a value for DFE tap placement\n"},
        {103, "", false,
         "FATAL: DFE Tap Coefficient Is Empty::Please provide a value for DFE tap coefficient\n"},
    };
    // Each round fills the needed rows with good values and spoils one. Index 0 matches no row, so
    // the first case proves that the unspoiled set passes.
    for (const auto& c : cases) {
        ASSERT_TRUE(document_.setContent(ProjectXml()));
        // Any AGC mode but "analytical" would do here only if the checks treat it so;
        // "statistical" is one that switches them on.
        SetValue("", 140, "statistical");
        AddParam("", 93, c.guiIndex == 93 ? c.value : "0.4");
        AddParam("", 100, c.guiIndex == 100 ? c.value : "2");
        AddParam("", 101, c.guiIndex == 101 ? c.value : "1 2");
        // The tap coefficients belong to the receiver, whereas the three rows before are
        // simulation settings.
        AddParam("RX", 103, c.guiIndex == 103 ? c.value : "0.1 0.05");
        // With an ami element in the receiver, a tap number of 0 is accepted, though the same
        // number fails without it. Text such as "x" is handled like a number that is not above 0.
        if (c.withAmi) {
            QDomNodeList components = document_.elementsByTagName("component");
            for (int i = 0; i < components.count(); ++i)
                if (components.item(i).toElement().attribute("name") == "RX")
                    components.item(i).appendChild(document_.createElement("ami"));
        }
        log_.lines.clear();
        auto project = Project();
        EXPECT_EQ(Run(project.get()), c.fatal.isEmpty())
            << c.guiIndex << " " << c.value.toStdString();
        EXPECT_EQ(Lines("FATAL:").join(""), c.fatal) << c.guiIndex << " " << c.value.toStdString();
    }
    // "analytical" switches the block off.
    ASSERT_TRUE(document_.setContent(ProjectXml()));
    // The fresh document has the AGC mode at "analytical" again, so an empty signal magnitude is
    // no longer a problem.
    AddParam("", 93, "");
    log_.lines.clear();
    auto project = Project();
    EXPECT_TRUE(Run(project.get())) << log_.joined().toStdString();
}

TEST_F(PreSimulationCheckerTest, ChannelFileCrosstalkLists) {
    // The loss file must exist here, or the check would stop at it before reaching the crosstalk
    // lists.
    Touch("work/loss.s4p");
    Touch("a.s4p");
    Touch("b.s4p");
    SetValue("CH", 10, "Channel file");
    // The count is given in list form; "[2]" is read as 2 crosstalk inputs.
    SetValue("CH", 52, "[2]");
    const QString a = dir_.filePath("a.s4p"), b = dir_.filePath("b.s4p");
    // With a count of 2, two files and two nodes pass. A single node "[n1]" is too short, so the
    // message speaks of all inputs. In "n1,,n3" the second item is empty, so input 2 is named. A
    // missing file leads to a question instead of a fatal line.
    const struct {
        QString files;
        QString nodes;
        bool passes;
        QString report;
    } cases[] = {
        {"[" + a + " " + b + "]", "{'n1','n2'}", true, ""},
        {"[" + a + " " + b + "]", "[n1]", false,
         "FATAL: CCI Node Is Empty::Please provide a value for all Data Channel CCIs\n"},
        {"[" + a + " " + b + "]", "n1,,n3", false,
         "FATAL: CCI Node Is Empty::Please provide a value for Data Channel CCI2 node\n"},
        {a + "," + dir_.filePath("gone.s4p"), "n1,n2", false, "Data CCI File Not Found"},
    };
    for (const auto& c : cases) {
        log_.lines.clear();
        calls_.clear();
        SetValue("CH", 67, c.files);
        SetValue("CH", 54, c.nodes);
        auto project = Project();
        EXPECT_EQ(Run(project.get()), c.passes) << c.nodes.toStdString();
        // A failure shows either as a fatal line or as a question, so joining both lets one
        // expected text cover each case.
        const QString seen = Lines("FATAL:").join("") + (calls_.empty() ? "" : calls_[0].title);
        EXPECT_EQ(seen, c.report) << c.nodes.toStdString();
    }
}

// The channel behind a repeater reads its driver rows from the repeater by its name, whatever
// the repeater is called; without a repeater the report names the type.
TEST_F(PreSimulationCheckerTest, DriverRowsComeFromTheRepeaterForIndexedChannels) {
    QDomElement topology = document_.documentElement().firstChildElement("topology");
    QDomElement channel = topology.lastChildElement("component");
    // The fixture's channel is renamed to an indexed name, which makes it a channel that sits
    // behind a repeater.
    channel.setAttribute("name", "CHa1");
    // Without driver rows the first row missed is the driver mode, and the message names the place
    // where it was looked for: the repeater's own name, REP or RRR, or the type RRR when there is
    // no repeater.
    const struct {
        const char* repeater;
        bool withDriverRows;
        bool passes;
        QString report;
    } cases[] = {
        {nullptr, false, false, "RRR"},
        {"REP", false, false, "REP"},
        {"RRR", false, false, "RRR"},
        {"REP", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeater ? c.repeater : "no repeater");
        log_.lines.clear();
        QDomElement repeater;
        if (c.repeater) {
            repeater = document_.createElement("component");
            repeater.setAttribute("name", c.repeater);
            repeater.setAttribute("type", "RRR");
            // The transmitter's and receiver's rows as the repeater holds them.
            const QDomElement tx = topology.firstChildElement("component");
            const QDomElement rx = tx.nextSiblingElement("component");
            if (c.withDriverRows)
                for (const QDomElement& end : {tx, rx})
                    for (QDomElement p = end.firstChildElement("param"); !p.isNull();
                         p = p.nextSiblingElement("param"))
                        repeater.appendChild(p.cloneNode(true));
            // The repeater is placed ahead of the channel it drives.
            topology.insertBefore(repeater, channel);
        }
        auto project = Project();
        EXPECT_EQ(Run(project.get()), c.passes) << Lines("FATAL:").join("").toStdString();
        const QStringList expected =
            c.report.isEmpty()
                ? QStringList{}
                : QStringList{"FATAL: S-parameter Driver & Termination Error::S-parameter driver "
                              "& termination is not defined. Please define data channel driver "
                              "mode in " +
                              c.report + "\n"};
        EXPECT_EQ(Lines("FATAL:"), expected);
        // The document is kept for all cases here, so the repeater has to go before the next one
        // adds its own.
        if (!repeater.isNull()) topology.removeChild(repeater);
    }
}

TEST_F(PreSimulationCheckerTest, ModelFileIgnoreAllStopsFurtherReports) {
    // This param has no gui_index, so SetValue cannot reach it and it is searched for by name.
    QDomElement simulation = document_.documentElement().firstChildElement("settings").firstChildElement("simulation");
    for (QDomElement p = simulation.firstChildElement("param"); !p.isNull(); p = p.nextSiblingElement("param"))
        if (p.attribute("name") == "Signaling simulation method")
            p.firstChildElement("column").setAttribute("value", "empirical");
    // Selectors other than "builtin" ask for external model files, for the FullEQ model here and
    // for AGC in the next line.
    SetValue("", 162, "other");
    SetValue("", 92, "other");
    SetValue("", 80, "frequency table");
    Touch("desc.ami");
    const QString missing = dir_.filePath("lib.DLL");
    // The value lists three parts: the library folder, the library file and the description file.
    // Only the library file is absent.
    SetValue("", 163, dir_.path() + "," + missing + "," + dir_.filePath("desc.ami"));
    // AGC is checked first; its files value is empty, so give it none to report.
    auto project = Project();
    EXPECT_FALSE(Run(project.get()));
    ASSERT_EQ(calls_.size(), 1u);
    // The CTLE file is checked before both models, so with the answer false its question is the
    // only one.
    EXPECT_EQ(calls_[0].title, "CTLE File Not Found");

    Touch("work/ctle.txt");
    calls_.clear();
    auto second = Project();
    // With the CTLE file in place, the AGC model is the first to be asked about. The answer true
    // then covers the missing FullEQ library and the second split, which leaves a single question.
    EXPECT_TRUE(Run(second.get(), 0, true, 1, 2));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].title, "AGC File Not Found");
    EXPECT_EQ(calls_[0].text, "AGC lib path/lib name/description filename is missing");

    // Without the AGC model, the missing library of the FullEQ model is the one reported.
    SetValue("", 92, "builtin");
    calls_.clear();
    auto third = Project();
    EXPECT_FALSE(Run(third.get()));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].title, "FullEQ File Not Found");
    EXPECT_EQ(calls_[0].text, "FullEQ lib path  - " + missing + " is not accessible");
}

TEST_F(PreSimulationCheckerTest, ValueListForms) {
    // Outer brackets or braces and the quotes around items are removed. A comma takes precedence
    // as separator: "[a,b c]" gives "a" and "b c", and only a list without commas is split at
    // blanks. Two commas in a row keep an empty item, which is how a missing crosstalk node is
    // noticed.
    const struct {
        QString text;
        QStringList items;
    } cases[] = {{"[a b]", {"a", "b"}},
                 {"{'a','b'}", {"a", "b"}},
                 {"a,,b", {"a", "", "b"}},
                 {"[a,b c]", {"a", "b c"}},
                 {"x y", {"x", "y"}}};
    for (const auto& c : cases)
        EXPECT_EQ(PreSimulationChecker::ParseValueList(c.text), c.items) << c.text.toStdString();
}

}  // namespace
}  // namespace veldra
