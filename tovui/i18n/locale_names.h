// Locale codes: which names to try for a code, and which code the environment asks for.
#ifndef TOVUI_I18N_LOCALE_NAMES_H
#define TOVUI_I18N_LOCALE_NAMES_H

#include <string>
#include <string_view>
#include <vector>

namespace tovui {

// "de_DE.UTF-8@euro" -> de_DE.UTF-8@euro, de_DE@euro, de_DE.UTF-8, de_DE, de@euro, de.
std::vector<std::string> locale_fallbacks(std::string_view code);
// A code that names a translation: not empty, "C" or "POSIX", and safe as a path component.
bool locale_usable(std::string_view code);
// The usable entries of a colon list ("de:en").
std::vector<std::string> split_languages(std::string_view list);
// The language list the environment asks for: LANGUAGE entries, else LC_ALL, LC_MESSAGES, LANG.
std::vector<std::string> environment_languages();

}  // namespace tovui

#endif
