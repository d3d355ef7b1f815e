// Writes small .mo catalogues for the tests.
#ifndef TOVUI_TESTS_MO_WRITER_H
#define TOVUI_TESTS_MO_WRITER_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tovui_test {

// Each pair: original (context "\004" id, plural "id\0plural") and translation (forms joined by NUL).
inline std::string mo_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Lays out the 28-byte header, the original table at 28, the translation table at 28 + 8n and
    // the strings after; for two entries the tables start at 28 and 44 and the strings at 60.
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const uint32_t orig_table = 28, trans_table = 28 + n * 8;
    uint32_t data_at = trans_table + n * 8;
    std::string head(28, '\0'), otab, ttab, data;
    // Values are copied in the host's byte order.
    auto put = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto add = [&](std::string& table, const std::string& text) {
        put(table, static_cast<uint32_t>(text.size()));
        // Each table slot holds the text length without its NUL, then its absolute offset in the
        // file.
        put(table, data_at + static_cast<uint32_t>(data.size()));
        data += text;
        data += '\0';
    };
    for (const auto& e : entries) add(otab, e.first);
    for (const auto& e : entries) add(ttab, e.second);
    // Magic, revision 0, count, both table offsets, then a hash table of size 0 at offset 0.
    uint32_t fields[7] = {0x950412de, 0, n, orig_table, trans_table, 0, 0};
    std::memcpy(head.data(), fields, sizeof fields);
    return head + otab + ttab + data;
}

inline std::string header(const std::string& plural_forms) {
    return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + plural_forms + "\n";
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tovui_test

#endif
