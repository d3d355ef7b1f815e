// Shared libraries and the symbols resolved in them. A symbol keeps its
// library object alive, not the mapping: after `close` on a library opened
// by path, its symbols' addresses no longer point into loaded code, which is
// why callers check `library_closed` before calling one.
#pragma once

#include <memory>
#include <string>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class LibHandle : public IOHandle {
public:
    LibHandle(void* h, bool owns_it, std::string p) : handle(h), owns(owns_it), path(std::move(p)) {}
    ~LibHandle() override;
    LibHandle(const LibHandle&) = delete;
    LibHandle& operator=(const LibHandle&) = delete;

    bool is_closed() override { return closed; }
    void close() override;

    void* handle = nullptr;
    bool owns = false;
    bool closed = false;
    std::string path;
};

class SymHandle : public IOHandle {
public:
    SymHandle(std::shared_ptr<LibHandle> lib, void* addr, std::string n)
        : library(std::move(lib)), address(addr), name(std::move(n)) {}

    bool is_closed() override { return address == nullptr; }
    void close() override {}

    // The symbol's code or data is gone once its library was closed.
    bool library_closed() const { return !library || library->closed; }

    std::shared_ptr<LibHandle> library;
    void* address = nullptr;
    std::string name;
};

// "" opens the program itself.
std::shared_ptr<LibHandle> open_library(const std::string& path);
std::shared_ptr<SymHandle> lookup_symbol(const std::shared_ptr<LibHandle>& lib, const std::string& name);

}  // namespace vesk
