/*
 * Swaps one item for another by renames and hands the new one the old one's owner and group. The
 * path and existence checks come before the first change, so a refusal there leaves the disk as it
 * was. After that the replaced item waits under its temporary name until the new one is in place,
 * and is deleted only then, since it is what a failed move is undone with. A failure reported
 * after the move leaves the new item in place.
 */
#include "kit_extras/fileattributes/BWItemReplacement.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace bw::filemanager::replacement {

namespace {

namespace fs = std::filesystem;

Result failure(std::string message)
{
    return Result{false, std::move(message)};
}

std::string systemError(const std::string& what, const std::string& path, int code)
{
    return what + " " + path + ": " + std::strerror(code);
}

// lstat makes a dangling link count as an existing item.
bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// nftw passes no context: the owner to give travels in these two, set only for one walk at a time
// in the single-threaded helper (and under the caller's care elsewhere).
thread_local uid_t t_owner = 0;
thread_local gid_t t_group = 0;
// Holds the first failure of a walk; replaceItem clears it before the walk and reads it after.
thread_local int t_chownError = 0;

int chownEntry(const char* path, const struct stat*, int, FTW*)
{
    if (lchown(path, t_owner, t_group) != 0 && t_chownError == 0)
        t_chownError = errno;
    // Zero lets nftw go on, so one refused entry does not stop the rest from getting their owner.
    return 0;
}

} // namespace

std::string temporaryPath(const std::string& destination)
{
    std::string path = destination;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot starts an extension only inside the last name, and neither as its first nor its last
    // character: "/opt/v1.2/tool" gives "/opt/v1.2/tool.old", and "/opt/.conf" gives
    // "/opt/.conf.old".
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size())
        return path + ".old";
    return path.substr(0, dot) + ".old" + path.substr(dot);
}

std::string refusalForPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return "the path must be absolute";
    // The explicit length 3 keeps the zero byte in the set; without it the string would end before
    // that byte.
    if (path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return "the path holds a line break or a zero byte";
    for (const fs::path& component : fs::path(path))
        if (component == "..")
            return "the path holds \"..\"";
    if (fs::path(path).lexically_normal() == "/")
        return "the path is the root folder";
    return {};
}

Result replaceItem(const std::string& source, const std::string& destination)
{
    for (const std::string& path : {source, destination}) {
        const std::string refusal = refusalForPath(path);
        if (!refusal.empty())
            return failure(path + ": " + refusal);
    }
    const std::string old = temporaryPath(destination);
    if (!exists(source))
        return failure("there is nothing at " + source);
    // Owner and group are read now, because after the renames this path names the new item.
    struct stat replaced {};
    if (lstat(destination.c_str(), &replaced) != 0)
        return failure("there is nothing to replace at " + destination);
    if (exists(old))
        return failure("something is in the way at " + old);

    if (rename(destination.c_str(), old.c_str()) != 0)
        return failure(systemError("cannot move aside", destination, errno));
    if (rename(source.c_str(), destination.c_str()) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int code = errno;
        std::error_code ec;
        if (code == EXDEV) {
            fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
            if (!ec)
                fs::remove_all(source, ec);
        }
        if (code != EXDEV || ec) {
            std::error_code ignored;
            if (code == EXDEV)
                fs::remove_all(destination, ignored);
            rename(old.c_str(), destination.c_str());
            return failure(code == EXDEV ? "cannot copy " + source + ": " + ec.message()
                                         : systemError("cannot move", source, code));
        }
    }

    t_owner = replaced.st_uid;
    t_group = replaced.st_gid;
    t_chownError = 0;
    // FTW_PHYS keeps the walk from following links; 32 limits the folders it holds open at once.
    nftw(destination.c_str(), chownEntry, 32, FTW_PHYS);
    const int chownError = t_chownError;

    std::error_code ec;
    fs::remove_all(old, ec);
    if (ec)
        return failure("cannot remove " + old + ": " + ec.message());
    if (chownError != 0)
        return failure(systemError("cannot give the owner to", destination, chownError));
    return Result{true, {}};
}

} // namespace bw::filemanager::replacement
