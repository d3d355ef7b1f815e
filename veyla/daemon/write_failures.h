// The files the daemon writes while it runs (its alarm memory, the
// synthesised chime) fail to write again and again once the disk is full:
// each failure is told once, not on every try.
#ifndef VEYLA_DAEMON_WRITE_FAILURES_H
#define VEYLA_DAEMON_WRITE_FAILURES_H

#include <map>
#include <string>

namespace veyla {

class WriteFailures {
public:
    // Puts `line` on standard error unless it is the one last told for
    // `path` since that file was last written.
    void failed(const std::string& path, const std::string& line);
    // The next failure of `path` is told again.
    void succeeded(const std::string& path);

private:
    std::map<std::string, std::string> told_;
};

}  // namespace veyla

#endif
