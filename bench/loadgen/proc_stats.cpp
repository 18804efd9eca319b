/*
 * Reads Linux /proc text files to find the process listening on a TCP port, and to sample a
 * process's CPU time and resident memory and the kernel's TCP and slab memory. The port lookup has
 * two steps: the socket tables give inodes, then the fd links of running processes are searched
 * for them. The CPU figures are running totals, so a rate needs the difference between two
 * samples.
 */
#include "proc_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace loadgen {
namespace {

/// Inodes of sockets listening on the port, from one /proc/net/tcp* table.
void listeningInodes(const char* table, uint16_t port, std::vector<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const auto colon = local.rfind(':');
        if (state != "0A" || colon == std::string::npos) // 0A: LISTEN
            continue;
        // The port is in hex after the last colon: 0100007F:1F90 gives 1F90, or 8080. The string
        // stored has the form of an fd link's target, so the two compare directly.
        if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
            inodes.push_back("socket:[" + inode + "]");
    }
}

} // namespace

// Where several processes share the listening socket, as after a fork, the first one met is
// returned.
std::optional<int> listeningPid(uint16_t port) {
    std::vector<std::string> inodes;
    listeningInodes("/proc/net/tcp", port, inodes);
    listeningInodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty())
        return std::nullopt;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const auto name = process.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may exit or deny access mid-scan; the error code turns a failed open into an
        // empty loop, so the search moves on.
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            const auto target = std::filesystem::read_symlink(fd.path(), linkError).string();
            for (const auto& inode : inodes)
                if (target == inode)
                    return std::stoi(name);
        }
    }
    return std::nullopt;
}

std::optional<ProcessSample> sampleProcess(int pid) {
    const auto dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The command name may hold spaces; the fields after it are plain.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skipping the parenthesis and space makes the state the first token, which is field 3 of the
    // line; hence i starts at 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    // CPU times are in clock ticks: 250 ticks at 100 per second become 2.5 seconds.
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ProcessSample sample{utime / ticks, stime / ticks, 0};
    std::ifstream status(dir + "/status");
    // Without a VmRSS line, as for kernel threads, residentBytes stays 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            sample.residentBytes = std::stod(line.substr(6)) * 1024; // kB
    return sample;
}

KernelSample sampleKernel() {
    KernelSample sample;
    std::ifstream sockstat("/proc/net/sockstat");
    for (std::string line; std::getline(sockstat, line);) {
        if (line.rfind("TCP:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        std::string name;
        double value = 0;
        // The row holds name and number pairs; mem counts pages, so 3 pages of 4096 bytes give
        // 12288.
        while (fields >> name >> value) {
            if (name == "inuse")
                sample.tcpSockets = static_cast<long>(value);
            if (name == "mem")
                sample.tcpBufferBytes = value * static_cast<double>(::sysconf(_SC_PAGESIZE));
        }
    }
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("Slab:", 0) == 0)
            sample.slabBytes = std::stod(line.substr(5)) * 1024; // kB
    return sample;
}

} // namespace loadgen
