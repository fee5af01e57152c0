// The window shell and its files: form, template, New, Open, Save, Save As, conversions, export.
#include "WindowFixture.h"
#include "framework/tests/support/Waits.h"

#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/window/ChannelTemplate.h"
#include "framework/EncryptedFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace window_test {
namespace {

// Drives the window through its file actions and checks what reaches the canvas document, the
// project and the disk. Open comes before any use of window_, because the fixture builds the
// window there. A test then scripts chooser_->answer, triggers an action or slot, and reads the
// outcome back through Option, Param and ReadBytes. Conversions finish later, so those tests wait
// for a signal or a prompt, while a direct open is checked at once. This channel's slope of 5e-12
// differs from the 10e-12 of a new channel, which shows whether the channel was kept or replaced.
const char kChannel[] =
    "<DOVEL><OPTIONS><param label='slope' value='5e-12'/>"
    "<param label='Impulse Truncation' value='7'/></OPTIONS><CascadeList>"
    "<Component row='1' column='1' type='Spar' filename='a.s2p' ports='2'/>"
    "</CascadeList></DOVEL>";

// The look-up goes by object name through all descendants and gives null when no action has that
// name.
QAction* Action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

TEST_F(CbWindowTest, FormHasItsNamesTextsAndShortcuts) {
    Open();
    const struct {
        const char* object;
        const char* text;
        const char* shortcut;
    } actions[] = {
        {"actionNew", "New", "Ctrl+N"},       {"actionOpen", "Open", "Ctrl+O"},
        {"actionSave", "Save", "Ctrl+S"},     {"actionSaveAs", "Save As", "Ctrl+Shift+S"},
        {"actionExport_to", "Export to", ""}, {"actionClose", "Close", "Ctrl+W"},
        {"actionAddRow", "Add Row(s)", ""},   {"actionAddColumn", "Add Column(s)", ""}};
    for (const auto& a : actions) {
        QAction* action = Action(window_.get(), a.object);
        // The assertion has to end the test here, because the next lines dereference the action.
        ASSERT_NE(action, nullptr) << a.object;
        EXPECT_EQ(action->text(), QString(a.text));
        // An empty shortcut in the table means the action has none, since an empty key sequence
        // prints as an empty string.
        EXPECT_EQ(action->shortcut().toString(), QString(a.shortcut));
    }
    for (const char* name :
         {"centralwidget", "CBHor", "CBToolBoxVer", "cBuilderView", "compListWidget", "CBVer",
          "CBOptionTabs", "tabSimOptions", "simOptionsTreeWidget", "tabVariables", "varTableWidget",
          "messageBox", "menubar"})
        EXPECT_NE(window_->findChild<QWidget*>(name), nullptr) << name;
    // The menu's action is asked, not the menu: a QMenu is itself hidden until it pops up, while
    // its action tells whether the menu bar shows the entry.
    EXPECT_FALSE(window_->findChild<QMenu*>("menuHelp")->menuAction()->isVisible());
    EXPECT_TRUE(window_->findChild<QMenu*>("menuFile")->menuAction()->isVisible());
    // No channel file is current after Open, so Save is off and the title shows the project file.
    EXPECT_FALSE(Action(window_.get(), "actionSave")->isEnabled());
    EXPECT_EQ(window_->windowTitle(), "ChannelBuilder: " + Path("link.rev.harloe"));
    EXPECT_EQ(window_->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window_->deleteAction()->text(), "&Delete");
    EXPECT_EQ(window_->buildAction()->toolTip(), "Synthesize Channel");
    EXPECT_EQ(window_->runDovelAction()->toolTip(), "Skip to DOVEL run");
    EXPECT_FALSE(window_->abortAction()->isEnabled());
    EXPECT_FALSE(window_->buildAction()->icon().isNull());
    // On Linux only local synthesis can be chosen.
    const QList<QAction*> modes = window_->buildAction()->menu()->actions();
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(modes.size(), 3);
    EXPECT_TRUE(modes[0]->isChecked());
    EXPECT_EQ(modes[2]->text(), "Save DOVEL files");
    EXPECT_FALSE(modes[2]->isEnabled());
}

// Open() puts no DOVEL into the project's channel, so the window has to build one from the
// template.
TEST_F(CbWindowTest, NewChannelComesFromTheTemplateEncipheredUnderThisInstallation) {
    Open();
    const QDomNode dovel = window_->dovelElement();
    ASSERT_FALSE(dovel.isNull());
    ASSERT_TRUE(window_->updateOptionsFromProject());
    // The new DOVEL hangs below the channel component in the project's own tree, not in a detached
    // document.
    EXPECT_EQ(dovel.parentNode().toElement().attribute("name"), "DATA_CHANNEL");
    // Defaults of the template, project values where the project has them.
    EXPECT_EQ(Option("slope"), "10e-12");
    // The project's TX IL and Freq values are empty, so the defaults remain.
    EXPECT_EQ(Option("TX IL Ports"), "[]");
    EXPECT_EQ(Option("Frequency Range"), "0:10e6:100e9");
    // The fixture project fills Swing with 0.8, the receiver's Rterm with 75 and UI with 32, and
    // these replace the defaults. Its 'ir step' is empty, and so is the option.
    EXPECT_EQ(Option("driver magnitude"), "0.8");
    EXPECT_EQ(Option("RX Rterm"), "75");
    EXPECT_EQ(Option("UI"), "32");
    EXPECT_EQ(Option("ir step"), "");
    EXPECT_FALSE(cb_data::FirstCascadeList(dovel).isNull());

    // The copy handed out: the installation's, or the process's own when that one is under
    // another key.
    const QString enciphered = cb_window::ChannelTemplatePath(std::make_shared<harlo::DevNullLogger>());
    // Existence is asserted first: ReadBytes gives an empty array for a missing file, which would
    // satisfy the check that no plain OPTIONS is found.
    ASSERT_TRUE(QFileInfo::exists(enciphered));
    EXPECT_FALSE(ReadBytes(enciphered).contains("<OPTIONS"));
    // Together with the line above, this shows a file that is not plain text and yet opens under
    // the key now in force.
    EXPECT_TRUE(harlo::CanDecryptFile(enciphered.toStdString(), harlo::CallerToken()));
}

TEST_F(CbWindowTest, NewAppendsXmlUnlessTheSuffixIsExactlyXml) {
    Open(kChannel);
    const struct {
        const char* typed;
        // The comparison is case-sensitive, so 'chan.XML' does not count as having the suffix and
        // becomes 'chan.XML.xml'.
        const char* current;
    } cases[] = {{"chan", "chan.xml"}, {"chan.XML", "chan.XML.xml"}, {"c2.xml", "c2.xml"}};
    // All rounds share one window, so from the second on New replaces a channel that already has a
    // file name. The scripted Discard answer lets it go ahead.
    for (const auto& c : cases) {
        chooser_->answer = Path(c.typed);
        window_->findChild<QAction*>("actionNew")->trigger();
        EXPECT_EQ(window_->currentFile(), Path(c.current));
        EXPECT_TRUE(window_->findChild<QAction*>("actionSave")->isEnabled());
        EXPECT_EQ(window_->windowTitle(), "ChannelBuilder: " + Path(c.current));
        EXPECT_FALSE(QFileInfo::exists(Path(c.current))) << "New writes nothing";
    }
    // The old channel gave way to a fresh one, still attached to the project.
    const QDomElement component = window_->dovelElement().parentNode().toElement();
    // A count of one shows that the old DOVEL was removed and not left beside the new one.
    EXPECT_EQ(component.elementsByTagName("DOVEL").size(), 1);
    // The channel opened at the start had 5e-12 here and one Spar component in its cascade; both
    // are gone.
    EXPECT_EQ(Option("slope"), "10e-12");
    EXPECT_TRUE(
        cb_data::ElementsBelow(cb_data::FirstCascadeList(window_->dovelElement()), "Component")
            .isEmpty());
}

TEST_F(CbWindowTest, CancelledSaveQuestionKeepsEverything) {
    Open(kChannel);
    chooser_->answer = Path("chan");
    // The first New gives the channel a file name without asking. The single entry expected in the
    // asked list below therefore belongs to the second New.
    window_->onFileNew();
    prompts_.saveAnswer = QMessageBox::Cancel;
    const QDomNode before = window_->dovelElement();
    chooser_->answer = Path("other");
    window_->onFileNew();
    EXPECT_EQ(prompts_.asked, QStringList({"Save Changes"}));
    EXPECT_EQ(window_->currentFile(), Path("chan.xml"));
    // QDomNode compares by identity, so this holds only if the very same node is still in place;
    // an equal copy would fail.
    EXPECT_EQ(window_->dovelElement(), before);
}

TEST_F(CbWindowTest, SaveAsWritesPlainXmlWithOptionsAndCascade) {
    Open(kChannel);
    // 'xmle' is not the exact suffix 'xml', so the name grows to 'chan.xmle.xml' and the content
    // is written plain.
    chooser_->answer = Path("chan.xmle");
    window_->onSaveAs();
    EXPECT_EQ(window_->currentFile(), Path("chan.xmle.xml"));
    const QByteArray bytes = ReadBytes(Path("chan.xmle.xml"));
    // An enciphered file would not begin with the root tag, so this tells the two forms apart
    // before the text is parsed.
    ASSERT_TRUE(bytes.startsWith("<DOVEL")) << bytes.left(40).toStdString();
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(bytes));
    EXPECT_FALSE(saved.documentElement().firstChildElement("OPTIONS").isNull());
    EXPECT_EQ(saved.elementsByTagName("Component").size(), 1);
}

TEST_F(CbWindowTest, OpeningAChannelDirectlyEnablesSaveAndSaveKeepsItsCipher) {
    Open();
    const QString file = Path("direct.xmle");
    // The last argument asks for an enciphered file, which is the form that Save has to keep.
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(kChannel, file, log_, true));
    chooser_->answer = file;
    // The spy must exist before the open: a DOVEL file needs no conversion, and the signal is
    // counted right after the call without running the event loop.
    QSignalSpy opened(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    window_->onFileOpen();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(window_->currentFile(), file);
    EXPECT_TRUE(window_->findChild<QAction*>("actionSave")->isEnabled());
    EXPECT_EQ(Option("slope"), "5e-12");
    // Options the file lacked come from the template.
    EXPECT_EQ(Option("Frequency Range"), "0:10e6:100e9");
    // The slope is copied on into the project too, as parameter 73 of the transmitter.
    EXPECT_EQ(Param(73, "TX"), "5e-12");
    window_->onSave();
    EXPECT_FALSE(ReadBytes(file).contains("<DOVEL"));
    QDomDocument back;
    // The mode goes in as 'detect' and comes back as the form the reader found, which is how the
    // test learns that Save enciphered the file again.
    int mode = harlo::kReadDetect;
    ASSERT_TRUE(harlo::ReadXmlFile(file, log_, back, mode));
    EXPECT_EQ(mode, harlo::kReadEncrypted);
}

TEST_F(CbWindowTest, FileWhoseRootIsNotDovelKeepsTheCanvas) {
    Open(kChannel);
    const QDomNode before = window_->dovelElement();
    // The file is well-formed XML, so it is the root name that gets it turned down, not the
    // parser.
    ASSERT_TRUE(WriteText(Path("other.xml"), "<VELDRAX><a/></VELDRAX>"));
    // OpenFile is called directly, without onFileOpen, and its message differs from the one
    // onFileOpen shows for an unknown root.
    window_->OpenFile(Path("other.xml"));
    EXPECT_EQ(prompts_.critical, QStringList({"DOVEL File Error|This is not a channel builder "
                                              "input. Please check your file."}));
    EXPECT_EQ(window_->dovelElement(), before);
    EXPECT_EQ(before.parentNode().toElement().attribute("name"), "DATA_CHANNEL");
    EXPECT_EQ(Option("Impulse Truncation"), "7");
    // The source item is still on the scene, so the canvas was not cleared before the root was
    // checked.
    EXPECT_NE(window_->scene()->sourceItem(), nullptr);
}

TEST_F(CbWindowTest, OpeningCopiesOptionsIntoTheProject) {
    Open();
    const struct {
        const char* mode;
        // The short names 'voltage' and 'current' gain ' mode' on their way into the project,
        // while a name that already has it passes unchanged.
        const char* modeInProject;
        const char* cci;
        // The port count is the number of parts between semicolons: '[1 2;3 4;5 6]' gives 3, and
        // '[]' still gives 1.
        const char* ports;
    } cases[] = {{"voltage", "voltage mode", "[1 2;3 4;5 6]", "3"},
                 {"current", "current mode", "[]", "1"},
                 {"voltage mode", "voltage mode", "[1;2]", "2"}};
    for (const auto& c : cases) {
        const QString file = Path("c.xml");
        // Each round overwrites the same file, which works because opening it for writing
        // truncates it.
        ASSERT_TRUE(WriteText(file, QString("<DOVEL><OPTIONS><param label='voltage or current' "
                                            "value='%1'/><param label='TX CCI Ports' value='%2'/>"
                                            "<param label='OPA TxRx Victim' value='9'/></OPTIONS>"
                                            "<CascadeList/></DOVEL>")
                                        .arg(c.mode, c.cci)));
        window_->OpenFile(file);
        EXPECT_EQ(Param(11, "TX"), QString(c.modeInProject)) << c.mode;
        EXPECT_EQ(Param(52, "DATA_CHANNEL"), QString(c.ports)) << c.cci;
        EXPECT_EQ(Param(64, "DATA_CHANNEL"), QString(c.cci));
        EXPECT_EQ(Option("OPA TxRx Victim"), "1") << "the template's value holds";
        // OpenFile alone does not make the file the current one. In the direct open above, which
        // goes through onFileOpen, it does become current.
        EXPECT_TRUE(window_->currentFile().isEmpty());
    }
}

TEST_F(CbWindowTest, ProjectFileIsConvertedThroughTheConverterAndTheEngine) {
    // The converter install is set up before the window opens, and it stays alive until the
    // conversion has finished because it is a local of the test.
    harlo::ConverterInstall install;
    ASSERT_TRUE(install.isValid());
    Open();
    const QString record = Path("dovel.args");
    qputenv("DOVEL_RECORD", record.toLocal8Bit());
    const QString input = Path("in.harlo");
    ASSERT_TRUE(WriteText(input, ProjectXml("DATA_CHANNEL", "")));
    chooser_->answer = input;
    QSignalSpy opened(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    window_->onFileOpen();
    // The conversion runs in other processes, so the test waits for the signal and prints the log
    // pane if it does not come.
    ASSERT_TRUE(harlo::test::Emitted(opened)) << PaneText().toStdString();
    // The variable belongs to the whole process and would otherwise reach engines started by later
    // tests.
    qunsetenv("DOVEL_RECORD");
    // The output name is the input path with the text appended and no dot: 'in.harlo' gives
    // 'in.harloveldra_xml'. The engine reads that file and writes 'in.harlodovel_xml'.
    EXPECT_TRUE(QFileInfo::exists(input + "veldra_xml"));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(record)).split('\n', Qt::SkipEmptyParts),
              QStringList({"-xml", input + "veldra_xml", input + "dovel_xml", "1"}));
    // 33e-12 is not the template's 10e-12, so the value was read from the converted file.
    EXPECT_EQ(Option("slope"), "33e-12");
    EXPECT_EQ(window_->windowTitle(), "ChannelBuilder: " + input + "dovel_xml");
    EXPECT_TRUE(window_->currentFile().isEmpty()) << "a converted channel needs Save As";
    EXPECT_FALSE(window_->findChild<QAction*>("actionSave")->isEnabled());
}

TEST_F(CbWindowTest, FailedEngineConversionReportsTheUnsupportedInput) {
    Open(kChannel);
    const QString input = Path("chan.dovel");
    // This content is not XML, so the input is left to the engine to convert.
    ASSERT_TRUE(WriteText(input, "native"));
    qputenv("STUB_EXIT_CODE", "3");
    chooser_->answer = input;
    window_->onFileOpen();
    // The failure arrives through the event loop, which this keeps running until a message is
    // recorded or 20 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!prompts_.critical.isEmpty(), 20000);
    qunsetenv("STUB_EXIT_CODE");
    EXPECT_EQ(prompts_.critical.last(),
              "Channel Builder File Open| unsupported format of the input file " + input + ".");
    // The earlier channel's value is still there, so a failed conversion does not touch the open
    // channel.
    EXPECT_EQ(Option("Impulse Truncation"), "7");
}

TEST_F(CbWindowTest, UnknownInputIsReportedAtOnce) {
    Open(kChannel);
    ASSERT_TRUE(WriteText(Path("x.xml"), "<OTHER/>"));
    chooser_->answer = Path("x.xml");
    // No wait follows: the root name alone decides, and the message is recorded before the call
    // returns. Comparing the whole list also shows that it is reported once.
    window_->onFileOpen();
    EXPECT_EQ(prompts_.critical, QStringList({"Channel Builder File Open| unsupported format of "
                                              "the input file " +
                                              Path("x.xml") + "."}));
}

TEST_F(CbWindowTest, ExportWritesThePlainSubChannel) {
    Open(
        "<DOVEL><OPTIONS/><CascadeList><Component filename='%Z0%_%LEN%.s2p' ports='2'/>"
        "<Component filename='%LEN%/%Z0%.s2p' ports='2'/></CascadeList></DOVEL>");
    // 'subxmle' is not 'subxml', so the suffix is appended.
    chooser_->answer = Path("x.subxmle");
    window_->findChild<QAction*>("actionExport_to")->trigger();
    const QByteArray bytes = ReadBytes(Path("x.subxmle.subxml"));
    ASSERT_TRUE(bytes.startsWith("<DOVEL"));
    QDomDocument sub;
    ASSERT_TRUE(sub.setContent(bytes));
    const QDomNodeList params = sub.documentElement().firstChildElement("SUB_Params").childNodes();
    // Each of the two variables occurs twice in the file names but is listed once. They come out
    // sorted, LEN before Z0, although Z0 is met first.
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params.at(0).toElement().attribute("label"), "LEN");
    EXPECT_EQ(params.at(1).toElement().attribute("label"), "Z0");

    // Called directly with an 'xmle' name, the same export is enciphered, so its tags cannot be
    // found in the bytes. The read below shows that the file exists and can be opened again.
    window_->SaveSubDovel(Path("y.xmle"));
    EXPECT_FALSE(ReadBytes(Path("y.xmle")).contains("SUB_Params"));
    QDomDocument back;
    EXPECT_TRUE(cb_window::ReadChannelBuilderFile(Path("y.xmle"), back, log_, &prompts_));
}

TEST_F(CbWindowTest, EnvironmentRefreshWritesForwardSlashes) {
    Open();
    // The project stores this folder as 'X:\farm'; the option shows it with a forward slash.
    EXPECT_EQ(Option("Windows Mapped Work Directory"), "X:/farm");
    EXPECT_EQ(Option("Linux Work Directory"), "/home/u/farm");
    Configuration::instance()->SetEnvironmentElementAttribute(
        "linux_tolvar", "windows_mapped_results_path", "Y:\\res\\a");
    // A pass through the event loop lets a queued refresh run before the option is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Option("Windows Mapped Result Directory"), "Y:/res/a");
}

TEST_F(CbWindowTest, EngineInputGoesStraightToTheEngineConversion) {
    Open(kChannel);
    const QString record = Path("dovel.args");
    qputenv("DOVEL_RECORD", record.toLocal8Bit());
    const QString input = Path("run.xmle");
    // The root VELDRA marks input that the engine takes as it is, so this test needs no converter
    // install, and the file may be enciphered.
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted("<VELDRA><a/></VELDRA>", input, log_, true));
    chooser_->answer = input;
    QSignalSpy opened(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    window_->onFileOpen();
    ASSERT_TRUE(harlo::test::Emitted(opened)) << PaneText().toStdString();
    qunsetenv("DOVEL_RECORD");
    EXPECT_EQ(QString::fromUtf8(ReadBytes(record)).split('\n', Qt::SkipEmptyParts),
              QStringList({"-xml", input, input + "dovel_xml", "1"}));
    // The converter's output file is absent, which shows that its step was skipped.
    EXPECT_FALSE(QFileInfo::exists(input + "veldra_xml"));
    // The cell held 'a.s2p' from the opened channel; the new file name shows that the scene was
    // rebuilt from the engine's output.
    EXPECT_EQ(window_->scene()
                  ->componentInCell(window_->scene()->cellItemAt({1, 1}), nullptr)
                  ->element()
                  .toElement()
                  .attribute("filename"),
              "conv.s2p");
}

TEST_F(CbWindowTest, SaveOfAChannelWithoutChildrenWritesNothing) {
    Open(kChannel);
    // QDomNode is a handle to a shared node, so removing children here empties the window's own
    // channel.
    QDomNode dovel = window_->dovelElement();
    while (dovel.hasChildNodes()) dovel.removeChild(dovel.firstChild());
    window_->save(Path("empty.xml"));
    EXPECT_FALSE(QFileInfo::exists(Path("empty.xml")));
    // This failure goes to the log pane, and no file is left behind.
    EXPECT_TRUE(PaneText().contains("Failed to createElement(\"DOVEL\")"));
}

}  // namespace
}  // namespace window_test
