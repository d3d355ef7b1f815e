// A private directory for one test, removed with everything in it.
#ifndef ORVEN_QUAV_TESTS_TEMP_DIR_H
#define ORVEN_QUAV_TESTS_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Creates a fresh directory with a unique name under the system temporary directory. If creation
// fails, path_ is empty. The destructor removes the whole tree and passes an error_code, so a
// failed removal throws nothing.
class quav_temp_dir {
public:
    quav_temp_dir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quav-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place inside tmpl's buffer, so on success tmpl holds the
        // created name.
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~quav_temp_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    quav_temp_dir(const quav_temp_dir&) = delete;
    quav_temp_dir& operator=(const quav_temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    std::string write(const std::string& name, const std::string& content) const {
        std::string p = file(name);
        // Parent directories are created first, so names like "sub/file" work. Binary mode writes
        // the bytes without newline translation.
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Returns the whole file as bytes; a file that cannot be opened yields an empty string.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
};

// Sets an environment variable for the lifetime of the object.
class quav_env {
public:
    // Remembers whether the variable existed and its old value, so the destructor can restore it
    // or unset it.
    quav_env(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~quav_env() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    quav_env(const quav_env&) = delete;
    quav_env& operator=(const quav_env&) = delete;

private:
    // Only the caller's pointer is kept, so the name string must outlive this object.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

#endif
