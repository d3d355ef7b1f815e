// The translation calls: a search list of catalogue directories, the
// language list in force, and every catalogue ever loaded kept for the
// process lifetime (returned texts are static).
#include "tovui/i18n/i18n.h"
#include "tovui/i18n/locale_names.h"
#include "tovui/i18n/mo_catalog.h"

#include "base/env.h"
#include "base/exe_dir.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Base language codes read right to left; tovui_i18n_is_rtl compares only the part of the code
// before any '_', '.', '@' or ':'.
const char* const kRtlLanguages[] = {"ar", "fa", "he", "iw", "ur", "yi", "ps", "sd", "ug", "ckb", "dv"};

class Translations {
public:
    // Each extern "C" entry point below locks mu around its call; the members do no locking of
    // their own.
    std::mutex mu;

    void init(const char* domain, const char* dir) {
        // A null or empty domain falls back to "messages"; a null or empty dir keeps the earlier
        // first_dir_.
        domain_ = domain && *domain ? domain : "messages";
        if (dir && *dir) first_dir_ = dir;
        stale_ = true;
    }
    void add_dir(const char* dir) {
        if (!dir || !*dir) return;
        // A directory already added is ignored, so repeated calls do not mark the list stale.
        for (const auto& d : added_)
            if (d == dir) return;
        added_.emplace_back(dir);
        stale_ = true;
    }
    void set_locale(const char* code) {
        // A null or empty code clears the explicit choice, so the environment's languages apply
        // again.
        explicit_set_ = code && *code;
        explicit_ = explicit_set_ ? code : "";
        stale_ = true;
    }
    const char* locale() {
        if (explicit_set_) return remember(explicit_);
        auto langs = tovui::environment_languages();
        if (langs.empty()) return nullptr;
        // Every code handed out stays alive: callers may hold the pointer.
        return remember(langs.front());
    }

    const char* lookup(const std::string& key) {
        refresh();
        // Catalogues are tried in language order, and the first that holds the key wins, so a text
        // missing in the first language falls through to the next.
        for (const auto* cat : active_)
            if (const char* t = cat->find(key)) return t;
        return nullptr;
    }
    const char* lookup_plural(const std::string& key, unsigned long n) {
        refresh();
        for (const auto* cat : active_)
            if (const char* t = cat->find_plural(key, n)) return t;
        return nullptr;
    }

private:
    // Each distinct code is stored once in its own heap string, so the pointers handed out stay
    // valid while kept_ grows.
    const char* remember(const std::string& s) {
        for (const auto& k : kept_)
            if (*k == s) return k->c_str();
        kept_.push_back(std::make_unique<std::string>(s));
        return kept_.back()->c_str();
    }

    std::vector<std::string> search_dirs() const {
        std::vector<std::string> dirs;
        if (!first_dir_.empty()) dirs.push_back(first_dir_);
        dirs.insert(dirs.end(), added_.begin(), added_.end());
        if (const char* env = base::env_nonempty("TOVUI_LOCALEDIR")) dirs.emplace_back(env);
        // Earlier directories win: the init dir, the added dirs in order, TOVUI_LOCALEDIR, two
        // paths beside the executable, then /usr/share/locale.
        if (std::string exe = base::exe_dir(); !exe.empty()) {
            dirs.push_back(exe + "/../share/locale");
            dirs.push_back(exe + "/locale");
        }
        dirs.emplace_back("/usr/share/locale");
        return dirs;
    }

    const tovui::MoCatalog* catalogue_at(const std::string& path) {
        auto it = loaded_.find(path);
        if (it == loaded_.end()) {
            auto cat = tovui::MoCatalog::load(path);
            // A failed load is cached as null, so each missing path is tried only once.
            it = loaded_.emplace(path, cat ? std::make_unique<tovui::MoCatalog>(std::move(*cat)) : nullptr).first;
        }
        return it->second.get();
    }

    void refresh() {
        std::vector<std::string> langs =
            explicit_set_ ? tovui::split_languages(explicit_) : tovui::environment_languages();
        // The language list is rebuilt on every lookup, so a change in the environment is picked
        // up even when nothing marked the state stale.
        if (!stale_ && langs == active_langs_) return;
        stale_ = false;
        active_langs_ = langs;
        active_.clear();
        // Without a domain no catalogue is active, so every lookup returns null and callers fall
        // back to the msgid.
        if (domain_.empty()) return;
        auto dirs = search_dirs();
        for (const auto& lang : langs) {
            // The first catalogue found for a language serves it.
            const tovui::MoCatalog* found = nullptr;
            for (const auto& name : tovui::locale_fallbacks(lang)) {
                for (const auto& dir : dirs) {
                    // Every directory is tried for one name from locale_fallbacks before the next
                    // name is tried; the path is dir/name/LC_MESSAGES/domain.mo.
                    found = catalogue_at(dir + "/" + name + "/LC_MESSAGES/" + domain_ + ".mo");
                    if (found) break;
                }
                if (found) break;
            }
            if (found) active_.push_back(found);
        }
    }

    std::string domain_;
    std::string first_dir_;
    std::vector<std::string> added_;
    bool explicit_set_ = false;
    std::string explicit_;
    bool stale_ = true;
    std::vector<std::string> active_langs_;
    std::vector<const tovui::MoCatalog*> active_;
    std::map<std::string, std::unique_ptr<tovui::MoCatalog>> loaded_;  // never freed: texts are static
    // Owns every locale code that locale() has handed out; entries are never removed.
    std::vector<std::unique_ptr<std::string>> kept_;
};

Translations& translations() {
    // A function-local static, so the instance is built once, on first use.
    static Translations* t = [] {
        static Translations instance;
        return &instance;
    }();
    return *t;
}

std::string context_key(const char* context, const char* msgid) {
    std::string key = context ? context : "";
    // The context and msgid are joined by a 0x04 byte, the gettext key form for a message with a
    // context; a null context gives a key that starts with that byte.
    key += '\004';
    key += msgid;
    return key;
}

}  // namespace

extern "C" {

void tovui_i18n_init(const char* domain, const char* localedir_or_null) {
    auto& t = translations();
    std::lock_guard lock(t.mu);
    t.init(domain, localedir_or_null);
}

void tovui_i18n_add_dir(const char* dir) {
    auto& t = translations();
    std::lock_guard lock(t.mu);
    t.add_dir(dir);
}

void tovui_i18n_set_locale(const char* code_or_null) {
    auto& t = translations();
    std::lock_guard lock(t.mu);
    t.set_locale(code_or_null);
}

const char* tovui_i18n_locale(void) {
    auto& t = translations();
    std::lock_guard lock(t.mu);
    return t.locale();
}

bool tovui_i18n_is_rtl(void) {
    // tovui_i18n_locale takes and releases the lock itself, so this function holds no lock of its
    // own.
    const char* code = tovui_i18n_locale();
    if (!code) return false;
    std::string lang(code);
    lang = lang.substr(0, lang.find_first_of("_.@:"));
    for (const char* rtl : kRtlLanguages)
        if (lang == rtl) return true;
    return false;
}

const char* tovui_tr(const char* msgid) {
    // A null msgid gives "", and an empty one is returned as is, without taking the lock.
    if (!msgid || !*msgid) return msgid ? msgid : "";
    auto& t = translations();
    std::lock_guard lock(t.mu);
    const char* r = t.lookup(msgid);
    return r ? r : msgid;
}

const char* tovui_trc(const char* context, const char* msgid) {
    if (!msgid) return "";
    auto& t = translations();
    std::lock_guard lock(t.mu);
    const char* r = t.lookup(context_key(context, msgid));
    return r ? r : msgid;
}

const char* tovui_trn(const char* singular, const char* plural, long n) {
    if (!singular) return "";
    // A null plural falls back to singular.
    if (!plural) plural = singular;
    auto& t = translations();
    std::lock_guard lock(t.mu);
    const char* r = t.lookup_plural(singular, static_cast<unsigned long>(n));
    // With no catalogue text, the choice is singular only when n is exactly 1.
    return r ? r : (n == 1 ? singular : plural);
}

const char* tovui_trnc(const char* context, const char* singular, const char* plural, long n) {
    if (!singular) return "";
    if (!plural) plural = singular;
    auto& t = translations();
    std::lock_guard lock(t.mu);
    // Same as tovui_trn, but looked up under the context key.
    const char* r = t.lookup_plural(context_key(context, singular), static_cast<unsigned long>(n));
    return r ? r : (n == 1 ? singular : plural);
}

}  // extern "C"
