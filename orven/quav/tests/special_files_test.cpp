// Files that are not regular files where the calculator expects its own: a
// FIFO, a symlink to /dev/zero and a directory are each refused at once and
// read as "cannot open" (defaults, "Open failed", an entry with defaults).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "orven/quav/files/library.h"
#include "orven/quav/files/program_file.h"
#include "orven/quav/files/state_file.h"
#include "orven/quav/tests/quav_test_util.h"
#include "testing/fixtures.h"

using namespace quav;

namespace {

enum class special_kind { fifo, dev_zero, directory };

// Creates the parent directories first, then makes a FIFO with mode 0600, a symlink to /dev/zero,
// or an empty directory at path. The ASSERT in the FIFO case leaves only this helper on failure.
void make_special(const std::string& path, special_kind kind) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (kind) {
        case special_kind::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case special_kind::dev_zero: std::filesystem::create_symlink("/dev/zero", path); break;
        case special_kind::directory: std::filesystem::create_directory(path); break;
    }
}

class SpecialFiles : public ::testing::TestWithParam<special_kind> {
protected:
    void SetUp() override { alarm(2); }  // a reader that blocks fails the test instead of hanging it
    void TearDown() override { alarm(0); }
    testing_support::PrivateHome home_;
};

// The state load returns nothing, so the fresh values surviving is the only sign the file was
// refused: 4 digits, Untitled and no steps.
TEST_P(SpecialFiles, StateFileLeavesTheDefaults) {
    const std::string path = home_.file("state.tsv");
    make_special(path, GetParam());
    quav_state s = quav_fresh();
    orven_quav_load_state(&s, path.c_str());
    EXPECT_EQ(s.digits, 4);
    EXPECT_STREQ(s.title, "Untitled");
    EXPECT_EQ(s.step_count, 0);
}

// A special file gives the same Open failed text as a missing one and loads no steps.
TEST_P(SpecialFiles, ProgramFileFailsToOpen) {
    const std::string path = home_.file("prog.rpn");
    make_special(path, GetParam());
    quav_state s = quav_fresh();
    EXPECT_FALSE(orven_quav_load_program_file(&s, path.c_str()));
    EXPECT_STREQ(s.error, "Open failed");
    EXPECT_EQ(s.step_count, 0);
}

TEST_P(SpecialFiles, LibraryListsTheEntryWithItsDefaults) {
    const std::string dir = home_.file("lib");
    make_special(dir + "/odd.rpn", GetParam());
    quav_file_entry list[QUAV_MAX_FILES];
    ASSERT_EQ(orven_quav_scan_dir_into(dir.c_str(), true, list, 0), 1);
    EXPECT_STREQ(list[0].title, "odd");
    EXPECT_EQ(list[0].step_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         ::testing::Values(special_kind::fifo, special_kind::dev_zero, special_kind::directory),
                         [](const ::testing::TestParamInfo<special_kind>& info) {
                             switch (info.param) {
                                 case special_kind::fifo: return std::string("Fifo");
                                 case special_kind::dev_zero: return std::string("SymlinkToDevZero");
                                 default: return std::string("Directory");
                             }
                         });

}  // namespace
