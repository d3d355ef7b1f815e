// Parsed FFI types and signatures: the signature grammar ("ii:i", "p;id:i",
// "{ii}p:{dd}") and the C layout of structures on the 64-bit Linux ABI.
// Shared by foreign calls, callbacks and the raw-memory words; knows nothing
// of libffi.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

struct FfiType {
    char kind = 'v';               // b i u l f d p s v, or S for a structure
    std::vector<FfiType> fields;   // members of a structure, in order
    size_t size = 0;
    size_t align = 1;
};

struct FfiSignature {
    std::vector<FfiType> args;     // fixed arguments, then variadic ones
    FfiType ret;
    bool variadic = false;
    size_t fixed_count = 0;
};

// Byte size of a scalar kind; "invalid FFI scalar type: '<c>'" otherwise.
size_t ffi_scalar_size(char kind);

FfiSignature parse_ffi_signature(const std::string& sig);
// Parses one type at pos and leaves pos after it; sig is the whole text so
// that messages can quote it. Structures nest at most 64 levels deep.
FfiType parse_ffi_type(const std::string& sig, size_t& pos);

}  // namespace vesk
