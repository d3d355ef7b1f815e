// Scoped environment changes and temporary directories for the tests.
#ifndef VEYLA_LIB_TESTS_TEST_ENV_H
#define VEYLA_LIB_TESTS_TEST_ENV_H

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace veyla::testing {

// Sets (or, with nullopt, unsets) one variable and restores it afterwards.
class ScopedEnv {
public:
    // The old value is saved before the change, and setting TZ calls tzset so local-time
    // conversions see the new zone at once.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
        if (name_ == "TZ") tzset();
    }
    // Puts back the saved value, or unsets a variable that did not exist before.
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
        if (name_ == "TZ") tzset();
    }
    // Copying is disabled, so each saved value is restored once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Central European time with its DST rule; needs no tzdata.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Makes a fresh directory under the system temp path and removes it, with everything inside it,
// when it goes out of scope.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veyla-lib-test-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place, so the buffer then holds the created path; tmpl.data()
        // is writable because tmpl is not const.
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // Adds owner permissions back first, so a test that made the directory read-only does not
        // stop remove_all; errors are ignored via ec.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace veyla::testing

#endif
