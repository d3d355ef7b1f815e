// Word names as small numbers. Every distinct name gets one id for the life
// of the process, shared by every VM and thread, so that a VM can keep its
// global words in a table indexed by it and a frame can carry its name as
// four bytes. Id 0 stands for no name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

uint32_t intern_name(std::string_view name);
// The id of a name interned before, else 0: for names that come from data,
// which would otherwise grow the table without bound.
uint32_t find_interned_name(std::string_view name);
// The name behind an id (empty for 0).
std::string name_of_id(uint32_t id);

}  // namespace vesk
