// Translation wrappers over the toolkit's catalogue, the choice of the
// user-interface language and the organizer's language table and labels.
#ifndef VEYLA_LIB_I18N_H
#define VEYLA_LIB_I18N_H

#include <string>

namespace veyla {

// Returned texts belong to the toolkit and stay valid for the process.
const char* tr(const char* msgid);
const char* trc(const char* context, const char* msgid);
const char* trn(const char* singular, const char* plural, long count);
const char* trnc(const char* context, const char* singular, const char* plural, long count);
// The toolkit's locale code, or "C" when it has none.
const char* current_locale();
bool is_rtl();
// Adds a catalogue directory; nothing for "".
void add_locale_dir(const std::string& directory);

bool is_valid_language_code(const std::string& code);
// Trimmed code when valid, else "auto".
std::string normalize_language(const std::string& code);
const std::string& configured_language();
// VEYLA_LANG when valid, else the configured language; null = follow the
// system locale. The text stays valid until the next call.
const char* effective_language();
void set_language(const std::string& code);
// Locale categories (LC_NUMERIC stays "C"), text domain "veyla", catalogue
// directories (once per process), then set_language.
void init_i18n(const std::string& language, const char* program_path = nullptr);
void apply_language(const std::string& language);

struct Language {
    const char* code;
    const char* native_name;
    const char* english_name;
};
inline constexpr int kLanguageCount = 10;
extern const Language kLanguages[kLanguageCount];

int language_index(const std::string& code);
const char* language_english_name(const char* code);
const char* language_native_name(const char* code);
std::string language_label(const std::string& code);

// Translated word for a recognised value, else value.c_str().
const char* contact_type_label(const std::string& value);
const char* freq_label(const std::string& value);
const char* note_type_label(const std::string& value);
const char* note_status_label(const std::string& value);
std::string time_label(const std::string& value);

}  // namespace veyla

#endif
