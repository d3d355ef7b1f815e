// The signature parser and the structure layout rule.
#include "vesk/host/ffi/ffi_type.h"

#include "vesk/core/error.h"

namespace vesk {

namespace {

// round_up(5, 4) is 8; round_up(8, 4) stays 8.
size_t round_up(size_t n, size_t align) { return (n + align - 1) / align * align; }

bool is_scalar_code(char c) {
    switch (c) {
    case 'b': case 'i': case 'u': case 'l': case 'f': case 'd': case 'p': case 's':
        return true;
    default:
        return false;
    }
}

std::string quoted(const std::string& sig) { return "'" + sig + "'"; }

// Parsing, copying and describing a structure to libffi all recurse once per
// level; C itself only promises 63 levels, so this is far past any real type
// and far below what the native stack holds.
constexpr size_t kMaxStructDepth = 64;

// Each member starts at the next multiple of its alignment, and the total is rounded to the
// largest alignment: "{bi}" places i at 4 and is 8 bytes; "{ib}" ends at 5 and also rounds to 8.
// 'v' is not a scalar code, so it fails here.
FfiType parse_type_at(const std::string& sig, size_t& pos, size_t depth) {
    if (pos >= sig.size()) throw VeskError("unexpected end of FFI signature " + quoted(sig));
    const char c = sig[pos++];
    FfiType t;
    if (is_scalar_code(c)) {
        t.kind = c;
        t.size = ffi_scalar_size(c);
        t.align = t.size;
        return t;
    }
    if (c != '{')
        throw VeskError(std::string("invalid FFI type '") + c + "' in signature " + quoted(sig));
    // The outermost structure parses at depth 0, so 64 nested levels pass and a 65th throws.
    if (depth == kMaxStructDepth)
        throw VeskError("FFI structures nested too deeply in signature " + quoted(sig));
    t.kind = 'S';
    size_t offset = 0;
    size_t max_align = 1;
    while (true) {
        if (pos >= sig.size()) throw VeskError("unclosed '{' in FFI signature " + quoted(sig));
        if (sig[pos] == '}') {
            ++pos;
            break;
        }
        FfiType member = parse_type_at(sig, pos, depth + 1);
        offset = round_up(offset, member.align) + member.size;
        if (member.align > max_align) max_align = member.align;
        t.fields.push_back(std::move(member));
    }
    // A structure must have at least one member; "{}" is rejected.
    if (t.fields.empty()) throw VeskError("empty struct '{}' in FFI signature " + quoted(sig));
    t.size = round_up(offset, max_align);
    t.align = max_align;
    return t;
}

}  // namespace

size_t ffi_scalar_size(char kind) {
    switch (kind) {
    case 'b': return 1;
    case 'f': case 'i': case 'u': return 4;
    case 'd': case 'l': case 'p': case 's': return 8;
    default: throw VeskError(std::string("invalid FFI scalar type: '") + kind + "'");
    }
}

FfiType parse_ffi_type(const std::string& sig, size_t& pos) { return parse_type_at(sig, pos, 0); }

// Exactly one colon splits arguments from return. A ';' marks where the variadic arguments begin:
// "p;id:i" gives three arguments, variadic, fixed_count 1; "ii;:i" is variadic with none after it.
FfiSignature parse_ffi_signature(const std::string& sig) {
    const size_t colon = sig.find(':');
    if (sig.empty() || colon == std::string::npos || sig.find(':', colon + 1) != std::string::npos)
        throw VeskError("invalid FFI signature " + quoted(sig) + " (expected \"args:ret\")");
    FfiSignature s;
    bool seen_semicolon = false;
    size_t pos = 0;
    while (pos < colon) {
        if (sig[pos] == ';') {
            if (seen_semicolon) throw VeskError("multiple ';' in FFI signature " + quoted(sig));
            seen_semicolon = true;
            s.variadic = true;
            s.fixed_count = s.args.size();
            ++pos;
            continue;
        }
        // A structure left open runs into the ':' and fails on it there.
        s.args.push_back(parse_ffi_type(sig, pos));
    }
    if (!seen_semicolon) s.fixed_count = s.args.size();
    pos = colon + 1;
    if (pos >= sig.size()) throw VeskError("missing FFI return type in signature " + quoted(sig));
    // A 'v' return leaves s.ret at its default void kind, which parse_ffi_type would refuse as a
    // scalar.
    if (sig[pos] == 'v') {
        ++pos;
    } else {
        s.ret = parse_ffi_type(sig, pos);
    }
    // "i:vv" fails here after the first 'v' is consumed.
    if (pos != sig.size())
        throw VeskError("trailing characters in FFI return type in signature " + quoted(sig));
    return s;
}

}  // namespace vesk
