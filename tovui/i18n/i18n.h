// The toolkit's translation calls, in the tovui_i18n library: no X, cairo or
// pango, so headless programs include only this.
#ifndef TOVUI_I18N_I18N_H
#define TOVUI_I18N_I18N_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

void tovui_i18n_init(const char* domain, const char* localedir_or_null);
void tovui_i18n_add_dir(const char* dir);
// NULL follows the environment. Never calls on_theme.
void tovui_i18n_set_locale(const char* code_or_null);
// The code in force, or NULL for no translation.
const char* tovui_i18n_locale(void);
bool tovui_i18n_is_rtl(void);
// Translations; the result is never NULL and lives as long as the process.
const char* tovui_tr(const char* msgid);
const char* tovui_trc(const char* context, const char* msgid);
const char* tovui_trn(const char* singular, const char* plural, long n);
const char* tovui_trnc(const char* context, const char* singular, const char* plural, long n);

#ifdef __cplusplus
}
#endif

#endif
