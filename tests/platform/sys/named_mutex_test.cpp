/*
 * Checks a mutex shared by name and backed by a lock file in the runtime folder. Open comes before
 * Lock or TryLock, and IsHeld asks from outside by name alone, without an object. Ownership
 * belongs to the object, not the process, so two objects in one process shut each other out.
 */
#include "platform/sys/named_mutex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/sys/folders.h"

using platform::sys::NamedMutex;

namespace {

TEST(NamedMutex, OwnershipIsSeenByOthersAndEndsWithUnlockOrClose) {
    NamedMutex mutex;
    ASSERT_TRUE(mutex.Open("kv_named_mutex_test"));
    EXPECT_FALSE(NamedMutex::IsHeld("kv_named_mutex_test"));
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(NamedMutex::IsHeld("kv_named_mutex_test"));
    NamedMutex other;
    ASSERT_TRUE(other.Open("kv_named_mutex_test"));
    EXPECT_FALSE(other.TryLock());
    mutex.Unlock();
    EXPECT_FALSE(NamedMutex::IsHeld("kv_named_mutex_test"));
    EXPECT_TRUE(other.TryLock());
    // Closed without an Unlock, which must release the lock just the same.
    other.Close();
    EXPECT_FALSE(NamedMutex::IsHeld("kv_named_mutex_test"));
    const auto file = platform::sys::RuntimeFolder() / "kv_named_mutex_test.lock";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(NamedMutex, RefusesBadNamesAndLinks) {
    NamedMutex mutex;
    EXPECT_FALSE(mutex.Open(""));
    EXPECT_FALSE(mutex.Open("../escape"));
    // Both opens failed, so there is nothing to lock.
    EXPECT_FALSE(mutex.Lock());
    const auto link = platform::sys::RuntimeFolder() / "kv_named_mutex_link.lock";
    // A link left by an interrupted run would make create_symlink throw.
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/tmp/kv_named_mutex_target", link);
    EXPECT_FALSE(mutex.Open("kv_named_mutex_link"));
    EXPECT_FALSE(NamedMutex::IsHeld("kv_named_mutex_link"));
    std::filesystem::remove(link);
    // Probing never creates the file.
    EXPECT_FALSE(NamedMutex::IsHeld("kv_named_mutex_never_made"));
    EXPECT_FALSE(std::filesystem::exists(platform::sys::RuntimeFolder() / "kv_named_mutex_never_made.lock"));
}

}  // namespace
