/*
 * Tests registry lookups against a small file that the fixture writes before each test and removes
 * after it. The tests cover matching without regard to case, the split into type and data, both
 * line endings, and the cases that must answer nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "registry/RegistryFile.h"

namespace {

using harlo::platform::RegistryFile;

class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "registry_file_test.ini";
        std::ofstream out(path_);
        // Both hives hold the same key and value name with different data, so a lookup that
        // ignored the hive would be noticed. The second section ends its lines in CR-LF.
        out << "[HKEY_CURRENT_USER\\SOFTWARE\\Vendor\\Alias]\n"
               "Current=REG_SZ:GPIB0::5::INSTR;scope;\n"
               "Count=REG_DWORD:7\n"
               "[HKEY_USERS\\SOFTWARE\\Vendor\\Alias]\r\n"
               "Current=REG_SZ:a;b\r\n";
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(RegistryFileTest, FindsTypedValuesWithoutRegardToCase) {
    RegistryFile file(path_);
    auto v = file.value("hkey_current_user", "software\\vendor\\alias", "CURRENT", 1024);
    ASSERT_TRUE(v);
    EXPECT_EQ("REG_SZ", v->type);
    EXPECT_EQ("GPIB0::5::INSTR;scope;", v->data);
    auto n = file.value("HKEY_CURRENT_USER", "SOFTWARE\\Vendor\\Alias", "Count", 1024);
    ASSERT_TRUE(n);
    EXPECT_EQ("REG_DWORD", n->type);
    auto users = file.value("HKEY_USERS", "SOFTWARE\\Vendor\\Alias", "Current", 1024);
    ASSERT_TRUE(users);
    EXPECT_EQ("a;b", users->data);  // a CR-LF file reads the same
}

TEST_F(RegistryFileTest, MissingKeysValuesFilesAndOversizeDataGiveNothing) {
    RegistryFile file(path_);
    EXPECT_TRUE(file.hasKey("HKEY_USERS", "SOFTWARE\\Vendor\\Alias"));
    EXPECT_FALSE(file.hasKey("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\Alias"));
    // The hive exists but this key does not, so the Current lines of the other sections must not
    // be answered.
    EXPECT_FALSE(file.value("HKEY_CURRENT_USER", "SOFTWARE\\Vendor\\Other", "Current", 1024));
    EXPECT_FALSE(file.value("HKEY_CURRENT_USER", "SOFTWARE\\Vendor\\Alias", "Missing", 1024));
    // 22 characters and the closing zero need 23 bytes.
    EXPECT_TRUE(file.value("HKEY_CURRENT_USER", "SOFTWARE\\Vendor\\Alias", "Current", 23));
    EXPECT_FALSE(file.value("HKEY_CURRENT_USER", "SOFTWARE\\Vendor\\Alias", "Current", 22));
    // No file has this name, and the lookup must come back empty instead of throwing.
    EXPECT_FALSE(RegistryFile(path_ + ".none")
                     .value("HKEY_USERS", "SOFTWARE\\Vendor\\Alias", "Current", 1024));
}

}  // namespace
