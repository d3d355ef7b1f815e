/*
 * Checks that exe_dir gives the running program's directory, matching /proc/self/exe resolved,
 * with no trailing slash.
 */
#include "base/exe_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExeDir, IsTheRunningProgramsDirectory) {
    const std::string dir = base::exe_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir, std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_NE(dir.back(), '/');
}

}  // namespace
