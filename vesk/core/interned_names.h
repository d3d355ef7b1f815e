// Word names as small numbers. Every distinct name of program text (the
// library, script files, modules, built-ins) gets one id for the life of the
// process, shared by every VM and thread, so that a VM can keep its global
// words in a table indexed by it and a frame can carry its name as four
// bytes. Names made from data at run time take the id of a name known
// already and add none, so the table grows with the program, never with
// what it computes. Id 0 stands for no name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

uint32_t intern_name(std::string_view name);
// The id of a name interned before, else 0.
uint32_t find_interned_name(std::string_view name);

// The same, with how many names the table held then: a name interned later
// gets a larger id than that.
struct KnownName {
    uint32_t id = 0;
    uint32_t interned = 0;
};
KnownName find_interned_name_counted(std::string_view name);

// How many names the table holds.
uint32_t interned_name_count();

// The name behind an id (empty for 0).
std::string name_of_id(uint32_t id);

}  // namespace vesk
