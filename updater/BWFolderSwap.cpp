#include "updater/BWFolderSwap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace bw::updater::swap {

namespace {

Result failure(const std::string& what, const std::error_code& code)
{
    return {false, what + ": " + code.message()};
}

bool exchange(const fs::path& a, const fs::path& b)
{
#if defined(SYS_renameat2)
    constexpr unsigned kRenameExchange = 2; // RENAME_EXCHANGE
    return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0;
#else
    (void)a, (void)b;
    errno = ENOSYS;
    return false;
#endif
}

std::string randomSuffix()
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 35);
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        const int d = digit(device);
        suffix.push_back(char(d < 10 ? '0' + d : 'a' + d - 10));
    }
    return suffix;
}

} // namespace

Result copyTree(const std::string& source, const std::string& destination)
{
    std::error_code code;
    const fs::file_status status = fs::symlink_status(source, code);
    if (code || !fs::is_directory(status))
        return {false, "the new program folder " + source + " is not a folder"};
    if (fs::exists(fs::symlink_status(destination, code)))
        return {false, destination + " already exists"};
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        return failure("copying " + source + " to " + destination, code);
    }
    return {true, {}};
}

Result replaceFolder(const std::string& source, const std::string& destination, const std::string& oldPath)
{
    std::error_code code;
    const fs::path dst(destination);
    if (fs::exists(fs::symlink_status(oldPath, code)))
        return {false, oldPath + " is in the way"};
    const fs::path staging = dst.parent_path() / ("." + dst.filename().string() + ".new-" + randomSuffix());
    Result copied = copyTree(source, staging.string());
    if (!copied.ok)
        return copied;

    const bool hadOld = fs::exists(fs::symlink_status(dst, code));
    if (!hadOld) {
        fs::rename(staging, dst, code);
        if (code) {
            std::error_code ignored;
            fs::remove_all(staging, ignored);
            return failure("moving the new folder into place", code);
        }
        return {true, {}};
    }
    if (exchange(staging, dst)) {
        // staging now holds the old folder.
        fs::rename(staging, oldPath, code);
        std::error_code ignored;
        fs::remove_all(code ? staging : fs::path(oldPath), ignored);
        return {true, {}};
    }
    // No atomic exchange here: old aside, new in, old removed; every failure puts the old one back.
    fs::rename(dst, oldPath, code);
    if (code) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return failure("moving the installed folder aside", code);
    }
    fs::rename(staging, dst, code);
    if (code) {
        std::error_code ignored;
        fs::rename(oldPath, dst, ignored);
        fs::remove_all(staging, ignored);
        return failure("moving the new folder into place", code);
    }
    std::error_code ignored;
    fs::remove_all(oldPath, ignored);
    return {true, {}};
}

} // namespace bw::updater::swap
