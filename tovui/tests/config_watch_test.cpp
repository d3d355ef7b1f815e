/*
 * Checks ConfigWatch against a real temporary directory. Only certain file names count as a
 * change, a change is reported once after the debounce delay, a rename into place counts, and a
 * directory created after start is picked up.
 */
#include "base/clock.h"
#include "tovui/x11/config_watch.h"
#include "testing/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <poll.h>

namespace fs = std::filesystem;

namespace {

// Waits for the watch's descriptor, drains it, and says whether a change is pending.
bool change_seen(tovui::ConfigWatch& w) {
    // Polls in 100 ms slices for up to five seconds, draining after each wakeup so that due()
    // reflects every event read so far.
    int64_t deadline = base::monotonic_ms() + 5000;
    while (base::monotonic_ms() < deadline) {
        pollfd p{w.fd(), POLLIN, 0};
        poll(&p, 1, 100);
        w.drain(base::monotonic_ms());
        if (w.due() >= 0) return true;
    }
    return false;
}

}  // namespace

TEST(ConfigWatch, RelevantFilesOnlyWithDebounce) {
    testing_support::TempDir tmp("tovui-watch");
    fs::path dir = fs::path(tmp.path()) / "orven";
    fs::create_directory(dir);
    tovui::ConfigWatch w;
    w.start(dir.string());
    ASSERT_GE(w.fd(), 0);
    std::ofstream(dir / "other.conf") << "x";
    pollfd p{w.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);  // the event arrived, and is not one we act on
    w.drain(base::monotonic_ms());
    EXPECT_EQ(w.due(), -1);

    std::ofstream(dir / "locale.conf") << "language=de\n";
    ASSERT_TRUE(change_seen(w));
    int64_t now = base::monotonic_ms();
    // take_due is false before the debounce delay has passed and true once when it has; later
    // calls stay false until another change arrives.
    EXPECT_FALSE(w.take_due(now));
    EXPECT_TRUE(w.take_due(now + tovui::ConfigWatch::kDebounceMs));
    EXPECT_FALSE(w.take_due(now + 10 * tovui::ConfigWatch::kDebounceMs));  // once per change

    std::ofstream(dir / "theme.tmp") << "palette=light\n";
    fs::rename(dir / "theme.tmp", dir / "tovui-theme.conf");
    EXPECT_TRUE(change_seen(w));
}

TEST(ConfigWatch, DirectoryCreatedLater) {
    testing_support::TempDir tmp("tovui-watch");
    fs::path dir = fs::path(tmp.path()) / "orven";
    tovui::ConfigWatch w;
    w.start(dir.string());
    ASSERT_GE(w.fd(), 0);
    fs::create_directory(dir);
    ASSERT_TRUE(change_seen(w));
    // Clears the change reported for the directory's creation, so the next check sees only the new
    // file.
    w.take_due(base::monotonic_ms() + 1000);
    std::ofstream(dir / "locale.conf") << "language=fr\n";
    EXPECT_TRUE(change_seen(w));
}
