#pragma once
// Puts an item in the place of an existing one and gives it the replaced item's owner and group.
// Plain C++ without Qt: the fixed helper that runs with administrator rights uses it too. Paths are
// only ever paths: absolute (so never a leading "-"), without ".." components or line breaks.

#include <string>

namespace bw::filemanager::replacement {

struct Result {
    bool ok = false;
    std::string error; // empty when ok
};

// Where the replaced item waits: the destination without its extension, ".old", the extension
// ("/opt/Tool.app" gives "/opt/Tool.old.app", "/opt/tool" gives "/opt/tool.old").
std::string temporaryPath(const std::string& destination);

// Why a path is refused, empty when it is acceptable.
std::string refusalForPath(const std::string& path);

// Source and destination must exist and nothing may be at the temporary path. The destination goes
// to the temporary path, the source to the destination (copied and removed across file systems),
// everything below the destination gets the replaced item's owner and group (links themselves,
// never what they point to), and the temporary path is removed. A failed move puts the replaced
// item back.
Result replaceItem(const std::string& source, const std::string& destination);

} // namespace bw::filemanager::replacement
