#pragma once
// Replaces an installed program folder by a new one so that a failure at any step leaves the
// installed folder complete: the new tree is prepared in a fresh private folder beside the old one
// (same file system, mode 0700, owned by whoever installs), given the modes a package would give it,
// and exchanged with the old folder by one atomic rename (two renames where the file system cannot
// exchange); the old folder is then removed with the private folder. Nothing is ever put at a fixed
// name beside the installation, so a leftover of an interrupted update is never in the way.
// Plain C++ without Qt: the privileged helper uses it too.

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>

namespace bw::updater::swap {

struct Result {
    bool ok = false;
    std::string error; // empty when ok
};

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The owner installed files get: the owner of the installed folder, or this process's when there is none.
// Fails when destination exists and is not a real folder.
Result installationOwner(const std::string& destination, Owner* owner);

// Whether someone but root and user may change the entry lstat described: it is owned by someone
// else, or writable by a group (other than user's own private group) or by anyone, a sticky folder
// excepted.
bool othersMayChange(const struct stat& info, uid_t user);

// Every folder from the root down to folder must be owned by root or by user and not writable by
// others (a sticky folder such as /tmp excepted), so nobody else can rename what is made in it. A
// folder of user's that only user's own private group may write (per-user groups with umask 002) is
// fine too: nobody else is in that group. Answers folder without links in *resolved.
Result checkFolderChain(const std::string& folder, uid_t user, std::string* resolved);

// Makes a fresh private folder beside destination (".<name>.update-XXXXXX", mode 0700) and answers it.
Result makeStagingFolder(const std::string& destination, std::string* folder);

// Whether the link at path, lying at relative below root (canonicalRoot: without links), leads
// inside root: its text is relative and stays inside by itself, and followed through every link on
// its way to the end of its chain it ends inside too. A chain without end (a cycle) does not.
bool linkLeadsInside(const std::string& path, const std::string& relative, const std::string& canonicalRoot);

// Gives root and everything below it the modes a package would: folders and executables 0755, other
// files 0644, all owned by owner; never set-id, never group- or world-writable. Links must stay inside
// root; anything but files, folders and links is refused.
Result normalizeTree(const std::string& root, const Owner& owner);

// What a tree holds (relative path -> type, mode, owner, and content digest or link target), to tell
// whether it changed between two moments.
using Manifest = std::map<std::string, std::string>;
Result describeTree(const std::string& root, Manifest* manifest);

// Puts staged (a folder inside stagingFolder, on destination's file system) in destination's place.
// The old folder ends up inside stagingFolder, which the caller removes.
Result putInPlace(const std::string& staged, const std::string& destination, const std::string& stagingFolder);

// Installs a normalized copy of the folder source at destination (replacing what is there).
// Symbolic links are copied as links; the copy never follows one.
Result replaceFolder(const std::string& source, const std::string& destination);

// Copies a folder tree (links as links) to a path that must not exist yet.
Result copyTree(const std::string& source, const std::string& destination);

} // namespace bw::updater::swap
