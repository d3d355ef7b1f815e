/*
 * Plays a sound file in a child process, using the first player program found in a fixed
 * preference order, and ends it again. play checks the path, picks a player and builds its
 * command. Players with their own loop flag loop by themselves; the others are wrapped in a
 * /bin/sh loop. It then forks a child that leads its own process group and execs the command. The
 * object keeps only the child's pid and the path. is_playing reaps a finished child, and stop
 * signals the whole group, escalating to SIGKILL. Because play calls stop first, at most one child
 * runs per object.
 */
#include "veyla/daemon/audio_player.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/path_search.h"
#include "base/process.h"
#include "veyla/daemon/process_util.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

enum class Player { Mpv, PwPlay, Paplay, Ffplay, Aplay };

struct PlayerName {
    Player kind;
    const char* name;
};

// Preference order: play takes the first name that find_program resolves.
constexpr PlayerName kPlayers[] = {
    {Player::Mpv, "mpv"},       {Player::PwPlay, "pw-play"}, {Player::Paplay, "paplay"},
    {Player::Ffplay, "ffplay"}, {Player::Aplay, "aplay"},
};

// Maps a volume of 1 to 100 onto each player's scale. For v = 75, mpv gets "--volume=75", pw-play
// gets "--volume=0.75", paplay gets "--volume=49152" ((75*65536+50)/100, where the +50 rounds) and
// ffplay gets "75". aplay gets an empty string.
std::string volume_argument(Player kind, int v) {
    char buf[64];
    switch (kind) {
    case Player::Mpv:
        std::snprintf(buf, sizeof buf, "--volume=%d", v);
        return buf;
    case Player::PwPlay:
        std::snprintf(buf, sizeof buf, "--volume=%d.%02d", v / 100, v % 100);
        return buf;
    case Player::Paplay:
        std::snprintf(buf, sizeof buf, "--volume=%d", (v * 65536 + 50) / 100);
        return buf;
    case Player::Ffplay:
        std::snprintf(buf, sizeof buf, "%d", v);
        return buf;
    case Player::Aplay:
        break;
    }
    return {};
}

// The command the child executes: the program and its argument vector, and
// the signal that ends it when the daemon dies (the shell loop traps it).
struct Command {
    std::string program;
    std::vector<std::string> args;
    // SIGKILL is the default; the shell loop asks for SIGTERM instead, so that its trap can kill
    // the whole group.
    int parent_death_signal = SIGKILL;
};

Command build_command(Player kind, const std::string& resolved, const char* name,
                      const std::string& file, bool loop, int v) {
    const std::string vol = volume_argument(kind, v);
    switch (kind) {
    case Player::Mpv:
        // mpv and ffplay loop through their own flags, so neither needs the shell loop.
        return {resolved,
                {name, "--no-config", "--no-terminal", "--no-resume-playback", "--quiet", "--vo=null",
                 "--no-video", "--ao=pipewire,pulse,alsa", vol, loop ? "--loop-file=inf" : "--loop=no", file}};
    case Player::Ffplay: {
        Command c{resolved, {name, "-nodisp", "-autoexit", "-loglevel", "quiet", "-volume", vol}};
        if (loop) {
            c.args.push_back("-loop");
            c.args.push_back("0");
        }
        c.args.push_back(file);
        return c;
    }
    case Player::PwPlay:
    case Player::Paplay:
    case Player::Aplay: {
        if (!loop) {
            // aplay has no volume option, so the volume string is left out of its command.
            if (kind == Player::Aplay) return {resolved, {name, "-q", file}};
            return {resolved, {name, vol, file}};
        }
        // The loop ends its group when it is told to end (by the daemon, or
        // by the daemon's death), so the play it waits for ends with it.
        std::string text = "trap 'kill -s KILL 0' TERM; while true; do " + shell_quote(resolved);
        if (kind == Player::Aplay) {
            text += " -q ";
        } else {
            text += " ";
            text += shell_quote(vol);
            text += " ";
        }
        text += shell_quote(file);
        // Waited for in the background: a trapped signal interrupts `wait`,
        // not a command run in the foreground.
        text += " & wait $! || exit 1; sleep 0.3; done";
        return {"/bin/sh", {"sh", "-c", text}, SIGTERM};
    }
    }
    return {};
}

}  // namespace

bool find_program(std::string_view name, std::string& out) {
    return base::find_on_path(name, out, {.regular_file = false, .slash_is_path = true});
}

// Closes the quote, adds an escaped quote and reopens it for each embedded quote: it's becomes
// 'it'\''s'.
std::string shell_quote(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

AudioPlayer::~AudioPlayer() { stop(); }

bool AudioPlayer::play(const std::string& sound_path, bool loop, int volume) {
    stop();
    std::string p = trim_spaces(sound_path);
    // An empty path after trimming, "NONE" in any letter case, or a zero or negative volume
    // returns false with nothing running.
    if (p.empty() || iequals(p, "NONE") || volume <= 0) return false;
    // A path taken from calendar text must never turn into a player option.
    if (p[0] == '-') p = "./" + p;
    struct stat st;
    // stat follows links, so a link to a regular file is accepted.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (volume > 100) volume = 100;

    const PlayerName* chosen = nullptr;
    std::string resolved;
    for (const PlayerName& candidate : kPlayers) {
        if (find_program(candidate.name, resolved)) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen) return false;

    Command command = build_command(chosen->kind, resolved, chosen->name, p, loop, volume);
    std::vector<char*> argv;
    // argv points into command.args, which must stay alive and unchanged until execv.
    for (std::string& a : command.args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The pid is read before fork so the child can pass the daemon's pid to end_with_parent.
    const pid_t daemon = getpid();
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The child leads its own group, so stop can signal -pid and reach the shell loop's player
        // too.
        setpgid(0, 0);
        // No sound outlives the daemon.
        base::end_with_parent(daemon, command.parent_death_signal);
        base::reset_signals_in_child();
        base::streams_to_dev_null();
        execv(command.program.c_str(), argv.data());
        // _exit in the child skips the parent's atexit handlers and its duplicated stdio buffers.
        // 127 marks a failed exec.
        _exit(127);
    }
    pid_ = child;
    path_ = p;
    return true;
}

bool AudioPlayer::is_playing() {
    if (pid_ <= 0) return false;
    if (base::child_ended(pid_)) {
        pid_ = -1;
        path_.clear();
        return false;
    }
    return true;
}

void AudioPlayer::stop() {
    if (pid_ > 0) {
        // The direct kill covers a child that has not yet run setpgid, when the group signal finds
        // no group.
        kill(-pid_, SIGTERM);
        kill(pid_, SIGTERM);
        bool gone = false;
        // Polls up to 12 times, 10 ms apart, before escalating.
        for (int i = 0; i < 12 && !gone; ++i) {
            gone = base::child_ended(pid_);
            if (!gone) sleep_ms(10);
        }
        if (!gone) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            // Waits after SIGKILL so the killed child is reaped rather than left a zombie.
            base::wait_child(pid_);
        }
        pid_ = -1;
    }
    path_.clear();
}

}  // namespace veyla
