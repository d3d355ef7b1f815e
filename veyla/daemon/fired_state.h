// The daemon's alarm memory: alarms already fired, alarms snoozed and alarms
// due but still waiting for their turn to ring, kept in fired_state.tsv in
// the runtime directory.
#ifndef VEYLA_DAEMON_FIRED_STATE_H
#define VEYLA_DAEMON_FIRED_STATE_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "veyla/daemon/occurrence.h"

namespace veyla {

struct FiredState {
    std::vector<Occurrence> snoozes;
    std::map<std::string, int64_t> fired;  // occurrence key -> when it was found due
    // Only one alarm rings at a time: the others that fell due wait here,
    // next to ring first. They are no longer snoozes, and event alarms
    // among them are already in `fired`, so none is collected twice.
    std::vector<Occurrence> waiting;

    void add_snooze(const Event& event, int64_t fire_time, int64_t occurrence_time, int32_t year,
                    int32_t month, int32_t day, int32_t lead_minutes);
    bool is_fired(const std::string& key) const;
    void mark_fired(const std::string& key, int64_t time);
    // Behind every waiting alarm that fell due no later.
    void add_waiting(const Occurrence& o);
};

// Forgets fired entries more than max_age seconds old.
void prune_fired(FiredState& state, int64_t now, int32_t max_age);

// Control bytes 0x00-0x1F become spaces.
std::string tsv_field(std::string_view text);

// An empty path means the default file in the runtime directory. A failed
// save leaves the old file whole; `error` (when given) says why.
bool save_fired_state(const FiredState& state, const std::string& path, std::string* error = nullptr);
bool load_fired_state(FiredState& state, const std::string& path);

}  // namespace veyla

#endif
