// Opening libraries with the dynamic loader and resolving symbols in them.
#include "vesk/host/ffi/lib_handle.h"

#include <dlfcn.h>

#include "vesk/core/error.h"

namespace vesk {

namespace {

// dlerror returns the last loader message and clears it; null means none was recorded.
std::string loader_error() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

}  // namespace

LibHandle::~LibHandle() {
    // Only handles opened by path own their mapping; the program's own handle is never passed to
    // dlclose.
    if (owns && !closed && handle) dlclose(handle);
}

void LibHandle::close() {
    // The closed flag makes a second close, or the destructor after close, skip dlclose.
    if (owns && !closed && handle) dlclose(handle);
    handle = nullptr;
    closed = true;
}

std::shared_ptr<LibHandle> open_library(const std::string& path) {
    if (path.empty()) {
        // RTLD_LAZY defers resolving a function until its first call.
        void* h = dlopen(nullptr, RTLD_LAZY);
        if (!h) throw VeskError("dlopen(NULL) failed: " + loader_error());
        return std::make_shared<LibHandle>(h, false, "<self>");
    }
    void* h = dlopen(path.c_str(), RTLD_LAZY);
    if (!h) throw VeskError("dlopen('" + path + "') failed: " + loader_error());
    return std::make_shared<LibHandle>(h, true, path);
}

std::shared_ptr<SymHandle> lookup_symbol(const std::shared_ptr<LibHandle>& lib, const std::string& name) {
    if (!lib || lib->closed || !lib->handle) throw VeskError("dlsym on closed library handle");
    // Clears any stale message so the check after dlsym sees only this lookup's error; a null
    // address is reported as not found as well.
    dlerror();
    void* addr = dlsym(lib->handle, name.c_str());
    const char* err = dlerror();
    if (!addr || err) {
        std::string msg = "dlsym: symbol '" + name + "' not found in " + lib->path;
        if (err) msg += std::string(": ") + err;
        throw VeskError(msg);
    }
    return std::make_shared<SymHandle>(lib, addr, name);
}

}  // namespace vesk
