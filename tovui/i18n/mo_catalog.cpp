/*
 * Reads a .mo catalogue into a map from key to translated forms. parse checks the header and both
 * string tables, and collects every original and translation pair first, so one bad offset refuses
 * the whole file. It then takes the plural rule from the header entry and keeps each entry whose
 * forms all match the printf conversions of their msgid or plural msgid. find and find_plural look
 * keys up in that map, and find_plural evaluates the stored PluralExpr to pick a form.
 */
#include "tovui/i18n/mo_catalog.h"

#include "tovui/i18n/format_check.h"

#include "base/files.h"

#include <cstring>

namespace tovui {

namespace {

// The magic as read in this machine's byte order, and the same value from a file written in the
// other order; the second case sets swap for every later read.
constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kMaxFileSize = 64u << 20;

uint32_t read_u32(std::string_view data, size_t off, bool swap) {
    uint32_t v;
    // memcpy instead of a pointer cast, because offsets inside the file need not be aligned.
    std::memcpy(&v, data.data() + off, 4);
    return swap ? __builtin_bswap32(v) : v;
}

// The string of table entry i; false when the entry points outside the file.
bool table_string(std::string_view data, uint64_t table, uint32_t i, bool swap, std::string_view& out) {
    // Each table entry is 8 bytes, length then offset; 64-bit arithmetic keeps table + i*8 and off
    // + len from wrapping before the bounds checks.
    uint64_t at = table + static_cast<uint64_t>(i) * 8;
    if (at + 8 > data.size()) return false;
    uint64_t len = read_u32(data, static_cast<size_t>(at), swap);
    uint64_t off = read_u32(data, static_cast<size_t>(at) + 4, swap);
    if (off > data.size() || len > data.size() - off) return false;
    out = data.substr(static_cast<size_t>(off), static_cast<size_t>(len));
    return true;
}

std::vector<std::string> split_nul(std::string_view s) {
    std::vector<std::string> out;
    // Always yields at least one element: "" gives [""], and "a\0b" gives ["a", "b"].
    for (;;) {
        size_t z = s.find('\0');
        out.emplace_back(s.substr(0, z));
        if (z == std::string_view::npos) break;
        s.remove_prefix(z + 1);
    }
    return out;
}

// The message id part of a key: after the context separator, if any.
std::string_view msgid_of(std::string_view key) {
    size_t sep = key.find('\004');
    return sep == std::string_view::npos ? key : key.substr(sep + 1);
}

}  // namespace

std::optional<MoCatalog> MoCatalog::parse(std::string_view data) {
    if (data.size() < 28) return std::nullopt;
    uint32_t magic;
    std::memcpy(&magic, data.data(), 4);
    bool swap;
    if (magic == kMagic) swap = false;
    else if (magic == kMagicSwapped) swap = true;
    else return std::nullopt;
    uint32_t revision = read_u32(data, 4, swap);
    // Only major revisions 0 and 1, the top 16 bits, are accepted.
    if ((revision >> 16) > 1) return std::nullopt;
    uint32_t n = read_u32(data, 8, swap);
    uint64_t originals = read_u32(data, 12, swap);
    uint64_t translations = read_u32(data, 16, swap);
    // Both tables of n 8-byte entries must end inside the data; the sizes are compared by
    // subtraction after the offset checks, so nothing overflows.
    if (originals > data.size() || translations > data.size() || static_cast<uint64_t>(n) * 8 > data.size() - originals ||
        static_cast<uint64_t>(n) * 8 > data.size() - translations)
        return std::nullopt;

    MoCatalog cat;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    pairs.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        std::string_view orig, trans;
        if (!table_string(data, originals, i, swap, orig) || !table_string(data, translations, i, swap, trans))
            return std::nullopt;
        pairs.emplace_back(orig, trans);
    }
    // The entry with an empty original is the header, and its Plural-Forms line sets nplurals_ and
    // plural_.
    for (const auto& [orig, trans] : pairs) {
        if (orig.empty()) {
            int np = 2;
            PluralExpr expr = PluralExpr::germanic();
            if (parse_plural_forms(trans, np, expr)) {
                cat.nplurals_ = np;
                cat.plural_ = std::move(expr);
            } else {
                cat.nplurals_ = 2;  // a broken or missing rule means n != 1
            }
        }
    }
    for (const auto& [orig, trans] : pairs) {
        if (orig.empty() || trans.empty()) continue;
        size_t z = orig.find('\0');
        std::string_view key = orig.substr(0, z);
        std::string_view singular = msgid_of(key);
        // For "ctx\004file\0files" the key is "ctx\004file", the singular "file" and the plural
        // "files"; only the plural's text before any further NUL is used.
        std::string_view plural = z == std::string_view::npos ? std::string_view{} : orig.substr(z + 1);
        plural = plural.substr(0, plural.find('\0'));
        Entry e{split_nul(trans)};
        bool safe = true;
        for (const auto& form : e.forms) {
            bool ok = formats_compatible(singular, form) ||
                      (z != std::string_view::npos && formats_compatible(plural, form));
            // One mismatched or empty form drops the whole entry, so find returns NULL for that
            // key instead of a form with wrong conversions.
            if (!ok || form.empty()) safe = false;
        }
        // emplace keeps the first entry when a key appears twice.
        if (safe) cat.entries_.emplace(std::string(key), std::move(e));
    }
    return cat;
}

std::optional<MoCatalog> MoCatalog::load(const std::string& path) {
    // A FIFO or device named like a catalogue is none (and never blocks).
    std::string data;
    if (!base::read_regular_file(path, data, kMaxFileSize)) return std::nullopt;
    return parse(data);
}

const char* MoCatalog::find(std::string_view key) const {
    auto it = entries_.find(std::string(key));
    if (it == entries_.end() || it->second.forms.empty()) return nullptr;
    return it->second.forms[0].c_str();
}

const char* MoCatalog::find_plural(std::string_view key, unsigned long n) const {
    auto it = entries_.find(std::string(key));
    if (it == entries_.end()) return nullptr;
    unsigned long idx = plural_.eval(n);
    // An index beyond nplurals or beyond the forms present returns NULL instead of a wrong form.
    if (idx >= static_cast<unsigned long>(nplurals_) || idx >= it->second.forms.size()) return nullptr;
    return it->second.forms[idx].c_str();
}

}  // namespace tovui
