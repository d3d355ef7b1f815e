// mailto:/tel: URI builders, a detached launcher for xdg-open or gio (no
// shell), and two string utilities.
#ifndef VEYLA_LIB_URI_H
#define VEYLA_LIB_URI_H

#include <string>
#include <string_view>
#include <vector>

namespace veyla {

// "" when the address is unusable.
std::string mailto_uri(const std::string& address);
// "" when nothing dialable remains.
std::string tel_uri(const std::string& phone);
std::string join_fields(const std::vector<std::string>& fields, const std::string& separator);
// Drops control bytes; with multi_line, LF is kept and a tab becomes two spaces.
std::string strip_controls(std::string_view text, bool multi_line);
// First PATH entry + "/" + name with execute permission.
bool find_executable(const std::string& name, std::string& path);
// Hands the URI to xdg-open (else gio open) in its own session and returns.
bool open_uri(const std::string& uri, std::string* error = nullptr);

}  // namespace veyla

#endif
