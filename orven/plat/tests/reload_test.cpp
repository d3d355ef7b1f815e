/*
 * Tests orven_i18n_reload. Without a window, it takes LANG_OVERRIDE from locale.conf into the
 * toolkit locale and the environment. With a window, calling it from the theme handler must not
 * trigger that handler again. The second test starts its own Xvfb, runs the tovui loop and quits
 * from a timer.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "orven/plat/locale.h"
#include "orven/plat/tests/test_env.h"
#include "tovui/tovui.h"

namespace {

class ReloadTest : public plat_test::PlatTest {
protected:
    // Clears the toolkit locale so the next test starts without an override.
    void TearDown() override {
        tovui_i18n_set_locale(nullptr);
        PlatTest::TearDown();
    }
};

TEST_F(ReloadTest, WithoutWindowSetsTheToolkitLanguage) {
    plat_test::write_text(config() + "/orven/locale.conf", "LANG_OVERRIDE=fr\n");
    orven_i18n_reload(nullptr);
    ASSERT_NE(tovui_i18n_locale(), nullptr);
    EXPECT_STREQ(tovui_i18n_locale(), "fr");
    // LANGUAGE gets the chosen language with an "en" fallback.
    EXPECT_STREQ(getenv("LANGUAGE"), "fr:en");

    plat_test::write_text(config() + "/orven/locale.conf", "LANG_OVERRIDE=auto\n");
    orven_i18n_reload(nullptr);
    // "auto" removes the override from both the toolkit and ORVEN_LANG.
    EXPECT_EQ(tovui_i18n_locale(), nullptr);
    EXPECT_EQ(getenv("ORVEN_LANG"), nullptr);
}

}  // namespace

namespace {

// An Xvfb of this test's own on a free display, stopped in the destructor.
class OwnXvfb {
public:
    // With -displayfd 3, Xvfb writes its display number and a newline to fd 3. dup2 onto 3 does
    // not carry O_CLOEXEC, so only that end survives exec. If Xvfb cannot start, the child exits,
    // the read hits EOF, and display_ stays empty.
    OwnXvfb() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent has to close its write end, or EOF would never come when the child fails.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    // Only stops a process this object actually forked; pid_ stays -1 when pipe2 failed.
    ~OwnXvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct LoopState {
    int themes = 0;
    const char* locale_after_reload = nullptr;
};

TEST_F(ReloadTest, FromTheThemeCallbackDoesNotRecurse) {
    plat_test::write_text(config() + "/orven/locale.conf", "LANG_OVERRIDE=de\n");
    // PlatTest's PATH holds only fakes, and execlp needs the system directories to find Xvfb.
    set_env("PATH", "/usr/bin:/bin");
    OwnXvfb xvfb;
    if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    set_env("DISPLAY", xvfb.display().c_str());
    tovui_window* win = tovui_create("orven-plat-test", "reload", 200, 100, false);
    ASSERT_NE(win, nullptr);

    // What every program does: on_theme reloads the language first.
    LoopState state;
    tovui_handlers handlers{};
    handlers.on_theme = [](tovui_window* w, void* ctx) {
        static_cast<LoopState*>(ctx)->themes++;
        orven_i18n_reload(w);
    };
    tovui_set_handlers(win, &handlers, &state);
    // After 50 ms the timer reloads inside the loop, records the resulting locale and quits with
    // 7, which tovui_run returns.
    tovui_set_timer_ms(
        win, 50,
        [](tovui_window* w, void* ctx) {
            auto* s = static_cast<LoopState*>(ctx);
            orven_i18n_reload(w);
            s->locale_after_reload = tovui_i18n_locale();
            tovui_quit(w, 7);
        },
        &state);
    EXPECT_EQ(tovui_run(win), 7);
    tovui_destroy(win);
    ASSERT_NE(state.locale_after_reload, nullptr);
    EXPECT_STREQ(state.locale_after_reload, "de");
    // The handler only counts calls, so 0 shows that reloading with a window never fired on_theme.
    EXPECT_EQ(state.themes, 0);  // setting the window's language never calls on_theme
    EXPECT_STREQ(getenv("ORVEN_LANG"), "de");
}

}  // namespace
