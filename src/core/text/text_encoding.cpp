/*
 * Moves text between files, byte buffers and the console as UTF-8. read_text collects raw bytes
 * with stdio, and read_bytes_bounded collects them with a size limit and a regular-file check.
 * Both paths end in decode_text, which refuses invalid UTF-8 and turns every line end into LF.
 * write_text checks the text before opening the file and, on Windows, writes LF as CR LF. File
 * errors are thrown as filesystem_error carrying errno, or EIO when errno is unset. safe_print
 * repairs text instead of failing and serialises console writes through one process-wide mutex.
 */
#include "core/text/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/text/unicode.h"

namespace orvanta {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void throw_file_error(const std::string& what, const std::filesystem::path& path,
                                   int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

// A FILE can exist while its descriptor is closed or no OS handle is behind it; output to such a
// stream is skipped. On Windows both -1 and -2 from _get_osfhandle count as no handle.
bool stream_is_open(std::FILE* stream) {
    if (stream == nullptr) {
        return false;
    }
#ifdef _WIN32
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2;
#else
    const int fd = fileno(stream);
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
#endif
}

std::mutex& print_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void configure_utf8() {
#ifdef _WIN32
    // The console's code page decides how our UTF-8 bytes are shown; pipes and files get the
    // bytes unchanged.
    if (stream_is_open(stdout) || stream_is_open(stderr)) {
        SetConsoleOutputCP(CP_UTF8);
    }
#endif
    // Elsewhere the streams carry bytes, and every message we write is made valid UTF-8
    // before it is written (invalid sequences become '?').
}

std::string read_text(const std::filesystem::path& path) {
    // errno is cleared so that a failure without errno reports EIO rather than a stale code from
    // an earlier call.
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw_file_error("Cannot open file", path, errno != 0 ? errno : EIO);
    }
    std::string raw;
    char buffer[65536];
    while (true) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
        raw.append(buffer, read);
        // A short read means end of file or an error; ferror tells the two apart.
        if (read < sizeof buffer) {
            if (std::ferror(file.get())) {
                throw_file_error("Cannot read file", path, errno != 0 ? errno : EIO);
            }
            break;
        }
    }
    return decode_text(raw, "'" + path.string() + "'");
}

std::string decode_text(std::string_view raw, std::string_view source) {
    if (!unicode::is_valid_utf8(raw)) {
        throw DecodingError(std::string(source) + " is not UTF-8 text");
    }
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // CR LF and a lone CR both become LF: "a\r\nb\rc" reads as "a\nb\nc".
        if (raw[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        } else {
            text.push_back(raw[i]);
        }
    }
    return text;
}

std::string read_bytes_bounded(const std::filesystem::path& path, std::size_t max_bytes) {
#ifdef _WIN32
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw_file_error("Not a regular file", path, error ? error.value() : EINVAL);
    }
    // The size is checked before the file is opened for reading, so a larger file is never read.
    if (std::filesystem::file_size(path, error) > max_bytes) {
        throw_file_error("File too large", path, EFBIG);
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#else
    // Non-blocking, so that opening a FIFO does not wait for a writer; the check below then
    // refuses it before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw_file_error("Cannot open file", path, errno != 0 ? errno : EIO);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // fstat on the open descriptor checks the same open file that is then read. A FIFO, a device
    // or a folder fails here.
    if (::fstat(fd, &status) != 0) {
        throw_file_error("Cannot read file", path, errno != 0 ? errno : EIO);
    }
    if (!S_ISREG(status.st_mode)) {
        throw_file_error("Not a regular file", path, EINVAL);
    }
    std::string raw;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) {
                continue;
            }
            throw_file_error("Cannot read file", path, errno != 0 ? errno : EIO);
        }
        if (got == 0) {
            break;
        }
        // The limit is checked before each chunk is appended. With max_bytes 100 and a 150-byte
        // file, the first read of 150 bytes already fails with EFBIG.
        if (raw.size() + static_cast<std::size_t>(got) > max_bytes) {
            throw_file_error("File too large", path, EFBIG);
        }
        raw.append(buffer, static_cast<std::size_t>(got));
    }
    return raw;
#endif
}

std::string read_text_bounded(const std::filesystem::path& path, std::size_t max_bytes) {
    return decode_text(read_bytes_bounded(path, max_bytes), "'" + path.string() + "'");
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    if (!unicode::is_valid_utf8(text)) {
        throw DecodingError("Text for '" + path.string() + "' is not valid UTF-8");
    }
#ifdef _WIN32
    std::string bytes;
    bytes.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
#else
    const std::string_view bytes = text;
#endif
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw_file_error("Cannot create file", path, errno != 0 ? errno : EIO);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        throw_file_error("Cannot write file", path, errno != 0 ? errno : EIO);
    }
    errno = 0;
    // fclose flushes the buffered data, so its result decides whether the write succeeded. release
    // hands the pointer over so that the FileHandle does not close it a second time.
    if (std::fclose(file.release()) != 0) {
        throw_file_error("Cannot write file", path, errno != 0 ? errno : EIO);
    }
}

void safe_print(std::string_view message, const PrintOptions& options) {
    std::FILE* stream = options.file != nullptr ? options.file : stdout;
    if (!stream_is_open(stream)) {
        return;
    }
    // Only valid UTF-8 reaches the stream, so no character can make the write fail.
    const std::string line =
        unicode::replace_invalid_utf8(message) + unicode::replace_invalid_utf8(options.end);
    // One fwrite of message and end under the lock keeps each line whole across threads.
    const std::lock_guard lock(print_mutex());
    std::fwrite(line.data(), 1, line.size(), stream);
    if (options.flush) {
        std::fflush(stream);
    }
}

void safe_print(std::initializer_list<std::string_view> values, const PrintOptions& options) {
    std::string message;
    bool first = true;
    for (const auto value : values) {
        // {"a", "b"} gives "a b"; an empty list prints only the end text.
        if (!first) {
            message.push_back(' ');
        }
        first = false;
        message.append(value);
    }
    safe_print(message, options);
}

}  // namespace orvanta
