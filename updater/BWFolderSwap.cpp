/*
 * Replaces an installed folder by a new tree, building the new one out of sight first.
 * replaceFolder runs the steps: find the owner, make a private staging folder beside the
 * destination, copy, normalize owners and modes, put in place, remove the staging folder. The
 * destination is not touched before putInPlace, so an earlier failure leaves it as it was. Errors
 * travel as a Result with a text, and each step runs only if the one before succeeded.
 * describeTree stands apart and records a tree as comparable text.
 */
#include "updater/BWFolderSwap.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace bw::updater::swap {

namespace {

Result failure(const std::string& what, const std::error_code& code)
{
    return {false, what + ": " + code.message()};
}

// Reads errno at the time of the call, so it must directly follow the call that failed.
Result failureErrno(const std::string& what)
{
    return {false, what + ": " + std::strerror(errno)};
}

// Swaps two names in one step, so the destination is never missing. Both paths must exist on one
// file system. On failure errno tells the caller whether to try another way.
bool exchangePaths(const fs::path& a, const fs::path& b)
{
#if defined(SYS_renameat2)
    constexpr unsigned kRenameExchange = 2; // RENAME_EXCHANGE
    return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0;
#else
    (void)a, (void)b;
    // The value putInPlace takes as "not supported", which leads it to the two renames.
    errno = ENOSYS;
    return false;
#endif
}

// Whether a link's text, read from a link at relative position linkRelative, stays inside the tree.
bool linkStaysInside(const fs::path& linkRelative, const std::string& target)
{
    // An absolute target is refused even if it names a place in the tree, since the tree is
    // renamed after the check and the link would keep the old path.
    if (target.empty() || target.front() == '/')
        return false;
    // For a link at "bin/tool", "../lib/x" becomes "lib/x" and is inside; "../../x" becomes "../x"
    // and is not.
    const fs::path resolved = (linkRelative.parent_path() / target).lexically_normal();
    return !resolved.empty() && *resolved.begin() != "..";
}

std::string readLink(const fs::path& path)
{
    // readlink adds no terminator and cuts a long text without an error, so a completely filled
    // buffer counts as cut. Callers take the empty string as a failure.
    std::string buffer(4096, '\0');
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || size_t(n) >= buffer.size())
        return {};
    buffer.resize(size_t(n));
    return buffer;
}

// Where path leads when every link on its way is followed as the system follows it, to the end of
// the chain; from a part that does not exist (yet) on, the rest is taken by its text, since what is
// missing now may be made later. Empty when the links do not end (a cycle) or cannot be read.
fs::path followLinks(const fs::path& path)
{
    constexpr int kMaximumLinks = 40; // as the kernel's limit
    int links = 0;
    std::vector<fs::path> pending; // the parts still to walk, the next one last
    // Parts go in reversed, as the next one is taken from the end: "a/b" is stored as b, a. A
    // link's target thus gets walked before whatever followed the link.
    const auto push = [&pending](const fs::path& parts) {
        std::vector<fs::path> list(parts.begin(), parts.end());
        pending.insert(pending.end(), list.rbegin(), list.rend());
    };
    std::error_code code;
    const fs::path start = fs::absolute(path, code);
    if (code)
        return {};
    push(start);
    fs::path current("/");
    bool missing = false;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == "." || part == "/")
            continue;
        // current has its links resolved already, so its textual parent is the real one. The
        // parent of "/" is "/" again, as in the system.
        if (part == "..") {
            current = current.parent_path();
            continue;
        }
        const fs::path next = current / part;
        struct stat info {};
        if (!missing && lstat(next.c_str(), &info) != 0) {
            // Only these two errors mean that the part is not there; any other, such as a folder
            // that may not be searched, makes the answer unknown and so empty.
            if (errno != ENOENT && errno != ENOTDIR)
                return {};
            missing = true;
        }
        // info is filled only while nothing is missing, so missing has to be tested first.
        if (missing || !S_ISLNK(info.st_mode)) {
            current = next;
            continue;
        }
        const std::string target = readLink(next);
        // The count covers the whole walk, not one part, so a link to itself ends here at the 41st
        // step.
        if (target.empty() || ++links > kMaximumLinks)
            return {};
        // A relative target continues from current, which is still the folder holding the link
        // because next was not stored. An absolute one starts again at the top.
        if (target.front() == '/')
            current = "/";
        push(target);
    }
    return current;
}

// Whether the link at path, followed to the end of its chain, ends inside root (canonical): links
// that each stay inside by their text may still lead out together ("up" -> "..", then
// "up/up/.."), and a link may lead to another that leads out.
bool linkResolvesInside(const fs::path& path, const fs::path& root)
{
    const fs::path resolved = followLinks(path);
    if (resolved.empty())
        return false;
    // Compares whole parts, not characters: for the root "/o/tree", "/o/tree/a" is inside and
    // "/o/tree2/a" is not, since "tree" differs from "tree2". The root itself counts as inside.
    const auto [rootEnd, resolvedAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end();
}

struct MdFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// SHA-256 of a regular file, read without following a link; empty when it cannot be read.
std::string fileDigest(const fs::path& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the S_ISREG test
    // on the open descriptor then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ctx
        && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero is the end of the file and a good result; a negative count is a read error, and
            // a digest of half a file must not be returned.
            ok = n == 0;
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), buffer, size_t(n)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The descriptor is closed by now on every path. Testing ok first also keeps a null context
    // out of the final call.
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f gives "3f" and the 32 bytes give 64 characters.
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

// Calls visit(absolute, relative, lstat) for root and every entry below it, parents first; links are
// never followed.
template <typename Visit>
Result walk(const std::string& root, Visit visit)
{
    std::error_code code;
    struct stat info {};
    // lstat, so a root that is itself a link is refused instead of followed.
    if (lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {false, root + " is not a folder"};
    if (Result r = visit(fs::path(root), fs::path(), info); !r.ok)
        return r;
    // Made after the root's visit, and a subfolder is opened only by the increment after its own
    // visit. A visitor may therefore set a folder's mode before its contents are read.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, code);
    for (; !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        const fs::path path = it->path();
        if (lstat(path.c_str(), &info) != 0)
            return failureErrno("examining " + path.string());
        if (Result r = visit(path, path.lexically_relative(root), info); !r.ok)
            return r;
    }
    // A failed increment also ends the loop, so code tells a complete walk from a broken one.
    if (code)
        return failure("reading " + root, code);
    return {true, {}};
}

// Whether gid is user's own private group: named as user, user's primary group, nobody else listed.
bool isPrivateGroupOf(uid_t user, gid_t gid)
{
    // The superuser's group is never treated as private.
    if (user == 0)
        return false;
    // The strings in account and entry point into these buffers, which must live until the last
    // comparison. A lookup that fails or finds nothing means not private.
    std::vector<char> userBuffer(65536);
    std::vector<char> groupBuffer(65536);
    passwd account {};
    passwd* foundAccount = nullptr;
    group entry {};
    group* foundGroup = nullptr;
    if (getpwuid_r(user, &account, userBuffer.data(), userBuffer.size(), &foundAccount) != 0 || !foundAccount
        || getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 || !foundGroup)
        return false;
    if (account.pw_gid != gid || std::strcmp(account.pw_name, entry.gr_name) != 0)
        return false;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, account.pw_name) != 0)
            return false;
    }
    return true;
}

} // namespace

// The owner the new tree is to get: that of the installed folder, so a replacement keeps it, or
// this process's effective user and group for a first installation. A link or a file at the
// destination is refused.
Result installationOwner(const std::string& destination, Owner* owner)
{
    struct stat info {};
    if (lstat(destination.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return failureErrno("examining " + destination);
        *owner = {geteuid(), getegid()};
        return {true, {}};
    }
    if (!S_ISDIR(info.st_mode))
        return {false, destination + " is not a folder"};
    *owner = {info.st_uid, info.st_gid};
    return {true, {}};
}

// True when someone other than root and user could alter the entry. A user's folder with mode 0775
// passes if the group is the user's private one, and fails with a shared group.
bool othersMayChange(const struct stat& info, uid_t user)
{
    const bool ownedRight = info.st_uid == 0 || info.st_uid == user;
    const bool groupWrites = (info.st_mode & S_IWGRP) && !(info.st_uid == user && isPrivateGroupOf(user, info.st_gid));
    const bool othersWrite = (info.st_mode & S_IWOTH) || groupWrites;
    // In a sticky folder others may add entries but not rename or delete those they do not own, so
    // a root-owned folder with mode 1777 passes. A foreign owner fails in any case.
    return !ownedRight || (othersWrite && !(S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)));
}

// Checks every folder from "/" down, because whoever can write to one of them could exchange the
// part below it. The links are resolved first, so the real folders are examined, and resolved is
// set only on success.
Result checkFolderChain(const std::string& folder, uid_t user, std::string* resolved)
{
    char* real = realpath(folder.c_str(), nullptr);
    if (!real)
        return failureErrno("resolving " + folder);
    const fs::path path(real);
    free(real);
    fs::path step("/");
    // For "/home/u/opt" the chain is "/", "/home", "/home/u", "/home/u/opt".
    std::vector<fs::path> chain{step};
    for (const fs::path& part : path.relative_path()) {
        step /= part;
        chain.push_back(step);
    }
    for (const fs::path& p : chain) {
        struct stat info {};
        if (lstat(p.c_str(), &info) != 0)
            return failureErrno("examining " + p.string());
        if (!S_ISDIR(info.st_mode) || othersMayChange(info, user))
            return {false, p.string() + " may be changed by other users"};
    }
    *resolved = path.string();
    return {true, {}};
}

Result makeStagingFolder(const std::string& destination, std::string* folder)
{
    const fs::path dst(destination);
    std::string parent;
    if (Result r = checkFolderChain(dst.parent_path().string(), geteuid(), &parent); !r.ok)
        return r;
    // For ".../opt/Prog" the pattern is ".../opt/.Prog.update-XXXXXX", and mkdtemp writes the
    // final name into it. Lying beside the destination, the folder is normally on the same file
    // system, which the later renames need.
    std::string pattern = parent + "/." + dst.filename().string() + ".update-XXXXXX";
    if (!mkdtemp(pattern.data())) // 0700, owned by this process's user
        return failureErrno("making a private folder beside " + destination);
    *folder = pattern;
    return {true, {}};
}

// The first test judges the link's own text, the second where the whole chain really ends; both
// must hold. An unreadable link has an empty text and fails.
bool linkLeadsInside(const std::string& path, const std::string& relative, const std::string& canonicalRoot)
{
    return linkStaysInside(fs::path(relative), readLink(path)) && linkResolvesInside(path, canonicalRoot);
}

// Gives the whole tree one owner and plain modes, and refuses what a program folder should not
// hold. It stops at the first failure with the entries before it already changed, so it belongs on
// a staged copy. Giving files to another user takes administrator rights.
Result normalizeTree(const std::string& root, const Owner& owner)
{
    std::error_code code;
    // Resolved once for all links, since linkResolvesInside compares against a path without links.
    const fs::path canonicalRoot = fs::canonical(root, code);
    if (code)
        return failure("resolving " + root, code);
    return walk(root, [&](const fs::path& path, const fs::path& relative, const struct stat& info) -> Result {
        if (S_ISLNK(info.st_mode)) {
            if (!linkLeadsInside(path, relative, canonicalRoot))
                return {false, "the link " + relative.string() + " points outside the program"};
            // lchown changes the link itself; chmod would follow it to its target, so links leave
            // before that call.
            if (lchown(path.c_str(), owner.uid, owner.gid) != 0)
                return failureErrno("setting the owner of " + relative.string());
            return {true, {}};
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            return {false, relative.string() + " is neither a file nor a folder"};
        // Any execute bit makes a file 0755: 0700 and 04755 both become 0755, which drops set-id
        // bits, while 0600 becomes 0644. Folders get 0755 so that they can be entered.
        const mode_t mode = S_ISDIR(info.st_mode) || (info.st_mode & 0111) ? 0755 : 0644;
        // The owner first: changing it would clear set-id bits anyway, and the mode then stays as set.
        if (lchown(path.c_str(), owner.uid, owner.gid) != 0 || chmod(path.c_str(), mode) != 0)
            return failureErrno("setting the mode of " + (relative.empty() ? root : relative.string()));
        return {true, {}};
    });
}

// One text per entry, keyed by path with a leading "/", the root being "/" itself. Two manifests
// are equal when paths, types, modes, owners and contents are; times do not count.
Result describeTree(const std::string& root, Manifest* manifest)
{
    manifest->clear();
    return walk(root, [&](const fs::path& path, const fs::path& relative, const struct stat& info) -> Result {
        // st_mode includes the file type: a regular file with mode 0644 gives 33188, and a folder
        // with 0755 gives 16877.
        std::string entry = std::to_string(info.st_mode) + ' ' + std::to_string(info.st_uid) + ' '
            + std::to_string(info.st_gid) + ' ';
        if (S_ISLNK(info.st_mode)) {
            // A link is recorded by its text, so a change in what it points to shows only at the
            // target's own entry.
            entry += readLink(path);
        } else if (S_ISREG(info.st_mode)) {
            const std::string digest = fileDigest(path);
            if (digest.empty())
                return {false, "cannot read " + relative.string()};
            entry += digest;
        } else if (!S_ISDIR(info.st_mode)) {
            return {false, relative.string() + " is neither a file nor a folder"};
        }
        (*manifest)["/" + relative.string()] = entry;
        return {true, {}};
    });
}

// staged and stagingFolder must be on the destination's file system, as rename cannot cross to
// another one. After an exchange the old folder lies at staged, and after the two renames in
// "previous"; removing it is left to the caller.
Result putInPlace(const std::string& staged, const std::string& destination, const std::string& stagingFolder)
{
    std::error_code code;
    const fs::path dst(destination);
    // Looks at the name itself, so even a link that leads nowhere counts as present.
    if (!fs::exists(fs::symlink_status(dst, code))) {
        fs::rename(staged, dst, code);
        return code ? failure("moving the new folder into place", code) : Result{true, {}};
    }
    if (exchangePaths(fs::path(staged), dst))
        return {true, {}}; // staged now holds the old folder
    // These errors say that the kernel or the file system cannot exchange. Others, such as missing
    // permission, are real failures and are returned.
    if (errno != ENOSYS && errno != EINVAL && errno != ENOTSUP)
        return failureErrno("exchanging the installed folder with the new one");
    // No atomic exchange here: old aside, new in; a failure puts the old one back.
    const fs::path aside = fs::path(stagingFolder) / "previous";
    fs::rename(dst, aside, code);
    if (code)
        return failure("moving the installed folder aside", code);
    fs::rename(staged, dst, code);
    if (code) {
        std::error_code ignored;
        fs::rename(aside, dst, ignored);
        return failure("moving the new folder into place", code);
    }
    return {true, {}};
}

Result copyTree(const std::string& source, const std::string& destination)
{
    std::error_code code;
    const fs::file_status status = fs::symlink_status(source, code);
    if (code || !fs::is_directory(status))
        return {false, "the new program folder " + source + " is not a folder"};
    // Copying into an existing folder would mix old and new files.
    if (fs::exists(fs::symlink_status(destination, code)))
        return {false, destination + " already exists"};
    // copy_symlinks keeps links as links, so normalizeTree can judge them; otherwise their targets
    // would be copied in as contents.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
        std::error_code ignored;
        // Removes a partial copy; its own error is dropped so that the copy's error is the one
        // reported.
        fs::remove_all(destination, ignored);
        return failure("copying " + source + " to " + destination, code);
    }
    return {true, {}};
}

Result replaceFolder(const std::string& source, const std::string& destination)
{
    Owner owner;
    if (Result r = installationOwner(destination, &owner); !r.ok)
        return r;
    std::string staging;
    if (Result r = makeStagingFolder(destination, &staging); !r.ok)
        return r;
    // The copy sits one level below the 0700 staging folder, so other users cannot reach it while
    // it is being prepared, even once normalizeTree has set its own mode to 0755.
    const std::string tree = staging + "/tree";
    Result result = copyTree(source, tree);
    if (result.ok)
        result = normalizeTree(tree, owner);
    if (result.ok)
        result = putInPlace(tree, destination, staging);
    std::error_code ignored;
    // Runs after success and failure alike, and after a replacement this is what deletes the old
    // version. An error here does not change the result.
    fs::remove_all(staging, ignored);
    return result;
}

} // namespace bw::updater::swap
