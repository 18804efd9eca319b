/*
 * Keeps one loopback TCP connection inside the process and times 64-byte round trips over it. The
 * constructor builds both ends and then starts two threads: one sends a message and waits for it
 * to come back, the other returns what it reads. Elapsed times are kept only while sampling is on,
 * and the sample vector and the failure text are shared with callers under one mutex. A failed
 * round trip ends the pinging thread and leaves its reason behind.
 */
#include "tcp_floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace loadgen {
namespace {

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pinTo(int cpu) {
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof(set), &set);
}

/// Every blocking call of the pair gives up after a second: a stuck peer cannot hang the run.
void withDeadline(int fd) {
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Moves exactly `size` bytes or reports failure, since TCP may split a message: if recv yields 40
// of 64 bytes, the next call asks for 24 at offset 40.
bool transfer(int fd, char* data, std::size_t size, bool reading) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const auto n = reading ? ::recv(fd, data + done, size - done, 0)
                               : ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        // Zero from recv means the peer closed; a negative result covers the expired deadline too.
        // Only an interrupted call is retried.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::size_t kPingBytes = 64;

} // namespace

TcpFloor::TcpFloor(int echoCpu, int pingCpu) : echoCpu_(echoCpu), pingCpu_(pingCpu) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname writes it back into `address`
    // for the connect below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("floor socket: ") + std::strerror(errno));
    pingSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (pingSocket_ < 0 ||
        ::connect(pingSocket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error(std::string("floor connect: ") + std::strerror(errno));
    // One thread can connect and then accept, because the kernel completes the handshake through
    // the listen backlog.
    echoSocket_ = ::accept(listener_, nullptr, nullptr);
    if (echoSocket_ < 0)
        throw std::runtime_error(std::string("floor accept: ") + std::strerror(errno));
    withDeadline(pingSocket_);
    withDeadline(echoSocket_);
    echo_ = std::thread([this] { echo(); });
    pinger_ = std::thread([this] { ping(); });
}

TcpFloor::~TcpFloor() {
    stop_ = true;
    // The echo thread must still be answering here, so the last round trip can finish. The
    // shutdown that follows wakes its blocked read, and the descriptors close only after both
    // threads are gone.
    pinger_.join(); // its calls time out within a second
    ::shutdown(pingSocket_, SHUT_RDWR);
    echo_.join();
    for (const int fd : {pingSocket_, echoSocket_, listener_})
        ::close(fd);
}

void TcpFloor::echo() {
    pinTo(echoCpu_);
    char buffer[kPingBytes];
    while (!stop_) {
        if (!transfer(echoSocket_, buffer, sizeof(buffer), true))
            continue; // a quiet second, or the pinger left: look at stop_ again
        if (!transfer(echoSocket_, buffer, sizeof(buffer), false))
            return;
    }
}

void TcpFloor::ping() {
    pinTo(pingCpu_);
    char buffer[kPingBytes] = {};
    while (!stop_) {
        const auto start = nowNanos();
        if (!transfer(pingSocket_, buffer, sizeof(buffer), false) ||
            !transfer(pingSocket_, buffer, sizeof(buffer), true)) {
            const std::lock_guard lock(mutex_);
            failure_ = std::string("floor round trip failed: ") + std::strerror(errno);
            return;
        }
        // Nanoseconds to 100 ns units, rounded down: 25,370 ns becomes 253.
        const auto elapsed = (nowNanos() - start) / 100;
        if (sampling_) {
            const std::lock_guard lock(mutex_);
            samples_.push_back(static_cast<uint32_t>(elapsed));
        }
        // The pause lies outside the timed span and caps the pace below 2,000 round trips a
        // second.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void TcpFloor::startSampling() {
    const std::lock_guard lock(mutex_);
    // Also drops a sample that slipped in after the previous stop, as ping() reads the flag before
    // it takes the lock.
    samples_.clear();
    sampling_ = true;
}

std::vector<uint32_t> TcpFloor::stopSampling() {
    const std::lock_guard lock(mutex_);
    sampling_ = false;
    auto taken = std::move(samples_);
    samples_.clear();
    return taken;
}

std::optional<std::string> TcpFloor::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace loadgen
