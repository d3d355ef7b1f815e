// Owner of the libffi structure descriptors made for one call interface:
// descriptor records and their element arrays live exactly as long as the
// arena, at stable addresses.
#pragma once

#include <deque>
#include <vector>

#include <ffi.h>

#include "vesk/host/ffi/ffi_type.h"

namespace vesk {

class FfiTypeArena {
public:
    // The descriptor of a structure type; libffi fills in its size and
    // alignment when the call interface is prepared.
    ffi_type* struct_type(const FfiType& t);
    // The libffi type of any kind: the static scalar records, or a
    // structure descriptor owned by this arena.
    ffi_type* type_of(const FfiType& t);

private:
    std::deque<ffi_type> types_;
    std::deque<std::vector<ffi_type*>> elements_;
};

// The static libffi record of a scalar kind (b i u l f d p s v).
ffi_type* ffi_scalar_type(char kind);

}  // namespace vesk
