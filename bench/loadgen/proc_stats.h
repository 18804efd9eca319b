#pragma once
// What the load generator reads about the server and the kernel from /proc: the server's own
// CPU and memory (never its /metrics, which a loaded server answers late and reports of itself),
// and the kernel memory its sockets hold.

#include <cstdint>
#include <optional>
#include <string>

namespace loadgen {

/// The process listening on this TCP port, found through its socket's inode.
std::optional<int> listeningPid(uint16_t port);

/// One reading of a process.
struct ProcessSample {
    double userSeconds = 0;
    double systemSeconds = 0;
    double residentBytes = 0;
};
/// Reads /proc/<pid>/stat and /proc/<pid>/status; nullopt once the process is gone.
std::optional<ProcessSample> sampleProcess(int pid);

/// One reading of the kernel's socket memory, all processes together.
struct KernelSample {
    double tcpBufferBytes = 0; ///< /proc/net/sockstat "TCP: ... mem" (pages)
    double slabBytes = 0;      ///< /proc/meminfo Slab: socket, file, epoll and dentry objects
    long tcpSockets = 0;       ///< /proc/net/sockstat "TCP: inuse"
};
KernelSample sampleKernel();

} // namespace loadgen
