/*
 * Checks the argument list against the test binary's name and the working folder against
 * std::filesystem.
 */
#include "base/process.hpp"

#include <filesystem>

#include <gtest/gtest.h>

TEST(Process, ArgumentsStartWithTheProgram) {
    auto args = base::process_arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_TRUE(args[0].ends_with("base_tests")) << args[0];
}

TEST(Process, CurrentFolderIsTheWorkingDirectory) {
    EXPECT_EQ(base::current_folder(), std::filesystem::current_path().string());
}
