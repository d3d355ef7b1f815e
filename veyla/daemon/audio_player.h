// Plays one sound file through the first external player found on PATH, in
// a child process that leads its own process group.
#ifndef VEYLA_DAEMON_AUDIO_PLAYER_H
#define VEYLA_DAEMON_AUDIO_PLAYER_H

#include <string>
#include <string_view>

namespace veyla {

class AudioPlayer {
public:
    AudioPlayer() = default;
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // True when a player child was started; stops any earlier one first.
    bool play(const std::string& sound_path, bool loop, int volume);
    // Reaps a finished child; never blocks.
    bool is_playing();
    // Ends the child and its group (SIGTERM, then SIGKILL after ~120 ms).
    void stop();

    int pid() const { return pid_; }
    const std::string& path() const { return path_; }

private:
    int pid_ = -1;
    std::string path_;
};

// The executable path of a command; `out` is written only on success.
bool find_program(std::string_view name, std::string& out);
// Single-quotes a word for /bin/sh.
std::string shell_quote(std::string_view word);

}  // namespace veyla

#endif
