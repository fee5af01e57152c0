#pragma once

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/TestKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace testing_support {

// A fresh Configuration per test, its messages collected, the current folder restored after
// (SetProjectFilePath moves it), and encrypted project files written under the test key.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::ResetInstance();
        config_ = Configuration::instance();
        config_->setLogger(log_);
    }
    void TearDown() override {
        Configuration::ResetInstance();
        QDir::setCurrent(cwd_);
    }
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QString WriteProject(const QString& name, const QString& xml, bool encrypted = true) {
        const QString path = PathOf(name);
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(xml, path, log_, encrypted));
        return path;
    }
    // Loads and makes the file the open project, as the main window does.
    bool Open(const QString& path) {
        if (!config_->ReadInputFile(path)) return false;
        config_->SetProjectFilePath(path);
        return true;
    }

    QString cwd_ = QDir::currentPath();
    TestKey key_{0};
    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    Configuration* config_ = nullptr;
};

// A link with a transmitter and a receiver; the transmitter's swing has columns 1 and 3.
inline const char kLink[] = R"xml(<HARLO columns="3" rows="1">
 <environment veldra_workdir="work"><linux_tolvar tolvar_parameters="--queue q --qslot s --class c"/></environment>
 <settings>
  <empirical tool_scope="A:B"><param name="Gain" user_profile="3"><column no="1" value="1"/></param></empirical>
  <simulation tool_scope="veldra"><param name="Clocking simulation method" user_profile="1"><column no="1" value="empirical"/></param>
   <param name="Signaling simulation method"><column no="1" value="hybrid"/></param></simulation>
  <outputs><param name="Results path"><column no="1" value="res"/></param></outputs>
 </settings>
 <topology name="link">
  <component name="TX" type="TX"><param name="Swing" gui_index="5"><column no="1" value="a1"/><column no="3" value="a3"/></param></component>
  <component name="RX" type="RX"><param name="Gain" gui_index="9"><column no="1" value="g1"/></param></component>
 </topology>
</HARLO>)xml";

}  // namespace testing_support
}  // namespace harlo
