// Tests of the IO handles (disk files, archive members, standard streams),
// handle opening, the byte conversions and the stream words. Disk files live
// in a private temporary directory per test; "@" in a Vesk source stands for
// that directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "vesk/host/handles/bytes.h"
#include "vesk/host/handles/open_handle.h"
#include "vesk/host/handles/real_file_handle.h"
#include "vesk/host/handles/stdin_handle.h"
#include "vesk/host/handles/stdout_handle.h"
#include "vesk/host/handles/vfs_file_handle.h"
#include "vesk/core/vm.h"
#include "vesk/host/tests/host_harness.h"
#include "vesk/host/host_words.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

using testing::error_of;
using testing_support::TempDir;

namespace fs = std::filesystem;

// These convert byte by byte, so NUL bytes and bytes above 127 survive in both directions.
std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
std::string text_of(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// Each test gets its own TempDir, and files counts the files made so far, so every make_file call
// gets a fresh name: f-1, f-2 and so on.
class IoTest : public ::testing::Test {
protected:
    // A new file in the private directory, holding content.
    std::string make_file(std::string_view content) {
        return tmp.write("f-" + std::to_string(++files), std::string(content));
    }

    // The next search starts just past the inserted path, so an '@' inside the directory name is
    // never replaced again. With dir "/t", "@/w.bin" becomes "/t/w.bin".
    std::string with_dir(std::string source) {
        for (size_t at = source.find('@'); at != std::string::npos; at = source.find('@', at + dir.size()))
            source.replace(at, 1, dir);
        return source;
    }

    TempDir tmp{"vesk-io"};
    const std::string dir = tmp.path();
    int files = 0;
};

// Runs source in the private directory as working directory.
class CwdGuard {
public:
    // The old directory is saved before the switch, so the destructor restores it even when a
    // failed assertion ends the test early. The tests that use it rely on relative names such as
    // "3" and "m.txt" resolving inside the private directory.
    explicit CwdGuard(const std::string& to) : old(fs::current_path()) { fs::current_path(to); }
    ~CwdGuard() { fs::current_path(old); }

private:
    fs::path old;
};

// Both file-like handle kinds over the same bytes.
std::vector<std::shared_ptr<IOHandle>> both_kinds(const std::string& path, std::string_view content) {
    // The disk handle reads the file at path, while the archive handle holds its own copy of
    // content. The same assertions then run against both implementations, so the caller must pass
    // content equal to the file's bytes.
    return {open_real_file(path, "r"), std::make_shared<VfsFileHandle>(bytes_of(content))};
}

struct LineCase {
    std::string content;
    std::vector<std::string> lines;  // all lines before the end
};

// Only LF ends a line, and a single CR right before it is dropped. A lone CR, including a trailing
// one, stays in the line, and "a\r\r\n" loses only its last CR. An empty file yields no lines, a
// file of just "\n" yields one empty line, and NUL bytes pass through.
TEST_F(IoTest, ReadlLineEndsOnFilesAndArchiveMembers) {
    const LineCase cases[] = {
        {"ab\r\ncd\r", {"ab", "cd\r"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"x\r", {"x\r"}},
        {"a\r\r\n", {"a\r"}},
        {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
    };
    for (const LineCase& c : cases) {
        std::string path = make_file(c.content);
        for (auto& h : both_kinds(path, c.content)) {
            SCOPED_TRACE(::testing::PrintToString(c.content));
            for (const std::string& want : c.lines) {
                std::optional<std::string> got = h->readl();
                ASSERT_TRUE(got.has_value());
                EXPECT_EQ(*got, want);
            }
            // Once the end is reached, asking again must give no value again rather than throw.
            EXPECT_FALSE(h->readl().has_value());
            EXPECT_FALSE(h->readl().has_value());
        }
    }
}

// After a readl, read returns everything left with its line endings untouched. At the end, both
// read and readn give an empty result rather than failing.
TEST_F(IoTest, ReadGivesTheRestThenNothing) {
    std::string content = "first\nsecond\r\nthird";
    std::string path = make_file(content);
    for (auto& h : both_kinds(path, content)) {
        EXPECT_EQ(*h->readl(), "first");
        EXPECT_EQ(text_of(h->read()), "second\r\nthird");
        EXPECT_TRUE(h->read().empty());
        EXPECT_TRUE(h->readn(5).empty());
    }
}

// The content spans three 8192-byte chunks plus 17 bytes, and each byte is i*7 truncated to a
// char. A chunk border that drops, repeats or reorders data therefore changes the comparison.
TEST_F(IoTest, ReadOfAFileLargerThanOneChunk) {
    std::string content(3 * 8192 + 17, 'x');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::string path = make_file(content);
    EXPECT_EQ(text_of(open_real_file(path, "rb")->read()), content);
}

// A zero count gives an empty result. A count past the remaining data gives only what is left,
// here 3 bytes of the 10 asked for. At the end the result is empty.
TEST_F(IoTest, ReadnTakesUpToNBytes) {
    std::string content = "hello";
    std::string path = make_file(content);
    for (auto& h : both_kinds(path, content)) {
        EXPECT_TRUE(h->readn(0).empty());
        EXPECT_EQ(text_of(h->readn(2)), "he");
        EXPECT_EQ(text_of(h->readn(10)), "llo");
        EXPECT_TRUE(h->readn(5).empty());
    }
}

// A count far beyond the data must not be allocated up front: the result is
// just what is there, and exact counts across chunk borders stay exact.
TEST_F(IoTest, ReadnWithHugeCountReadsWhatIsThere) {
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
    std::string path = make_file(content);
    for (auto& h : both_kinds(path, content)) {
        // 8193 crosses the first 8192-byte chunk by one byte. The next 20000 bytes run from offset
        // 8193 to 28193, so the SIZE_MAX read must give exactly the final 71807 bytes.
        EXPECT_EQ(text_of(h->readn(8193)), content.substr(0, 8193));
        EXPECT_EQ(text_of(h->readn(20000)), content.substr(8193, 20000));
        EXPECT_EQ(text_of(h->readn(SIZE_MAX)), content.substr(28193));
        EXPECT_TRUE(h->readn(SIZE_MAX).empty());
    }
    // The same holds at the word level: the largest int64 count reaches readn, and qlen shows that
    // all 100000 bytes arrived.
    testing::RunResult r = testing::run_vesk(with_dir("\"" + path + "\" \"r\" fopen 9223372036854775807 readn qlen"));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "100000");
}

// Writes reach the disk before close, and a zero-length write with a null pointer counts 0. The
// "ab" mode appends after the existing five bytes.
TEST_F(IoTest, WriteThenReadBack) {
    std::string path = dir + "/out.bin";
    auto w = open_real_file(path, "w");
    std::string data("a\0b\r\n", 5);
    EXPECT_EQ(w->write(bytes_of(data).data(), data.size()), 5u);
    EXPECT_EQ(w->write(nullptr, 0), 0u);
    EXPECT_EQ(TempDir::read(path), data);  // flushed at once, before close
    w->close();
    auto a = open_real_file(path, "ab");
    EXPECT_EQ(a->write(bytes_of("zz").data(), 2), 2u);
    a.reset();  // dropping the last reference closes the file
    EXPECT_EQ(text_of(open_real_file(path, "r")->read()), data + "zz");
}

// Each open_real_file call here yields a temporary handle that is dropped at the end of its
// statement, which closes it, so the next line can read the file back. Every listed C mode
// spelling is accepted, with b placed before or after the plus.
TEST_F(IoTest, ModesTranslateToBinaryCModes) {
    std::string path = make_file("abcdef");
    open_real_file(path, "r+")->write(bytes_of("XY").data(), 2);
    EXPECT_EQ(TempDir::read(path), "XYcdef");  // r+ keeps the rest
    open_real_file(path, "rb+")->write(bytes_of("Q").data(), 1);
    EXPECT_EQ(TempDir::read(path), "QYcdef");
    open_real_file(path, "a+b")->write(bytes_of("!").data(), 1);
    EXPECT_EQ(TempDir::read(path), "QYcdef!");
    open_real_file(path, "wb+");
    EXPECT_EQ(TempDir::read(path), "");  // w+ truncates
    for (const char* mode : {"r", "rb", "w", "wb", "a", "ab", "r+", "r+b", "rb+", "w+", "w+b", "wb+", "a+", "a+b", "ab+"})
        EXPECT_NO_THROW(open_real_file(path, mode)) << mode;
}

TEST_F(IoTest, OpenErrors) {
    std::string missing = dir + "/missing";
    // Text mode t, upper case, empty, rw, x and a doubled plus are refused, and the message quotes
    // the mode.
    for (const char* mode : {"rt", "R", "", "rw", "W", "r+t", "x", "wx", "a+b+"}) {
        EXPECT_EQ(error_of([&] { open_real_file(missing, mode); }), std::string("invalid file mode: ") + mode);
        EXPECT_FALSE(fs::exists(missing)) << mode;  // refused before touching the file system
    }
    // Open failures quote the path and add the C library's error text.
    EXPECT_EQ(error_of([&] { open_real_file(missing, "r"); }),
              "cannot open file '" + missing + "': No such file or directory");
    EXPECT_EQ(error_of([&] { open_real_file(dir, "w"); }), "cannot open file '" + dir + "': Is a directory");
    // An embedded NUL would make fopen open a shorter name.
    std::string nul_path = missing + std::string("\0x", 2);
    EXPECT_EQ(error_of([&] { open_real_file(nul_path, "w"); }),
              "cannot open file '" + nul_path + "': Invalid argument");
    EXPECT_FALSE(fs::exists(missing));
}

// Closing twice is allowed. After close, fileno reports -1 and every stream operation throws a
// message that names the operation and the path, even readn(0) and an empty write. accept fails
// for a different reason, so its message says nothing of closing.
TEST_F(IoTest, ClosedDiskFileRefusesEverythingAndNamesThePath) {
    std::string path = make_file("data");
    auto h = open_real_file(path, "r+");
    EXPECT_GE(h->fileno(), 0);
    EXPECT_FALSE(h->is_closed());
    h->close();
    h->close();
    EXPECT_TRUE(h->is_closed());
    EXPECT_EQ(h->fileno(), -1);
    EXPECT_EQ(error_of([&] { h->read(); }), "read on closed file: " + path);
    EXPECT_EQ(error_of([&] { h->readl(); }), "readl on closed file: " + path);
    EXPECT_EQ(error_of([&] { h->readn(0); }), "readn on closed file: " + path);
    EXPECT_EQ(error_of([&] { h->write(nullptr, 0); }), "write on closed file: " + path);
    EXPECT_EQ(error_of([&] { h->accept(); }), "file handle is not a server socket");
    EXPECT_FALSE(h->is_server());
}

TEST_F(IoTest, WriteToAFileOpenedForReadingFails) {
    std::string path = make_file("data");
    auto h = open_real_file(path, "r");
    EXPECT_EQ(error_of([&] { h->write(bytes_of("x").data(), 1); }), "write error on file: " + path);
    EXPECT_FALSE(h->is_closed());  // a failing operation does not close the handle
}

// An archive handle has no descriptor and refuses writes whether closed or not. After close, write
// keeps its read-only message, while reads switch to closed-file messages.
TEST(VfsFileHandleTest, ClosedAndReadOnly) {
    VfsFileHandle h(bytes_of("abc"));
    EXPECT_EQ(h.fileno(), -1);
    EXPECT_EQ(error_of([&] { h.write(bytes_of("x").data(), 1); }), "cannot write to read-only bundled VFS file");
    EXPECT_EQ(error_of([&] { h.accept(); }), "VFS file handle is not a server socket");
    h.close();
    h.close();
    EXPECT_TRUE(h.is_closed());
    EXPECT_EQ(h.data.size(), 3u);  // the bytes stay until destruction
    EXPECT_EQ(error_of([&] { h.read(); }), "read on closed VFS file");
    EXPECT_EQ(error_of([&] { h.readl(); }), "readl on closed VFS file");
    EXPECT_EQ(error_of([&] { h.readn(1); }), "readn on closed VFS file");
    EXPECT_EQ(error_of([&] { h.write(nullptr, 0); }), "cannot write to read-only bundled VFS file");
}

// stdin and the output stream handles ignore close, so is_closed stays false afterwards. The
// output handles report descriptors 1 and 2 for stdout and stderr.
TEST(StreamHandleTest, StandardStreamsRefuseWhatTheyCannotDo) {
    StdinHandle in;
    EXPECT_EQ(in.fileno(), 0);
    EXPECT_EQ(error_of([&] { in.write(bytes_of("x").data(), 1); }), "cannot write to stdin handle");
    EXPECT_EQ(error_of([&] { in.accept(); }), "stdin handle is not a server socket");
    EXPECT_TRUE(in.readn(0).empty());
    in.close();
    EXPECT_FALSE(in.is_closed());

    StdoutHandle out(stdout), err(stderr);
    EXPECT_EQ(out.fileno(), 1);
    EXPECT_EQ(err.fileno(), 2);
    EXPECT_EQ(out.write(nullptr, 0), 0u);
    EXPECT_EQ(error_of([&] { out.read(); }), "cannot read from output stream handle");
    EXPECT_EQ(error_of([&] { out.readl(); }), "cannot read from output stream handle");
    EXPECT_EQ(error_of([&] { out.readn(1); }), "cannot read from output stream handle");
    EXPECT_EQ(error_of([&] { out.accept(); }), "output stream handle is not a server socket");
    out.close();
    EXPECT_FALSE(out.is_closed());
}

// Writes through the handle reach the file at once. The second handle wraps a stream opened
// read-only, so the write cannot complete, and the handle reports this as a short write.
TEST_F(IoTest, OutputStreamHandleWritesFlushedAndReportsShortWrites) {
    std::string path = make_file("");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    {
        StdoutHandle h(f);
        EXPECT_EQ(h.write(bytes_of("hey").data(), 3), 3u);
        EXPECT_EQ(TempDir::read(path), "hey");
    }
    std::fclose(f);  // the handle never closes its stream
    FILE* ro = std::fopen(path.c_str(), "rb");
    ASSERT_NE(ro, nullptr);
    StdoutHandle bad(ro);
    EXPECT_EQ(error_of([&] { bad.write(bytes_of("x").data(), 1); }), "short write on output stream");
    std::fclose(ro);
}

// A subclass that overrides only is_closed and close inherits defaults: every stream operation
// throws the same message, is_server is false and fileno is -1.
TEST(IOHandleDefaultsTest, NonStreamHandleRefusesStreamOperations) {
    struct Plain : IOHandle {
        bool is_closed() override { return false; }
        void close() override {}
    } h;
    for (auto op : std::vector<std::function<void()>>{
             [&] { h.read(); }, [&] { h.readl(); }, [&] { h.readn(1); },
             [&] { h.write(nullptr, 0); }, [&] { h.accept(); }})
        EXPECT_EQ(error_of(op), "not a stream handle");
    EXPECT_FALSE(h.is_server());
    EXPECT_EQ(h.fileno(), -1);
}

TEST(BytesTest, FromQformKeepsLowEightBits) {
    auto q = [](ValueVector v) { return QForm::from_vector(std::move(v)); };
    // Only the low eight bits are kept: -246 becomes 10 (because -246 + 256 = 10), 256 becomes 0
    // and -1 becomes 255. Doubles are cut toward zero, so 1.9 gives 1 and -0.5 gives 0. A string
    // element stops the conversion with an error that names the word passed in, here cbuf.
    EXPECT_EQ(bytes_from_qform(q({int64_t{72}, int64_t{105}, int64_t{-246}}), "write"),
              (std::vector<uint8_t>{72, 105, 10}));
    EXPECT_EQ(bytes_from_qform(q({int64_t{256}, int64_t{-1}, 1.9, -0.5}), "write"),
              (std::vector<uint8_t>{0, 255, 1, 0}));
    EXPECT_TRUE(bytes_from_qform(q({}), "write").empty());
    EXPECT_EQ(error_of([&] { bytes_from_qform(q({int64_t{1}, std::string("a")}), "cbuf"); }),
              "expected cbuf, got type 1");
}

TEST(BytesTest, ToQformOnePerByte) {
    EXPECT_EQ(repr_qform(bytes_to_qform(std::vector<uint8_t>{0, 65, 255})), "[ 0 65 255 ]");
    EXPECT_EQ(repr_qform(bytes_to_qform(std::vector<uint8_t>{})), "[]");
    // Bytes read and written again need no element values on the way.
    const QForm read = bytes_to_qform(std::vector<uint8_t>{0, 65, 255, 9}).slice(1, 3);
    EXPECT_EQ(bytes_from_qform(read, "write"), (std::vector<uint8_t>{65, 255}));
    EXPECT_NE(read.byte_data(), nullptr);
}

// The names "0", "1" and "2" pick standard streams. "0" gives stdin for reading modes and for the
// empty mode, but stdout for "w" and "xa". "1" gives stdout for any of the listed modes, and "2"
// gives stderr. Other numeric names such as "3" open the disk file of that name in the working
// directory.
TEST_F(IoTest, OpenHandleDispatch) {
    CwdGuard cwd(dir);
    std::ofstream("3") << "three";
    std::ofstream("m.txt") << "disk";
    testing::HostVM vm;
    struct Case {
        std::string name, mode;
        int fd;  // -2: a disk file
    };
    const Case cases[] = {
        {"0", "w", 1}, {"0", "xa", 1}, {"0", "r", 0}, {"0", "r+", 0}, {"0", "", 0},
        {"1", "zzz", 1}, {"1", "", 1}, {"2", "r", 2}, {"3", "r", -2},
    };
    for (const Case& c : cases) {
        auto h = open_handle(vm, c.name, c.mode);
        if (c.fd == -2)
            EXPECT_NE(dynamic_cast<RealFileHandle*>(h.get()), nullptr) << c.name;
        else
            EXPECT_EQ(h->fileno(), c.fd) << c.name << " " << c.mode;
    }
    // Each call makes a new handle object, so two opens of the same stream give distinct pointers.
    EXPECT_NE(open_handle(vm, "1", "w"), open_handle(vm, "1", "w"));
    // Without a loaded archive the disk file is opened.
    EXPECT_EQ(text_of(open_handle(vm, "m.txt", "r")->read()), "disk");
}

// A loaded archive member is used only for modes r and rb. With r+ the disk file is opened
// instead, and w cannot create app/x.vsk because the directory app exists only in the archive.
// Names are normalised before lookup, so ./app//x.vsk finds app/x.vsk.
TEST_F(IoTest, ArchiveMemberWinsForPlainReadingOnly) {
    CwdGuard cwd(dir);
    std::ofstream("m.txt") << "disk";
    testing::HostVM vm;
    host(vm).vfs.load({{"m.txt", bytes_of("ab\r\ncd\r")}, {"app/x.vsk", bytes_of("x")}});
    for (const char* mode : {"r", "rb"}) {
        auto h = open_handle(vm, "m.txt", mode);
        ASSERT_NE(dynamic_cast<VfsFileHandle*>(h.get()), nullptr) << mode;
        EXPECT_EQ(*h->readl(), "ab");
        EXPECT_EQ(h->fileno(), -1);
    }
    EXPECT_EQ(text_of(open_handle(vm, "./app//x.vsk", "r")->read()), "x");
    EXPECT_EQ(text_of(open_handle(vm, "m.txt", "r+")->read()), "disk");
    EXPECT_EQ(error_of([&] { open_handle(vm, "app/x.vsk", "w"); }),
              "cannot open file 'app/x.vsk': No such file or directory");
    // Each handle has its own copy and position.
    auto a = open_handle(vm, "m.txt", "r"), b = open_handle(vm, "m.txt", "r");
    a->read();
    EXPECT_EQ(*b->readl(), "ab");
}

// stack is the expected stack as joined prints it, and error is the expected message, or empty
// when none is expected.
struct WordCase {
    std::string source;
    std::string stack;
    std::string error;
};

// In the first case each readl result is rotated under the handle, so all three lines come out.
// readl leaves a string and a flag: 1 when a line was read, 0 with an empty string at the end. A
// failing word leaves behind whatever it had not yet popped, such as the handle under a
// non-integer readn count or the name under a non-string mode. close ignores values that are not
// handles.
TEST_F(IoTest, StreamWords) {
    std::string lines = make_file("ab\r\ncd\r");
    std::string empty = make_file("");
    const WordCase cases[] = {
        {"\"" + lines + "\" \"r\" fopen dup readl 2 roll dup readl 2 roll dup readl 2 roll drop",
         "\"ab\" 1 \"cd\\r\" 1 \"\" 0", ""},
        {"\"" + lines + "\" \"rb\" fopen read", "[ 97 98 13 10 99 100 13 ]", ""},
        {"\"" + lines + "\" \"r\" fopen dup 3 readn swap read", "[ 97 98 13 ] [ 10 99 100 13 ]", ""},
        {"\"" + lines + "\" \"r\" fopen 0 readn", "[]", ""},
        {"\"" + empty + "\" \"r\" fopen read", "[]", ""},
        {"\"" + empty + "\" \"r\" fopen readl", "\"\" 0", ""},
        {"\"" + lines + "\" \"r\" fopen", "<handle>", ""},
        {"0 \"r\" fopen fdnum 1 \"w\" fopen fdnum 2 \"a\" fopen fdnum 0 \"w\" fopen fdnum", "0 1 2 1", ""},
        {"\"" + lines + "\" \"r\" fopen dup close dup close fdnum", "-1", ""},
        {"5 close \"a\" close [ 1 ] close 1 \"w\" fopen close 7", "7", ""},
        {"\"" + lines + "\" \"r\" fopen dup close read", "", "read on closed file: " + lines},
        {"\"" + lines + "\" \"r\" fopen -1 readn", "", "readn negative byte count"},
        {"\"" + lines + "\" \"r\" fopen \"x\" readn", "<handle>", "expected readn, got type 1"},
        {"5 1 readn", "", "expected readn, got type 0"},
        {"5 read", "", "expected read, got type 0"},
        {"5 readl", "", "expected readl, got type 0"},
        {"5 fdnum", "", "expected fdnum, got type 0"},
        {"5 mnew write", "", "expected write, got type 0"},
        {"1 \"w\" fopen mnew write", "", "write expects string or Q-form of byte values"},
        {"1 \"w\" fopen [ 1 \"a\" ] write", "", "expected write, got type 1"},
        {"\"x\" \"rt\" fopen", "", "invalid file mode: rt"},
        {"\"x\" \"R\" fopen", "", "invalid file mode: R"},
        {"1.0 \"r\" fopen", "", "fopen expects filename string or fd integer"},
        {"[] \"r\" fopen", "", "fopen expects filename string or fd integer"},
        {"\"x\" 5 fopen", "\"x\"", "expected fopen, got type 0"},
        {"\"" + dir + "/none\" \"r\" fopen", "",
         "cannot open file '" + dir + "/none': No such file or directory"},
        {"read", "", "stack underflow"},
    };
    for (const WordCase& c : cases) {
        testing::RunResult r = testing::run_vesk(c.source);
        EXPECT_EQ(r.error, c.error) << c.source;
        EXPECT_EQ(r.joined(), c.stack) << c.source;
    }
}

// write pushes the number of bytes written. A string is written as its raw bytes, so the two-byte
// UTF-8 sequence counts twice and the total is 5. A Q-form goes through the low-eight-bit
// conversion. Every case opens w.bin with w, so each one starts from an empty file.
TEST_F(IoTest, WriteWordWritesBytesAndCounts) {
    std::string path = dir + "/w.bin";
    struct WriteCase {
        std::string source, stack, file;
    };
    const WriteCase cases[] = {
        {"\"@/w.bin\" \"w\" fopen [ 72 105 -246 ] write", "3", "Hi\n"},
        {"\"@/w.bin\" \"w\" fopen [ 1.9 ] write", "1", "\x01"},
        {"\"@/w.bin\" \"w\" fopen \"caf\\xC3\\xA9\" write", "5", "caf\xC3\xA9"},
        {"\"@/w.bin\" \"w\" fopen [] write", "0", ""},
        {"\"@/w.bin\" \"w\" fopen dup \"a\\r\\n\" write drop close \"@/w.bin\" \"a\" fopen \"b\" write", "1", "a\r\nb"},
    };
    for (const WriteCase& c : cases) {
        testing::RunResult r = testing::run_vesk(with_dir(c.source));
        EXPECT_EQ(r.error, "") << c.source;
        EXPECT_EQ(r.joined(), c.stack) << c.source;
        EXPECT_EQ(TempDir::read(path), c.file) << c.source;
    }
}

// Integers other than 0, 1 and 2 name files: 3 opens the file "3", and -1 names the file "-1",
// which w mode creates.
TEST_F(IoTest, FopenOfNumbersNamesFilesInTheWorkingDirectory) {
    CwdGuard cwd(dir);
    std::ofstream("3") << "three";
    EXPECT_EQ(testing::run_vesk("3 \"r\" fopen read").joined(), "[ 116 104 114 101 101 ]");
    EXPECT_EQ(testing::run_vesk("-1 \"r\" fopen").error, "cannot open file '-1': No such file or directory");
    EXPECT_EQ(testing::run_vesk("-1 \"w\" fopen \"x\" write").joined(), "1");
    EXPECT_EQ(TempDir::read(dir + "/-1"), "x");
}

// Each word is called directly with a null handle on top. The error must come after the arguments
// are popped, leaving the stack empty, and the null handle is reported before the sign of the
// readn count or the type of the write argument is checked. close on a null handle just pops it.
TEST(IoWordsTest, NullHandleMessages) {
    struct Case {
        void (*word)(VM&);
        std::vector<Value> args;
        std::string error;
    };
    const Case cases[] = {
        {w_read, {HandlePtr()}, "read on null handle"},
        {w_readl, {HandlePtr()}, "readl on null handle"},
        {w_readn, {HandlePtr(), int64_t{1}}, "readn on null handle"},
        {w_readn, {HandlePtr(), int64_t{-1}}, "readn on null handle"},
        {w_write, {HandlePtr(), std::string("x")}, "write on null handle"},
        {w_write, {HandlePtr(), int64_t{5}}, "write on null handle"},
        {w_fdnum, {HandlePtr()}, "fdnum on null handle"},
    };
    for (const Case& c : cases) {
        testing::HostVM vm;
        for (const Value& v : c.args) vm.push(v);
        EXPECT_EQ(error_of([&] { c.word(vm); }), c.error);
        EXPECT_TRUE(vm.stack.empty());
    }
    testing::HostVM vm;
    vm.push(HandlePtr());
    w_close(vm);
    EXPECT_TRUE(vm.stack.empty());
}

// When a handle reports is_server, read accepts a connection and pushes the accepted handle
// instead of bytes.
TEST(IoWordsTest, ReadOnAListenerAccepts) {
    struct Listener : IOHandle {
        bool is_server() override { return true; }
        std::shared_ptr<IOHandle> accept() override { return std::make_shared<VfsFileHandle>(bytes_of("hi")); }
        bool is_closed() override { return false; }
        void close() override {}
    };
    testing::HostVM vm;
    vm.push(HandlePtr(std::make_shared<Listener>()));
    w_read(vm);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_NE(dynamic_cast<VfsFileHandle*>(get<HandlePtr>(vm.stack[0]).get()), nullptr);
}

}  // namespace
}  // namespace vesk
