#pragma once
// The process's resident memory as the benchmarks report it, from /proc/self.

#include <fstream>
#include <string>

namespace benchsupport {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), -1 when it cannot be read.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Lets the peak (VmHWM) start again from what is resident now (Linux 4.0 and later).
inline bool resetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

} // namespace benchsupport
