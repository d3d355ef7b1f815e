// Translations are used as printf formats: a translation is only safe when
// its conversions consume the same arguments as its message id's.
#ifndef TOVUI_I18N_FORMAT_CHECK_H
#define TOVUI_I18N_FORMAT_CHECK_H

#include <string>
#include <string_view>

namespace tovui {

// The argument types a printf format consumes, in argument order, as a
// comparable text; "!" marks something never acceptable (%n, mixed or gapped positions).
std::string format_signature(std::string_view format);
// True when translation may stand in for msgid as a format.
bool formats_compatible(std::string_view msgid, std::string_view translation);

}  // namespace tovui

#endif
