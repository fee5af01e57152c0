/*
 * Exercises the serial loop-back lock through its gateway: taking, waiting, releasing, and
 * refusing bad handles or a planted link. The fixture points TMPDIR at a fresh folder, where the
 * lock file appears, and puts the old value back afterwards. Handles are file descriptors of this
 * very process, which lets the tests check with fcntl whether one is open or closed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "GatewayHarness.h"

using namespace gateway_test;
namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own, given to the library as TMPDIR.
class SerialLoopLock : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "looplock.XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
        // call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const char* before = getenv("TMPDIR");
        // Copied before setenv, which may invalidate the pointer from getenv; hadTmp_ keeps an
        // unset variable apart from an empty one.
        if (before) savedTmp_ = before;
        hadTmp_ = before != nullptr;
        setenv("TMPDIR", folder_.c_str(), 1);
        gateway_ = load("tqSerialLoopLock");
        ASSERT_TRUE(gateway_);
    }
    void TearDown() override {
        if (hadTmp_) {
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        fs::remove_all(folder_);
    }

    double take() { return number(call(*gateway_, 1, {}), 0); }
    // The first input is ignored; it is there to bring the count to two, which selects release.
    zorvic::CallResult release(const std::string& handle) {
        return call(*gateway_, 1, {"unused", handle.c_str()});
    }
    fs::path lockFile() const { return folder_ / "vh.rs232loopback.lock"; }

    fs::path folder_;
    std::string savedTmp_;
    bool hadTmp_ = false;
    std::unique_ptr<zorvic::KernelLibrary> gateway_;
};

// Handles come back as doubles but are released as integer text: 5.0 becomes "5", where to_string
// of the double would give "5.000000".
std::string decimal(double handle) {
    return std::to_string(static_cast<long>(handle));
}

}  // namespace

TEST_F(SerialLoopLock, TakeAndReleaseThenTakeAgainAtOnce) {
    double handle = take();
    EXPECT_GE(handle, 0.0);
    EXPECT_TRUE(fs::exists(lockFile()));
    EXPECT_EQ(number(release(decimal(handle)), 0), 0.0);
    // The descriptor is closed.
    EXPECT_EQ(fcntl(static_cast<int>(handle), F_GETFD), -1);
    double again = take();
    EXPECT_GE(again, 0.0);
    EXPECT_EQ(number(release(decimal(again)), 0), 0.0);
}

TEST_F(SerialLoopLock, SecondTakerWaitsUntilRelease) {
    double first = take();
    // The second taker's opening of the lock file shows that it has come to the lock.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch must be in place before the thread starts, or its opening of the file could go
    // unseen. The file exists already, since the first take made it.
    ASSERT_GE(inotify_add_watch(watch, lockFile().c_str(), IN_OPEN), 0);
    std::atomic<bool> done{false};
    double second = -1;
    std::thread waiter([&] {
        second = take();
        done = true;
    });
    pollfd opened{watch, POLLIN, 0};
    // Waits up to 60 seconds for the opening; 1 means that the event came, 0 a timeout.
    EXPECT_EQ(poll(&opened, 1, 60000), 1);
    close(watch);
    EXPECT_FALSE(done.load());
    // The release has to come before the join, because the waiter cannot return while the first
    // handle is held. After the join, second can be read without a race.
    EXPECT_EQ(number(release(decimal(first)), 0), 0.0);
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(number(release(decimal(second)), 0), 0.0);
}

TEST_F(SerialLoopLock, ThreeInputsFailAndTouchNoFile) {
    zorvic::CallResult result = call(*gateway_, 1, {"a", "b", "c"});
    EXPECT_EQ(text(result, 0), "fail");
    EXPECT_FALSE(fs::exists(lockFile()));
}

TEST_F(SerialLoopLock, ReleaseClosesOnlyHandlesItHandedOut) {
    double handle = take();
    int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The other descriptor and "0" are valid numbers that the lock did not hand out. "abc", the
    // trailing "x" and the empty text do not parse, and 99999999999 is beyond 32 bits.
    for (const std::string& bad :
         {std::to_string(other), std::string("0"), std::string("abc"), decimal(handle) + "x",
          std::string(""), std::string("99999999999")}) {
        EXPECT_EQ(text(release(bad), 0), "fail") << bad;
    }
    // Neither a descriptor of the host nor standard input was closed.
    EXPECT_NE(fcntl(other, F_GETFD), -1);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
    ::close(other);
    EXPECT_EQ(number(release(decimal(handle)), 0), 0.0);
    // A handle released once is not released twice.
    EXPECT_EQ(text(release(decimal(handle)), 0), "fail");
}

TEST_F(SerialLoopLock, LinkInPlaceOfTheLockFileIsNotFollowed) {
    fs::path target = folder_ / "victim";
    // The link points at a file that does not exist, so following it while creating the lock file
    // would make "victim" appear.
    fs::create_symlink(target, lockFile());
    EXPECT_EQ(text(call(*gateway_, 1, {}), 0), "fail");
    EXPECT_FALSE(fs::exists(target));
}
