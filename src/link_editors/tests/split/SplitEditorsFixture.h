#pragma once
// Shared fixture of the split-variable, DOE and translation editor tests: a project opened in
// the configuration, scripted notices and file choosers, and the log lines.
#include "framework/Configuration.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "link_editors/LinkEditorPrompts.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <functional>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace testing_split {

class ScriptedPrompts : public LinkEditorPrompts {
public:
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "|" + text;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    int RunDialog(QDialog* dialog) override {
        ++dialogs;
        return onDialog ? onDialog(dialog) : QDialog::Rejected;
    }
    QStringList warnings;
    QStringList criticals;
    int dialogs = 0;
    std::function<int(QDialog*)> onDialog;
};

class SplitEditorsTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        SetLinkEditorPrompts(&prompts_);
        FileDialog::SetChooser(chooser_);
    }
    void TearDown() override {
        SetLinkEditorPrompts(nullptr);
        FileDialog::SetChooser({});
        ConfigurationTest::TearDown();
    }
    // Opens the project text as the configuration's project.
    void OpenProject(const char* xml) {
        ASSERT_TRUE(Open(WriteProject("link.harloe", QString::fromUtf8(xml))));
    }
    SplitVariablesTable* Table() { return config_->splitVariablesTable(); }
    static bool WriteText(const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    static QByteArray ReadText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // More than one colour in the grabbed widget: something was drawn.
    static bool ShowsSomething(QWidget* widget) {
        widget->resize(700, 420);
        widget->show();
        const QImage image = widget->grab().toImage();
        // For a look at the widget: HARLO_SNAPSHOT_DIR names a folder for the picture.
        const QString folder = qEnvironmentVariable("HARLO_SNAPSHOT_DIR");
        if (!folder.isEmpty())
            image.save(folder + "/" + widget->metaObject()->className() + ".png");
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixel(x, y) != image.pixel(0, 0)) return true;
        return false;
    }

    ScriptedPrompts prompts_;
    std::shared_ptr<testing::ScriptedFileChooser> chooser_ =
        std::make_shared<testing::ScriptedFileChooser>();
};

// Three variables over three splits; the data channel refers to an undefined one.
inline constexpr char kThreeSplits[] = R"xml(<HARLO columns="2" rows="3">
 <environment veldra_workdir="work"/>
 <settings><outputs tool_scope="veldra"><param name="Results path"><column no="1" value="res_%length%"/></param></outputs></settings>
 <topology name="link">
  <component name="TX" type="TX"><param name="Swing" gui_index="5"><column no="1" value="%swing%"/><column no="2" value="%X%"/></param></component>
  <component name="RX" type="RX"><param name="Gain" gui_index="9"><column no="1" value="%X%_%length%"/></param></component>
 </topology>
 <variables><var_list count="3" value1="length" value2="swing" value3="width"/>
  <row no="1" value1="10" value2="s1" value3="w1"/>
  <row no="2" value1="20" value2="s2" value3="w2"/>
  <row no="3" value1="30" value2="s3" value3="w3"/>
 </variables>
</HARLO>)xml";

}  // namespace testing_split
}  // namespace harlo
