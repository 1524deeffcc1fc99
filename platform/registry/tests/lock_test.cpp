// The lock one writer holds over several registry calls: private to the user like the file, and
// exclusive between holders of the same name, also between threads of one process.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "registry/registry_lock.h"
#include "registry_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST_F(RegistryTest, ASecondHolderOfTheSameLockWaitsForTheFirst) {
    std::atomic<int> stage{0};
    std::thread second;
    {
        const RegistryLock first("profiles");
        ASSERT_TRUE(first.Held());
        struct stat info {};
        ASSERT_EQ(stat(RegistryLockPath("profiles").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(RegistryLockPath("profiles"), path_ + ".profiles.lock");

        const RegistryLock other("other");
        EXPECT_TRUE(other.Held()) << "another name is another lock";

        second = std::thread([&] {
            stage = 1;
            const RegistryLock waiting("profiles");
            stage = waiting.Held() ? 2 : 3;
        });
        while (stage.load() == 0) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(stage.load(), 1) << "still waiting while the first holds it";
    }
    second.join();
    EXPECT_EQ(stage.load(), 2);
}

}  // namespace
