// New, Open, recent files, the load sequence, Save, Save As and the command line's copy, with
// the stand-in converter and a stand-in spreadsheet tool.
#include "mainwindow/tests/window/ProjectFilesTestSupport.h"

#include "channel_builder/ContentKeys.h"
#include "framework/EncryptedFile.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace harlo {
namespace testing_window {
namespace {

// The tests run the window's file commands, then compare the window's state, the files on disk,
// the log and the recorded prompts. projectFileName() and projectFilePath() are checked separately
// because they can differ: after an engine document is loaded, the first still names the source
// while the second already names an encrypted project.
class ProjectFilesTest : public WindowFixture {
protected:
    // The shipped plain template: New hands out its enciphered form.
    static QString ShippedTemplate() {
        // The path is taken from the test executable's own folder, so the working directory does
        // not matter. A missing template comes back as empty text, not as an error.
        return QString::fromUtf8(FileBytes(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                           "/../data/HARLO_template.harlo")));
    }
    // True when `path` is enciphered under this test's key and holds the shipped template.
    static bool HoldsTheTemplate(const QString& path) {
        // This check has to come first: ReadProject detects the file's form by itself, so the
        // comparison below would accept a plain copy as well.
        if (!CanDecryptFile(path.toStdString(), CallerToken())) return false;
        QDomDocument shipped;
        shipped.setContent(ShippedTemplate());
        // Attribute order is the DOM's own from run to run: compared in name order.
        return cb_data::CanonicalXml(ReadProject(path)) == cb_data::CanonicalXml(shipped);
    }
    // An edit as the editors make them: straight into the document.
    static void EditProject() {
        // QDom sends no change signals, so the window can learn of this edit only by looking at
        // the document. The save questions in the tests below depend on that.
        Configuration::instance()->document()->documentElement().setAttribute("edited", "1");
    }
    // Looks the submenu up by its text, because a test has no other handle on it here. iconText()
    // is the action's text without the mnemonic ampersand, so a shortcut letter in the menu does
    // not break the match.
    QMenu* RecentMenu() const {
        for (QAction* action : window_->form()->menuFile->actions())
            if (action->menu() && action->iconText() == "Recent Files") return action->menu();
        return nullptr;
    }
    QStringList RecentEntries() const {
        QStringList texts;
        // Hidden actions would be listed too, so comparing with an exact list also requires that
        // the menu holds no leftover entries.
        for (const QAction* action : RecentMenu()->actions()) texts << action->text();
        return texts;
    }
};

TEST_F(ProjectFilesTest, NewCopiesTheTemplateUnderAnEncryptedName) {
    // The ending is appended, not swapped: "p.harlo" becomes "p.harlo.harloe". Only a name that
    // already ends in ".harloe" is kept as typed.
    const struct {
        QString typed;
        QString created;
    } cases[] = {{"p", "p.harloe"}, {"p.harlo", "p.harlo.harloe"}, {"q.harloe", "q.harloe"}};
    for (const auto& c : cases) {
        chooser_->answers = QStringList{folder_.filePath(c.typed)};
        window_->fileNew();
        const QString created = folder_.filePath(c.created);
        EXPECT_EQ(window_->projectFileName(), created) << LogText().toStdString();
        EXPECT_TRUE(HoldsTheTemplate(created)) << c.typed.toStdString();
        // The user must be able to save into the new project, so the copy has to be writable by
        // its owner whatever the template's own permissions are.
        EXPECT_TRUE(QFileInfo(created).permissions() & QFileDevice::WriteOwner);
        // Nothing may be left under the name as typed, for example a plain "p" beside "p.harloe".
        // The second half exempts "q.harloe", where the typed and the created name are the same
        // file.
        EXPECT_FALSE(QFileInfo::exists(folder_.filePath(c.typed)) && c.typed != c.created);
        // Pins one real value from the template, so the test cannot pass by comparing two empty
        // documents.
        EXPECT_EQ(
            ReadProject(created).documentElement().firstChildElement("topology").attribute("name"),
            "new link");
    }
    EXPECT_EQ(chooser_->Captions().first(), "New Project: Save As");
    EXPECT_EQ(chooser_->calls.first().kind, harlo::testing::ScriptedFileChooser::Kind::Save);
    EXPECT_EQ(chooser_->Filters().first(), "HARLO Files (*.harloe)");
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join(",").toStdString();
}

TEST_F(ProjectFilesTest, NewOverAnExistingProjectAsksBeforeReplacingIt) {
    const QString existing = WriteProject("p.harloe", ExampleXml(), true);
    const QByteArray before = FileBytes(existing);
    chooser_->answers = QStringList{existing};
    // Answers the replace question with no. The file must then keep its bytes, and the window,
    // which had no project before, must still have none.
    prompts_->yes = false;
    window_->fileNew();
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(
        prompts_->questions[0].startsWith("Replace Project|" + existing + " already exists."));
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_TRUE(window_->projectFileName().isEmpty());

    chooser_->answers = QStringList{existing};
    prompts_->yes = true;
    window_->fileNew();
    EXPECT_EQ(window_->projectFileName(), existing);
    // The file held the example project until now, so finding the template in it shows that it was
    // replaced and not simply opened.
    EXPECT_TRUE(HoldsTheTemplate(existing));
}

TEST_F(ProjectFilesTest, CancelledNewDialogKeepsTheOpenProject) {
    const QString project = WriteProject("open.harloe", ExampleXml(), true);
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    EditProject();
    chooser_->answers = QStringList{""};
    window_->fileNew();
    EXPECT_EQ(window_->projectFileName(), project);
    // The question is asked even though the file dialog is then cancelled, so it comes before the
    // dialog. Its scripted answer is Discard by default, and even that must not drop the open
    // project before a new name is chosen.
    EXPECT_EQ(prompts_->saveQuestions, 1);
}

TEST_F(ProjectFilesTest, PlainProjectLoadsThroughATemporaryUpgradeAndSavesBesideIt) {
    RecordConverterCalls();
    const QString plain = WriteProject("a.harlo", ExampleXml(), false);
    const QByteArray before = FileBytes(plain);
    window_->openProjectFile(plain);
    ASSERT_EQ(window_->projectFileName(), plain) << LogText().toStdString();
    const QStringList arguments = RecordedArguments();
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[0], "-u");
    EXPECT_EQ(arguments[1], plain);
    // The third argument is the path the converter writes the upgraded copy to. The load reads
    // that copy and has to remove it again.
    EXPECT_FALSE(QFileInfo::exists(arguments[2])) << "the upgraded copy outlived the load";
    // The stand-in marks an upgrade; the window holds the upgraded document.
    EXPECT_EQ(Configuration::instance()->document()->documentElement().attribute("upgraded"), "1");
    EXPECT_EQ(window_->projectFilePath(), plain);
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + plain);

    ASSERT_TRUE(window_->saveProject());
    // Saving never writes back into the plain source. The result goes beside it under the full old
    // name plus the ending, here "a.harlo.harloe", and the source keeps its bytes.
    EXPECT_EQ(FileBytes(plain), before);
    const QString saved = plain + ".harloe";
    // From the save on, the window names the file it wrote.
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + saved);
    EXPECT_EQ(Preferences::instance()->recentFiles().first(), saved);
    EXPECT_TRUE(LogText().contains("Project saved to " + saved)) << LogText().toStdString();
    EXPECT_EQ(window_->projectFilePath(), saved);
    // The mode goes in as "detect" and comes back as the form that was found, which is how the
    // test learns that the saved file is encrypted.
    int mode = kReadDetect;
    QDomDocument document;
    ASSERT_TRUE(ReadXmlFile(saved, std::make_shared<DevNullLogger>(), document, mode));
    EXPECT_EQ(mode, kReadEncrypted);
    EXPECT_EQ(document.documentElement().tagName(), "HARLO");
}

TEST_F(ProjectFilesTest, ProjectsOpenWithoutAConverterInstalled) {
    qunsetenv("HARLO_INSTALL_DIR");
    const QString plain = WriteProject("short_link.harlo", ExampleXml(), false);
    window_->openProjectFile(plain);
    EXPECT_EQ(window_->projectFileName(), plain) << LogText().toStdString();
    // Shows that the content of the project was loaded, not only that its name was taken over.
    EXPECT_EQ(Configuration::instance()->columnCount(), 2);
    EXPECT_TRUE(LogText().contains("HARLO converter is not installed"));
    // Only the source stays: the encrypted copy it was read through is gone.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList({"short_link.harlo"}));
}

TEST_F(ProjectFilesTest, LegacyEngineDocumentBecomesAnEncryptedProjectPath) {
    QString legacy = ExampleXml();
    // Renames just the root element. The space in "<HARLO " ties the match to an opening tag with
    // attributes, so longer names that begin the same way stay as they are.
    legacy.replace("<HARLO ", "<VELDRA ").replace("</HARLO>", "</VELDRA>");
    const QString path = WriteProject("b.xmle", legacy, true);
    window_->openProjectFile(path);
    ASSERT_EQ(window_->projectFileName(), path) << LogText().toStdString();
    // Here the ending is swapped, from "b.xmle" to "b.harloe", unlike a plain project, whose path
    // stays its own until the first save. The title follows this path and not the name of the file
    // that was opened.
    EXPECT_EQ(window_->projectFilePath(), folder_.filePath("b.harloe"));
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + folder_.filePath("b.harloe"));
}

TEST_F(ProjectFilesTest, SpreadsheetGoesThroughTheToolWithItsExactArguments) {
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    QString legacy = ExampleXml();
    legacy.replace("<HARLO ", "<VELDRA ").replace("</HARLO>", "</VELDRA>");
    const QString converted = WriteProject("converted.xmle", legacy, true);
    // The stand-in tool records its arguments and leaves the engine document beside the sheet.
    const QString tool = site.filePath("run_tarsa.py");
    // The shebang line makes this a shell script in spite of its ".py" name. It writes its
    // arguments one per line, then copies the prepared document to the sheet's path with ".xls"
    // replaced, so "c.xls" yields "c.xmle".
    ASSERT_TRUE(WriteBytes(tool,
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TARSA_RECORD\"\n"
                           "cp \"$TARSA_OUTPUT\" \"${1%.xls}.xmle\"\n"));
    // A newly written file is not executable, and the window could not start it as a program.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    SetInstallSetting("tarsa/site_folder", site.path());
    qputenv("TARSA_RECORD", site.filePath("args").toUtf8());
    qputenv("TARSA_OUTPUT", converted.toUtf8());
    const QString sheet = folder_.filePath("c.xls");
    ASSERT_TRUE(WriteBytes(sheet, "sheet"));

    window_->openProjectFile(sheet);
    // Compares the whole record, so an added, missing or reordered argument fails the test.
    EXPECT_EQ(QString::fromUtf8(FileBytes(site.filePath("args"))), sheet + "\n1\n1\nxls2xml\n");
    // The window names the engine document the tool left, not the sheet, and from there the path
    // is derived as for any engine document: "c.xmle" gives "c.harloe".
    EXPECT_EQ(window_->projectFileName(), folder_.filePath("c.xmle")) << LogText().toStdString();
    EXPECT_EQ(window_->projectFilePath(), folder_.filePath("c.harloe"));
    // TearDown does not clear these two variables, so the test removes them itself; otherwise
    // later tests in the same process would inherit them.
    qunsetenv("TARSA_RECORD");
    qunsetenv("TARSA_OUTPUT");
}

TEST_F(ProjectFilesTest, SpreadsheetWithoutTheToolIsRefused) {
    const QString sheet = folder_.filePath("c.xls");
    ASSERT_TRUE(WriteBytes(sheet, "sheet"));
    window_->openProjectFile(sheet);
    // Either state is accepted: the window may or may not keep the name of the refused sheet. What
    // counts is the last check, that no project was loaded.
    EXPECT_TRUE(window_->projectFileName().isEmpty() || window_->projectFileName() == sheet);
    EXPECT_TRUE(prompts_->criticals.join(",").contains("Can't find Tarsa executable installed."))
        << prompts_->criticals.join(",").toStdString();
    EXPECT_EQ(Configuration::instance()->project(), nullptr);
}

TEST_F(ProjectFilesTest, RecentListKeepsFiveSkipsMissingFilesAndRefusesOtherKinds) {
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << WriteProject(QStringLiteral("r%1.harloe").arg(i), ExampleXml(), true);
        window_->openProjectFile(paths.last());
        ASSERT_EQ(window_->projectFileName(), paths.last()) << LogText().toStdString();
    }
    // Six projects were opened, r0 to r5. The list runs from the newest to the oldest and holds
    // five, so r0 has dropped out.
    EXPECT_EQ(RecentEntries(), QStringList({paths[5], paths[4], paths[3], paths[2], paths[1]}));
    QFile::remove(paths[3]);
    window_->updateRecentFilesMenu();
    // The deleted r3 is skipped, and r0 does not return to fill the free place.
    EXPECT_EQ(RecentEntries(), QStringList({paths[5], paths[4], paths[2], paths[1]}));
    // Opening again moves the entry to the front.
    RecentMenu()->actions().at(2)->trigger();
    // Index 2 of the shortened list, r5, r4, r2, r1, is r2.
    EXPECT_EQ(window_->projectFileName(), paths[2]);
    EXPECT_EQ(RecentEntries().first(), paths[2]);

    // A kind the window never loads (a plain project is one it loads, and opens from here).
    const QString other = WriteProject("r.txt", ExampleXml(), false);
    window_->openRecentFile(other);
    window_->openRecentFile(folder_.filePath("gone.harloe"));
    // The two refusals have different reasons: "r.txt" exists but is of the wrong kind, while
    // "gone.harloe" has the right ending but no file. Neither may disturb the open project.
    EXPECT_EQ(prompts_->criticals, QStringList({"Input File Error|Not an HARLO input file.",
                                                "Input File Error|File does not exist."}));
    EXPECT_EQ(window_->projectFileName(), paths[2]);
}

TEST_F(ProjectFilesTest, AProjectWithoutSplitTableSavesWithOneRow) {
    QString xml = ExampleXml();
    const int start = xml.indexOf("<variables>");
    // Moves past the closing tag, so that the replacement below takes out the whole element and
    // not just its content.
    const int end = xml.indexOf("</variables>") + int(strlen("</variables>"));
    ASSERT_GT(start, 0);
    xml.replace(start, end - start,
                "<variables><row value1=\"a\"/><row value1=\"b\"/></variables>");
    const QString project = WriteProject("rows.harloe", xml, true);
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    ASSERT_TRUE(window_->saveProject());
    const QDomElement root = ReadProject(project).documentElement();
    EXPECT_EQ(root.attribute("rows"), "1");
    const QDomNodeList rows = root.firstChildElement("variables").elementsByTagName("row");
    // The file had two rows without a table of variables to go with them. The save reduces them to
    // a single row numbered 1, matching the "rows" attribute of the root.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toElement().attribute("no"), "1");
}

TEST_F(ProjectFilesTest, SaveAsWritesTheEncryptedNameAndPutsItFirst) {
    window_->openProjectFile(WriteProject("s.harloe", ExampleXml(), true));
    chooser_->answers = QStringList{folder_.filePath("q")};
    window_->fileSaveAs();
    // As with New, a name typed without an ending gets ".harloe", so "q" is written as "q.harloe".
    // The window then works on that file.
    const QString target = folder_.filePath("q.harloe");
    EXPECT_EQ(window_->projectFileName(), target);
    EXPECT_EQ(ReadProject(target).documentElement().tagName(), "HARLO");
    EXPECT_EQ(Preferences::instance()->recentFiles().first(), target);
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + target);
    EXPECT_EQ(chooser_->Captions().last(), "Save File As");
}

TEST_F(ProjectFilesTest, OpenStopsOnCancelAndAfterAFailedSave) {
    const QString first = WriteProject("first.harloe", ExampleXml(), true);
    const QString second = WriteProject("second.harloe", ExampleXml(), true);
    window_->openProjectFile(first);
    // Without an unsaved edit the question would not be asked, and the scripted answers below
    // would have no effect.
    EditProject();
    prompts_->saveAnswer = QMessageBox::Cancel;
    window_->openProjectFile(second);
    EXPECT_EQ(window_->projectFileName(), first);

    // A dump callback that returns false makes each later save fail. It stays registered for the
    // rest of the test, which does not matter to the last step, since Discard saves nothing.
    window_->addDumpCallback([](QDomDocument&) { return false; });
    prompts_->saveAnswer = QMessageBox::Save;
    window_->openProjectFile(second);
    // After a failed save the edits exist only in memory, so opening the second project must stop
    // here to avoid losing them.
    EXPECT_EQ(window_->projectFileName(), first);
    EXPECT_TRUE(LogText().contains("Failed to save project."));

    prompts_->saveAnswer = QMessageBox::Discard;
    window_->openProjectFile(second);
    EXPECT_EQ(window_->projectFileName(), second);
}

TEST_F(ProjectFilesTest, MissingFileAndUnreadableProjectLeaveNoProject) {
    window_->openProjectFile(folder_.filePath("none.harloe"));
    // The file can be decrypted and parsed as XML, so the load gets as far as the check of the
    // root element, which is what refuses it.
    const QString broken = WriteProject("broken.harloe", "<OTHER/>", true);
    window_->openProjectFile(broken);
    // value() gives an empty string when there is no such entry, so a missing message fails the
    // comparison instead of ending the run.
    EXPECT_EQ(prompts_->criticals.value(0), "Input File Error|HARLO input file " +
                                                folder_.filePath("none.harloe") +
                                                " does not exist.");
    EXPECT_EQ(prompts_->criticals.value(1), "Input File Error|Not a HARLO input file\n\n" +
                                                broken + ": its root element is <OTHER>, not "
                                                         "<HARLO>.");
    EXPECT_TRUE(window_->projectFileName().isEmpty());
}

TEST_F(ProjectFilesTest, CommandLineCopyReturnsThePathItOpens) {
    const QString source = WriteProject("src.harloe", ExampleXml(), true);
    const QString intoFolder =
        window_->copyProjectWithExtension(folder_.filePath("copies"), source);
    // A destination without a project ending is taken as a folder: it is created when absent, and
    // the copy keeps the source's file name. Below, "n/named.harloe" is taken as the file itself,
    // and its folder is created.
    EXPECT_EQ(intoFolder, folder_.filePath("copies/src.harloe"));
    // The project is copied as it stands; enciphering it anew could give different bytes.
    EXPECT_EQ(FileBytes(intoFolder), FileBytes(source));
    EXPECT_EQ(window_->projectFileName(), intoFolder);

    const QString named =
        window_->copyProjectWithExtension(folder_.filePath("n/named.harloe"), source);
    EXPECT_EQ(named, folder_.filePath("n/named.harloe"));
    EXPECT_EQ(window_->projectFileName(), named);

    EXPECT_TRUE(window_->copyProjectWithExtension(folder_.filePath("x"), folder_.filePath("gone"))
                    .isEmpty());
    // The message may arrive in the log or in a critical prompt, and the test accepts either.
    EXPECT_TRUE((LogText() + prompts_->criticals.join("\n")).contains("Failed to copy to file "))
        << prompts_->criticals.join("\n").toStdString();
}

// -s with a destination that resolves to the source: refused, the source kept byte for byte.
TEST_F(ProjectFilesTest, CommandLineCopyOntoItsOwnSourceIsRefused) {
    const QString source = WriteProject("self.harloe", ExampleXml(), true);
    const QByteArray before = FileBytes(source);
    // Three spellings of one file: its own path, its folder, which leads to the same name inside
    // it, and a path with a "/./" step. Comparing the plain strings would catch only the first.
    for (const QString& target : {source, folder_.path(), folder_.path() + "/./self.harloe"}) {
        prompts_->criticals.clear();
        EXPECT_TRUE(window_->copyProjectWithExtension(target, source).isEmpty());
        EXPECT_EQ(FileBytes(source), before);
        // The prompts are cleared in each round, so this requires exactly one message per attempt.
        // It names the resolved path, whichever spelling was given.
        EXPECT_EQ(prompts_->criticals,
                  QStringList{"Save As Error|The destination " + source +
                              " is the source project itself; nothing was copied.\n"});
    }
}

// Reached by the load of a project in a read-only folder (not reproducible as root).
TEST_F(ProjectFilesTest, InteractiveSetWorkingDirAsksThenChoosesAFolder) {
    chooser_->answers = QStringList{folder_.path()};
    EXPECT_EQ(window_->InteractiveSetWorkingDir("/start", window_), folder_.path());
    EXPECT_EQ(prompts_->questions,
              QStringList{"Create Directory|Please specify a writable project directory to dump "
                          "intermediate files"});
    EXPECT_EQ(chooser_->Described(), QStringList{"folder:Choose work-run directory"});
    prompts_->yes = false;
    EXPECT_TRUE(window_->InteractiveSetWorkingDir("/start", window_).isEmpty());
    // Still one call, the one from the first round: after a no, the method returns an empty path
    // without opening the folder chooser.
    EXPECT_EQ(chooser_->Described().size(), 1);
}

TEST_F(ProjectFilesTest, AnUntouchedProjectIsDroppedWithoutTheQuestion) {
    const QString first = WriteProject("first.harloe", ExampleXml(), true);
    const QString second = WriteProject("second.harloe", ExampleXml(), true);
    window_->openProjectFile(first);
    window_->openProjectFile(second);
    EXPECT_EQ(window_->projectFileName(), second);
    EXPECT_EQ(prompts_->saveQuestions, 0);
    EditProject();
    ASSERT_TRUE(window_->saveProject());
    window_->openProjectFile(first);
    // Saving makes the edited document count as untouched again, so the next open asks nothing.
    // Only the edit made after this point brings the question back.
    EXPECT_EQ(prompts_->saveQuestions, 0);
    EditProject();
    window_->openProjectFile(second);
    EXPECT_EQ(prompts_->saveQuestions, 1);
}

// The load gives every split this installation's folder; the user's file never holds it.
TEST_F(ProjectFilesTest, TheInstallFolderVariableStaysOutOfTheSavedFile) {
    const QString project = WriteProject("vars.harloe", ExampleXml(), true);
    window_->openProjectFile(project);
    SplitVariablesTable* table = Configuration::instance()->project()->splitVariablesTable();
    ASSERT_EQ(table->VariableNames().count("HARLO_INSTALL_DIR"), 1u);
    ASSERT_TRUE(window_->saveProject());
    const QDomElement varList = ReadProject(project)
                                    .documentElement()
                                    .firstChildElement("variables")
                                    .firstChildElement("var_list");
    // The file lists one variable, the project's own, although the table in memory also holds the
    // folder.
    EXPECT_EQ(varList.attribute("count"), "1");
    EXPECT_EQ(varList.attribute("value1"), "length");
    // Leaving the variable out of the file must not take it out of the live table, which stays in
    // use after the save.
    EXPECT_EQ(table->VariableNames().count("HARLO_INSTALL_DIR"), 1u);
}

TEST_F(ProjectFilesTest, AFailedUpgradeKeepsTheOpenProjectAndLeavesNoCopy) {
    const QString first = WriteProject("first.harloe", ExampleXml(), true);
    window_->openProjectFile(first);
    ASSERT_EQ(window_->projectFileName(), first) << LogText().toStdString();
    RecordConverterCalls();
    // Set after the first project is open, so the failing exit code can affect only the second
    // load.
    qputenv("STUB_EXIT_CODE", "1");
    window_->openProjectFile(WriteProject("a.harlo", ExampleXml(), false));
    EXPECT_EQ(window_->projectFileName(), first);
    EXPECT_EQ(window_->projectFilePath(), first);
    EXPECT_TRUE(LogText().contains("Converter Error::HARLO converter failed to upgrade file"))
        << LogText().toStdString();
    // The third argument is the path of the upgraded copy, as in the plain load; it has to be gone
    // after a failure too.
    EXPECT_FALSE(QFileInfo::exists(RecordedArguments().value(2)));
}

TEST_F(ProjectFilesTest, EnvironmentQuestionOnOpenAndDefaultsForANewProject) {
    int defaultsWritten = 0;
    // The second hook counts how often the defaults are written. It refers to a local variable, so
    // it is valid only during this test; TearDown replaces both hooks.
    SetDefaultEnvironmentHooks({[] { return false; }, [&defaultsWritten] { ++defaultsWritten; }});
    prompts_->switchEnvironment = true;
    window_->openProjectFile(WriteProject("env.harloe", ExampleXml(), true));
    EXPECT_EQ(prompts_->environmentQuestions, 1);
    EXPECT_EQ(defaultsWritten, 1);
    EXPECT_TRUE(LogText().contains("Switched to default environment.\n"));

    prompts_->switchEnvironment = false;
    window_->openProjectFile(WriteProject("env2.harloe", ExampleXml(), true));
    EXPECT_EQ(prompts_->environmentQuestions, 2);
    // The question was asked a second time, but a no writes nothing, so the count stays at 1.
    EXPECT_EQ(defaultsWritten, 1);

    // A new project takes the defaults without a question.
    chooser_->answers = QStringList{folder_.filePath("fresh")};
    window_->fileNew();
    EXPECT_EQ(prompts_->environmentQuestions, 2);
    EXPECT_EQ(defaultsWritten, 2);
}

TEST_F(ProjectFilesTest, ClosingStaysOpenWhenTheSaveFails) {
    window_->openProjectFile(WriteProject("close.harloe", ExampleXml(), true));
    EditProject();
    window_->addDumpCallback([](QDomDocument&) { return false; });
    prompts_->closeAnswer = WindowPrompts::CloseAnswer::Save;
    window_->show();
    // close() returns false when the window refuses the close event, as it must here, because the
    // user chose to save and the save failed.
    EXPECT_FALSE(window_->close());
    // The pointer would turn null if the window had been destroyed. TearDown can still remove it,
    // since deleting a window does not ask it to close.
    EXPECT_FALSE(window_.isNull());
    EXPECT_TRUE(LogText().contains("Failed to save project."));
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
