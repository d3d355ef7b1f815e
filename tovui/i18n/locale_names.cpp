/*
 * Turns locale codes into the names a catalogue lookup tries, and picks the codes the environment
 * asks for. locale_fallbacks splits a code into language, territory, codeset and modifier and
 * lists ever shorter combinations of them. locale_usable screens a code before it can become part
 * of a path, and split_languages and environment_languages apply that screen to the LANGUAGE list
 * or to the first locale variable that is set.
 */
#include "tovui/i18n/locale_names.h"

#include "base/env.h"

namespace tovui {

std::vector<std::string> locale_fallbacks(std::string_view code) {
    std::string_view modifier, codeset, territory;
    std::string_view rest = code;
    // Pieces are cut from the right, modifier first, and each keeps its leading separator:
    // "de_DE.UTF-8@euro" leaves modifier "@euro", codeset ".UTF-8", territory "_DE" and lang "de".
    if (size_t at = rest.find('@'); at != std::string_view::npos) {
        modifier = rest.substr(at);
        rest = rest.substr(0, at);
    }
    if (size_t dot = rest.find('.'); dot != std::string_view::npos) {
        codeset = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    if (size_t us = rest.find('_'); us != std::string_view::npos) {
        territory = rest.substr(us);
        rest = rest.substr(0, us);
    }
    std::string lang(rest);
    std::string lt = lang + std::string(territory);
    std::vector<std::string> out;
    // Skips a name that is already listed, so a bare "de" yields just ["de"] instead of the same
    // name several times.
    auto add = [&](std::string s) {
        for (const auto& o : out)
            if (o == s) return;
        out.push_back(std::move(s));
    };
    add(lt + std::string(codeset) + std::string(modifier));
    if (!modifier.empty()) add(lt + std::string(modifier));
    if (!codeset.empty()) add(lt + std::string(codeset));
    add(lt);
    if (!modifier.empty()) add(lang + std::string(modifier));
    add(lang);
    return out;
}

bool locale_usable(std::string_view code) {
    // "C", "POSIX" and any "C." code mean no translation, and the length cap bounds what becomes a
    // path component.
    if (code.empty() || code == "C" || code == "POSIX" || code.substr(0, 2) == "C." || code.size() > 64) return false;
    if (code.front() == '.') return false;
    for (char c : code)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) <= 0x20) return false;
    return true;
}

std::vector<std::string> split_languages(std::string_view list) {
    std::vector<std::string> out;
    // Empty items fail locale_usable, so "de::en" gives ["de", "en"].
    while (!list.empty()) {
        size_t colon = list.find(':');
        std::string_view item = list.substr(0, colon);
        if (locale_usable(item)) out.emplace_back(item);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return out;
}

std::vector<std::string> environment_languages() {
    if (const char* language = base::env_nonempty("LANGUAGE")) {
        auto list = split_languages(language);
        if (!list.empty()) return list;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = base::env_nonempty(var);
        if (!v) continue;
        // The first variable that is set decides, even when it says "C".
        return locale_usable(v) ? std::vector<std::string>{v} : std::vector<std::string>{};
    }
    return {};
}

}  // namespace tovui
