/*
 * Gives each distinct name a process-wide id by storing it once in a deque and mapping its text to
 * that id. Every lookup and insertion holds the one mutex, so any thread may call. An id is the
 * name's position in the deque plus one, so name_of_id indexes directly and 0 stays free for "not
 * found".
 */
#include "vesk/core/interned_names.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace vesk {

namespace {

struct NameTable {
    std::mutex lock;
    // Keys view into names, whose elements never move.
    std::unordered_map<std::string_view, uint32_t> ids;
    std::deque<std::string> names;
};

// Never destroyed: a worker thread may still make symbols while the process
// exits.
NameTable& table() {
    static NameTable* t = new NameTable;
    return *t;
}

}  // namespace

uint32_t intern_name(std::string_view name) {
    NameTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    const std::string& stored = t.names.emplace_back(name);
    // The id is the new size, so the first name gets 1 and no name ever gets 0.
    const auto id = static_cast<uint32_t>(t.names.size());
    // The key views the deque's copy, not the caller's text, which may not outlive the call.
    t.ids.emplace(stored, id);
    return id;
}

uint32_t find_interned_name(std::string_view name) {
    NameTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.ids.find(name);
    return it == t.ids.end() ? 0 : it->second;
}

KnownName find_interned_name_counted(std::string_view name) {
    NameTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.ids.find(name);
    // The count is read under the same lock as the lookup, so any name interned afterwards gets an
    // id above it.
    return {it == t.ids.end() ? 0 : it->second, static_cast<uint32_t>(t.names.size())};
}

uint32_t interned_name_count() {
    NameTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    return static_cast<uint32_t>(t.names.size());
}

std::string name_of_id(uint32_t id) {
    if (id == 0) return {};
    NameTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    // An id above the count, such as 5 with four names stored, gives an empty string just as 0
    // does.
    return id <= t.names.size() ? t.names[id - 1] : std::string();
}

}  // namespace vesk
