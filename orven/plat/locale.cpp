// The shared locale code of the desktop programs.
#include "orven/plat/locale.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/text.h"
#include "orven/plat/internal/dirs.h"
#include "orven/plat/internal/files.h"

namespace {

// The longest valid code; with its NUL it fits the 64-byte code buffers.
constexpr size_t kMaxCodeLen = 47;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Applies one line (without its line end) of locale.conf to out.
void apply_conf_line(char* line, char out[ORVEN_LOCALE_CODE_SIZE]) {
    char* p = line;
    while (is_blank(*p)) ++p;
    // Blank lines and '#' comments carry no setting.
    if (*p == '\0' || *p == '\n' || *p == '\r' || *p == '#') return;
    char* eq = strchr(p, '=');
    if (!eq) return;
    char* key_end = eq;
    while (key_end > p && is_blank(key_end[-1])) --key_end;
    if (static_cast<size_t>(key_end - p) != strlen("LANG_OVERRIDE") ||
        strncmp(p, "LANG_OVERRIDE", key_end - p) != 0)
        return;
    char* value = eq + 1;
    while (is_blank(*value)) ++value;
    size_t len = strlen(value);
    // The line is edited in place: trailing blanks and any CR or LF are cut off.
    while (len > 0 && (is_blank(value[len - 1]) || value[len - 1] == '\n' || value[len - 1] == '\r'))
        value[--len] = '\0';
    if (len == 0) return;
    // One pair of matching quotes is removed, so "\"de_DE\"" becomes de_DE; a lone or mismatched
    // quote stays and then fails validation.
    if (len >= 2 && (value[0] == '"' || value[0] == '\'') && value[len - 1] == value[0]) {
        value[len - 1] = '\0';
        ++value;
        len -= 2;
        if (len == 0) return;
    }
    // An invalid value is ignored and out keeps what an earlier line set.
    if (strcmp(value, "auto") == 0 || orven_locale_code_valid(value))
        base::copy_bounded(out, ORVEN_LOCALE_CODE_SIZE, value);
}

bool locale_conf_path(char* path, size_t size) { return orven_plat::config_file_path("locale.conf", path, size); }

}  // namespace

extern "C" bool orven_locale_code_valid(const char* code) {
    if (!code) return false;
    if (strcmp(code, "auto") == 0) return true;
    size_t len = strlen(code);
    // The first character must be a letter, so "1de" and "_x" are refused.
    if (len < 1 || len > kMaxCodeLen || !is_ascii_letter(code[0])) return false;
    for (size_t i = 0; i < len; ++i) {
        char c = code[i];
        bool ok = is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '@';
        if (!ok) return false;
    }
    // Single dots pass, as in "de_DE.UTF-8", but ".." anywhere is refused.
    return strstr(code, "..") == nullptr;
}

extern "C" bool orven_locale_cfg_load(const char* path, char out[ORVEN_LOCALE_CODE_SIZE]) {
    // out holds "auto" even when the file cannot be opened, so callers may use it after a false
    // return.
    base::copy_bounded(out, ORVEN_LOCALE_CODE_SIZE, "auto");
    if (!path || !*path) return false;
    // A FIFO or a device in its place would block or feed the start forever.
    base::UniqueFile f = orven_plat::open_text_file(path);
    if (!f) return false;
    char line[256];
    // first is true only for the first fgets result, so only that piece is checked for a
    // byte-order mark.
    for (bool first = true; fgets(line, sizeof line, f.get()); first = false) {
        size_t len = strlen(line);
        bool complete = len > 0 && line[len - 1] == '\n';
        if (!complete) {
            int c = fgetc(f.get());
            // Still complete at EOF (a last line without '\n') or when the next character is '\n'
            // (a line of exactly 255 bytes).
            complete = c == EOF || c == '\n';
            if (!complete) {
                // Longer than the buffer: still one line (its tail must not
                // pass for a setting). No valid setting is that long: skip.
                while ((c = fgetc(f.get())) != EOF && c != '\n') {
                }
                continue;
            }
        }
        // An editor's byte-order mark is no part of the first key.
        const size_t mark = first ? strlen(line) - base::without_bom(line).size() : 0;
        apply_conf_line(line + mark, out);
    }
    return true;
}

extern "C" void orven_i18n_setup(void) {
    setlocale(LC_CTYPE, "");
    setlocale(LC_MESSAGES, "");
    tovui_i18n_init("orven", nullptr);
    const char* env = getenv("ORVEN_LANG");
    // A non-empty ORVEN_LANG decides alone: with "auto" or an invalid value the toolkit default
    // stays and locale.conf is not read.
    if (env && *env) {
        if (strcmp(env, "auto") != 0 && orven_locale_code_valid(env)) tovui_i18n_set_locale(env);
        return;
    }
    // Large enough for any directory file_in accepts (under 511 characters) plus "/locale.conf".
    char path[576];
    char code[ORVEN_LOCALE_CODE_SIZE];
    if (!locale_conf_path(path, sizeof path)) return;
    if (orven_locale_cfg_load(path, code) && strcmp(code, "auto") != 0 && orven_locale_code_valid(code))
        tovui_i18n_set_locale(code);
}

extern "C" const char* orven_i18n_reload_env(char out[ORVEN_LOCALE_CODE_SIZE]) {
    char path[576];
    char code[ORVEN_LOCALE_CODE_SIZE];
    // An empty path makes orven_locale_cfg_load return at once with "auto", which leads to the
    // unset branch below.
    if (!locale_conf_path(path, sizeof path)) path[0] = '\0';
    orven_locale_cfg_load(path, code);
    if (code[0] && strcmp(code, "auto") != 0 && orven_locale_code_valid(code)) {
        setenv("ORVEN_LANG", code, 1);
        char language[80];
        // "en", "C" and "POSIX" stand alone; any other code gets English as fallback, e.g. "de"
        // gives LANGUAGE "de:en".
        bool alone = strcmp(code, "en") == 0 || strcmp(code, "C") == 0 || strcmp(code, "POSIX") == 0;
        snprintf(language, sizeof language, alone ? "%s" : "%s:en", code);
        setenv("LANGUAGE", language, 1);
        // Marks LANGUAGE as set by the suite, so a later reload that finds "auto" may remove it.
        setenv("ORVEN_LANG_MANAGED", "1", 1);
        base::copy_bounded(out, ORVEN_LOCALE_CODE_SIZE, code);
        return out;
    }
    unsetenv("ORVEN_LANG");
    const char* managed = getenv("ORVEN_LANG_MANAGED");
    // A LANGUAGE the user set outside the suite stays.
    if (managed && strcmp(managed, "1") == 0) {
        unsetenv("LANGUAGE");
        unsetenv("ORVEN_LANG_MANAGED");
    }
    return nullptr;
}
