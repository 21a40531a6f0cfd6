#include "core/platform_io.h"

#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileStamp file_stamp(const char* path) noexcept
{
    struct stat status {};
    if (::stat(path, &status) != 0)
        return {};
    return {true, uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec),
            uint64_t(status.st_size)};
}

// No write bit for anyone, as Windows' mark is: the owner's bits alone would
// let root's own files pass.
bool marked_read_only(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes)
{
    if (marked_read_only(path))
        return false;
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    bool written = done == bytes.size() && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

const char* const native_line_end = "\n";

// The native tools run on an 8 MiB main thread, as large as we would ask for.
void run_on_large_stack(void (*work)(void*), void* arg)
{
    work(arg);
}
