// Every test of this program sees a temporary HOME, so the user's preferences stay untouched.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home_->isValid());
        qputenv("HOME", home_->path().toLocal8Bit());
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<QTemporaryDir> home_;
};

const auto* const kHome = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace
