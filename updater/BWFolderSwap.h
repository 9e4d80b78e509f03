#pragma once
// Replaces an installed program folder by a new one so that a failure at any step leaves the
// installed folder complete: the new folder is copied beside the old one under a hidden name, the
// two are exchanged with one atomic rename (two renames where the file system cannot exchange),
// and only then is the old folder removed. Plain C++ without Qt: the privileged helper uses it too.

#include <string>

namespace bw::updater::swap {

struct Result {
    bool ok = false;
    std::string error; // empty when ok
};

// Copies source (a folder) beside destination, then puts it in destination's place. oldPath is where
// the old folder waits until the new one is in place (e.g. "<destination>.old"); it must not exist.
// Symbolic links are copied as links; the copy never follows one.
Result replaceFolder(const std::string& source, const std::string& destination, const std::string& oldPath);

// Copies a folder tree (links as links) to a path that must not exist yet.
Result copyTree(const std::string& source, const std::string& destination);

} // namespace bw::updater::swap
