// Test support shared by every component: a private directory per test,
// scoped environment changes, so no test reaches the user's own files, and
// the text of an expected error.
#ifndef TESTING_FIXTURES_H
#define TESTING_FIXTURES_H

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A directory of its own for one test, removed with everything in it (even
// where a test took its permissions away).
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "suite-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file below the directory (creating its folders); its path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // `content` followed by a hole up to `size` bytes: a large file that
    // costs no disk and no time to make.
    std::string sparse(const std::string& name, std::uintmax_t size, const std::string& content = "") const {
        const std::string p = write(name, content);
        std::filesystem::resize_file(p, size);
        return p;
    }

    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) one variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
        if (name_ == "TZ") tzset();
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
        if (name_ == "TZ") tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A private home: HOME and the XDG base directories point into a fresh
// temporary directory, plus any of the program's own variables given.
class PrivateHome {
public:
    explicit PrivateHome(std::initializer_list<std::pair<std::string, std::optional<std::string>>> extra = {})
        : dir_("suite-home") {
        set("HOME", dir_.path());
        set("XDG_CONFIG_HOME", dir_.file(".config"));
        set("XDG_DATA_HOME", dir_.file(".local/share"));
        set("XDG_STATE_HOME", dir_.file(".local/state"));
        set("XDG_CACHE_HOME", dir_.file(".cache"));
        set("XDG_RUNTIME_DIR", dir_.file("run"));
        std::filesystem::create_directories(dir_.file("run"));
        std::filesystem::permissions(dir_.file("run"), std::filesystem::perms::owner_all);
        for (const auto& [name, value] : extra) set(name, value);
    }
    // Restored in reverse order of setting (a variable set twice gets its
    // first value back), before the directory goes.
    ~PrivateHome() {
        while (!envs_.empty()) envs_.pop_back();
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const TempDir& dir() const { return dir_; }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    void set(const std::string& name, std::optional<std::string> value) {
        envs_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
    }

    TempDir dir_;
    std::vector<std::unique_ptr<ScopedEnv>> envs_;
};

// The text of the error of type E that f throws (its message, where it
// keeps one, which may hold a NUL that what() would cut off); "no error"
// when it throws none.
template <class E = std::runtime_error, class F>
std::string error_of(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const E& e) {
        if constexpr (requires { std::string(e.message); })
            return e.message;
        else
            return e.what();
    }
    return "no error";
}

}  // namespace testing_support

#endif
