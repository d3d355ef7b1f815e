// Standard output or standard error as a handle. The handle never closes its
// stream: closing a handle of "1" leaves standard output working. Every
// write to a standard stream, through a handle or a printing word, goes
// through write_flushed.
#pragma once

#include <cstdio>
#include <string_view>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

// What a write does when the stream's reader has gone away (EPIPE).
enum class ReaderGone { raise, end_quietly };

// Writes all of data to the stream and flushes it, with anything still
// buffered before it. Any failure raises "short write on output stream",
// except a reader gone when `gone` is end_quietly: then the process ends as
// the default SIGPIPE action would end it.
void write_flushed(FILE* stream, std::string_view data, ReaderGone gone);

class StdoutHandle : public IOHandle {
public:
    explicit StdoutHandle(FILE* s) : stream(s) {}

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return false; }
    int fileno() override;
    void close() override {}

    FILE* stream;  // stdout or stderr, not owned
};

}  // namespace vesk
