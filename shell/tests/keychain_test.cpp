// The keychain against a real Secret Service (run inside with_keyring.sh) and
// with no session bus at all.
#include <gtest/gtest.h>

#include <chrono>

#include "backend.hpp"
#include "keychain.hpp"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<std::string> key_env(const sidecar::Command& command) {
    std::optional<std::string> key;
    for (const auto& change : command.env)
        if (change.name == "KELDA_ANTHROPIC_API_KEY") key = change.value;
    return key;
}

const BackendCmd dev{BackendCmd::Dev{"python3", "/src"}};

// These store and delete the item: only ever in the private keyring of
// with_keyring.sh, never in the user's own.
class KeychainWithService : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TALVO_PRIVATE_KEYRING")) GTEST_SKIP() << "run through with_keyring.sh";
    }
};

TEST_F(KeychainWithService, StoreDeleteDeleteAnswerTrueFalseFalse) {
    auto stored = assistant_key_store("sk-ant-test-1");
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_TRUE(stored.value());
    EXPECT_EQ(keychain_key(), "sk-ant-test-1");
    EXPECT_EQ(key_env(make_backend_command(dev, 4000)), "sk-ant-test-1") << "the next launch gets the key";

    auto replaced = assistant_key_store("sk-ant-test-2");
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(keychain_key(), "sk-ant-test-2");

    for (int round = 0; round < 2; ++round) {
        auto deleted = assistant_key_store(std::nullopt);
        ASSERT_TRUE(deleted.ok()) << deleted.error();
        EXPECT_FALSE(deleted.value()) << "round " << round;
    }
    EXPECT_EQ(keychain_key(), std::nullopt);
    EXPECT_EQ(key_env(make_backend_command(dev, 4000)), std::nullopt);
}

TEST_F(KeychainWithService, AnEmptyKeyIsStoredUnchangedButLaunchesWithoutKey) {
    auto stored = assistant_key_store("");
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_TRUE(stored.value());
    auto entry = keychain_entry();
    ASSERT_TRUE(entry.ok()) << entry.error();
    auto secret = entry.value().get();
    ASSERT_TRUE(secret.ok()) << secret.error();
    EXPECT_EQ(secret.value(), std::optional<std::string>(""));
    EXPECT_EQ(key_env(make_backend_command(dev, 4000)), std::nullopt);
    EXPECT_TRUE(assistant_key_store(std::nullopt).ok());
}

// A bound far below the 25 s a D-Bus call may wait, far above the
// milliseconds a missing bus takes: what it separates is "answers" from "hangs".
constexpr auto quick = 2s;

TEST(KeychainWithoutBus, AnswersTheClientsErrorQuicklyAndLaunchesWithoutKey) {
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run this suite without a session bus";
    for (const std::optional<std::string>& key : {std::optional<std::string>("sk-x"), std::optional<std::string>()}) {
        const auto start = Clock::now();
        auto answer = assistant_key_store(key);
        EXPECT_LT(Clock::now() - start, quick);
        ASSERT_FALSE(answer.ok());
        EXPECT_FALSE(answer.error().empty());
        EXPECT_EQ(answer.error().find("sk-x"), std::string::npos);
    }
    const auto start = Clock::now();
    EXPECT_EQ(key_env(make_backend_command(dev, 4000)), std::nullopt);
    EXPECT_LT(Clock::now() - start, quick);
}

}  // namespace
}  // namespace talvo
