// quorvel-move-helper: the fixed helper that replaces an item with administrator rights.
//
//   quorvel-move-helper replace -- SOURCE DESTINATION
//       puts SOURCE in DESTINATION's place, gives it DESTINATION's owner and group, and removes
//       the replaced item (it waits at the destination's ".old" path meanwhile).
//
// Run through pkexec with an empty environment. No shell is involved; the paths come after "--"
// and are never read as options.

#include "kit_extras/fileattributes/BWItemReplacement.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], "replace") != 0 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: quorvel-move-helper replace -- SOURCE DESTINATION\n");
        return 2;
    }
    const bw::filemanager::replacement::Result result = bw::filemanager::replacement::replaceItem(argv[3], argv[4]);
    if (!result.ok) {
        std::fprintf(stderr, "quorvel-move-helper: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}
