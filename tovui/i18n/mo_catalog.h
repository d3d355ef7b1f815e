// One loaded .mo catalogue. Every offset of the file is checked; a file that
// is corrupt anywhere is refused as a whole. Entries whose printf conversions
// differ from their message id's are dropped.
#ifndef TOVUI_I18N_MO_CATALOG_H
#define TOVUI_I18N_MO_CATALOG_H

#include "tovui/i18n/plural_expr.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovui {

class MoCatalog {
public:
    // nullopt when data is not a sound .mo file.
    static std::optional<MoCatalog> parse(std::string_view data);
    // Reads and parses a file; nullopt when missing, unreadable or corrupt.
    static std::optional<MoCatalog> load(const std::string& path);

    // The translation of key (a msgid, or context "\004" msgid), or NULL.
    const char* find(std::string_view key) const;
    // The plural form for n, or NULL when untranslated.
    const char* find_plural(std::string_view key, unsigned long n) const;
    int nplurals() const { return nplurals_; }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::vector<std::string> forms;
    };
    std::unordered_map<std::string, Entry> entries_;
    int nplurals_ = 2;
    PluralExpr plural_ = PluralExpr::germanic();
};

}  // namespace tovui

#endif
