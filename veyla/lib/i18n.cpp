/*
 * Wraps the toolkit's translation calls and decides the interface language. init_i18n sets the C
 * locale categories, starts the "veyla" text domain, registers catalogue directories once and then
 * calls set_language; apply_language goes through init_i18n only until the directories exist. The
 * language lives in process-wide strings, the configured code and a copy of the VEYLA_LANG
 * override whose c_str is handed out. The rest maps codes and stored English values to the
 * language table and translated labels.
 */
#include "veyla/lib/i18n.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "base/exe_dir.h"
#include "tovui/i18n/i18n.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

// Process-wide, touched only from the thread that runs the daemon's loop.
std::string g_configured_language = "auto";
// Holds the validated VEYLA_LANG value so effective_language can return a pointer into it; the
// next call may overwrite it.
std::string g_override_language;
// Set after the first init_i18n so later language changes do not register the catalogue
// directories again.
bool g_dirs_added = false;

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_code_byte(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '@';
}

const Language* find_language(const std::string& normalized) {
    for (const Language& lang : kLanguages)
        if (normalized == lang.code) return &lang;
    return nullptr;
}

// Order of registration: VEYLA_LOCALEDIR, then paths beside the executable, falling back to
// program_path's directory only when that path holds a slash, then the system directory and two
// relative paths.
void add_catalogue_dirs(const char* program_path) {
    if (const char* dir = std::getenv("VEYLA_LOCALEDIR"); dir && *dir) add_locale_dir(dir);
    std::string d = base::exe_dir();
    if (d.empty() && program_path && std::strchr(program_path, '/')) d = dir_name(program_path);
    if (!d.empty()) {
        add_locale_dir(d + "/locale");
        add_locale_dir(d + "/../share/locale");
        add_locale_dir(d + "/../po");
    }
    add_locale_dir("/usr/share/locale");
    add_locale_dir("build/locale");
    add_locale_dir("po");
}

}  // namespace

// Entry 0 must stay "auto": language_index falls back to it, and language_native_name translates
// only its name.
const Language kLanguages[kLanguageCount] = {
    {"auto", "System Default", "Follow system locale"},
    {"en", "English", "English"},
    {"es", "Español", "Spanish"},
    {"de", "Deutsch", "German"},
    {"fr", "Français", "French"},
    {"nl", "Nederlands", "Dutch"},
    {"pt", "Português", "Portuguese"},
    {"ru", "Русский", "Russian"},
    {"uk", "Українська", "Ukrainian"},
    {"zh_CN", "简体中文", "Chinese (Simplified)"},
};

const char* tr(const char* msgid) {
    return tovui_tr(msgid);
}

const char* trc(const char* context, const char* msgid) {
    return tovui_trc(context, msgid);
}

const char* trn(const char* singular, const char* plural, long count) {
    return tovui_trn(singular, plural, count);
}

const char* trnc(const char* context, const char* singular, const char* plural, long count) {
    return tovui_trnc(context, singular, plural, count);
}

const char* current_locale() {
    const char* code = tovui_i18n_locale();
    return code ? code : "C";
}

bool is_rtl() {
    return tovui_i18n_is_rtl();
}

void add_locale_dir(const std::string& directory) {
    if (!directory.empty()) tovui_i18n_add_dir(directory.c_str());
}

// Accepts "auto", or at most 47 bytes starting with an ASCII letter, made of letters, digits and -
// . _ @ and free of "..", so "pt_BR.UTF-8" passes and "../x" is refused.
bool is_valid_language_code(const std::string& code) {
    if (code.empty()) return false;
    if (code == "auto") return true;
    if (code.size() > 47 || !is_ascii_letter(code[0])) return false;
    if (code.find("..") != std::string::npos) return false;
    for (char c : code)
        if (!is_code_byte(c)) return false;
    return true;
}

std::string normalize_language(const std::string& code) {
    std::string trimmed = trim_spaces(code);
    if (!trimmed.empty() && is_valid_language_code(trimmed)) return trimmed;
    return "auto";
}

const std::string& configured_language() {
    return g_configured_language;
}

// VEYLA_LANG wins when set to a valid code or to "auto"; an invalid value is ignored in favour of
// the configured language. A null result means following the system locale.
const char* effective_language() {
    if (const char* env = std::getenv("VEYLA_LANG"); env && *env) {
        const std::string value = trim_spaces(env);
        if (value == "auto") return nullptr;
        if (is_valid_language_code(value)) {
            g_override_language = value;
            return g_override_language.c_str();
        }
    }
    if (g_configured_language == "auto") return nullptr;
    return g_configured_language.c_str();
}

void set_language(const std::string& code) {
    g_configured_language = normalize_language(code);
    tovui_i18n_set_locale(effective_language());
    // LC_NUMERIC is put back to "C" after each change so numbers keep a '.' decimal point in any
    // language.
    std::setlocale(LC_NUMERIC, "C");
}

void init_i18n(const std::string& language, const char* program_path) {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_NUMERIC, "C");
    tovui_i18n_init("veyla", nullptr);
    if (!g_dirs_added) {
        add_catalogue_dirs(program_path);
        g_dirs_added = true;
    }
    set_language(language);
}

void apply_language(const std::string& language) {
    if (g_dirs_added) set_language(language);
    else init_i18n(language, nullptr);
}

// Unknown or invalid codes give 0, the "auto" entry.
int language_index(const std::string& code) {
    const std::string normalized = normalize_language(code);
    for (int i = 0; i < kLanguageCount; ++i)
        if (normalized == kLanguages[i].code) return i;
    return 0;
}

// A null or invalid code normalizes to "auto" and gets that entry's name; only a valid code
// missing from the table comes back as given.
const char* language_english_name(const char* code) {
    const std::string normalized = normalize_language(code ? code : "");
    if (const Language* lang = find_language(normalized)) return tr(lang->english_name);
    return code;
}

const char* language_native_name(const char* code) {
    const std::string normalized = normalize_language(code ? code : "");
    if (const Language* lang = find_language(normalized))
        return lang == &kLanguages[0] ? tr(lang->native_name) : lang->native_name;
    return code;
}

std::string language_label(const std::string& code) {
    const std::string normalized = normalize_language(code);
    if (normalized == "auto") return tr("System Default");
    return language_native_name(normalized.c_str());
}

const char* contact_type_label(const std::string& value) {
    static constexpr const char* kTypes[] = {"Mobile", "Work", "Home", "Fax", "Other", "Personal"};
    for (const char* type : kTypes)
        if (value == type) return trc("contact-type", type);
    // An unrecognised value returns a pointer into the caller's string, valid only while that
    // string lives unchanged.
    return value.c_str();
}

const char* freq_label(const std::string& value) {
    // Matching ignores case and surrounding spaces, but an unrecognised value comes back exactly
    // as passed.
    const std::string v = to_upper(trim_spaces(value));
    if (v == "DAILY") return trc("freq", "Daily");
    if (v == "WEEKLY") return trc("freq", "Weekly");
    if (v == "MONTHLY") return trc("freq", "Monthly");
    if (v == "YEARLY") return trc("freq", "Yearly");
    return value.c_str();
}

const char* note_type_label(const std::string& value) {
    static constexpr const char* kTypes[] = {"note", "reference", "howto", "journal", "meeting"};
    const std::string v = to_lower(trim_spaces(value));
    for (const char* type : kTypes)
        if (v == type) return trc("yad-type", type);
    return value.c_str();
}

const char* note_status_label(const std::string& value) {
    static constexpr const char* kStatuses[] = {"active", "draft", "review", "archived"};
    const std::string v = to_lower(trim_spaces(value));
    for (const char* status : kStatuses)
        if (v == status) return trc("yad-status", status);
    return value.c_str();
}

// Only the exact English "All Day" is translated; other text passes through.
std::string time_label(const std::string& value) {
    if (value == "All Day") return tr("All Day");
    return value;
}

}  // namespace veyla
