/*
 * Renders the server's counters in the Prometheus text format, followed by process figures read
 * from /proc and the sections other code registered through addSection. Counters are loaded one by
 * one with relaxed order, so a page is not a snapshot of a single moment.
 */
#include "server/core/metrics.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace server {
namespace {

// The file counts in pages: 2500 resident pages of 4096 bytes give 10240000. If it cannot be read,
// the result is 0.
int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

double cpuSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which sits in parentheses and may hold spaces.
    const auto close = text.rfind(')');
    // Also the way out when the file could not be read and the text is empty.
    if (close == std::string::npos)
        return 0;
    // Skips the parenthesis and the space after it, so the first field read is number 3, where the
    // loop starts counting.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; rest >> field; ++index) {
        if (index == 14 || index == 15)
            ticks += std::stod(field); // utime, stime
        if (index == 15)
            break;
    }
    // Converts clock ticks to seconds: 250 user and 50 system ticks at 100 per second give 3.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Writes the help line, the type line and the sample. Nothing is escaped, so the help text must
// stay on one line.
void line(std::ostringstream& out, const char* name, const char* type, const char* help,
          double value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n'
        << name << ' ' << value << '\n';
}

} // namespace

std::string Metrics::render() const {
    std::ostringstream out;
    // The default of 6 digits would print 1234567 as 1.23457e+06 and hide small steps of a large
    // counter.
    out.precision(15);
    const auto load = [](const auto& v) {
        return static_cast<double>(v.load(std::memory_order_relaxed));
    };
    line(out, "marbolt_connections", "gauge", "Open connections.", load(connectionsOpen));
    line(out, "marbolt_connections_total", "counter", "Connections accepted.",
         load(connectionsTotal));
    line(out, "marbolt_rooms", "gauge", "Rooms that exist.", load(rooms));
    line(out, "marbolt_messages_in_total", "counter", "Messages received.", load(messagesIn));
    line(out, "marbolt_messages_out_total", "counter", "Messages sent.", load(messagesOut));
    line(out, "marbolt_bytes_in_total", "counter", "Frame bytes received.", load(bytesIn));
    line(out, "marbolt_bytes_out_total", "counter", "Frame bytes sent.", load(bytesOut));
    line(out, "marbolt_errors_total", "counter", "Refused messages and connections.", load(errors));
    line(out, "marbolt_events_relayed_total", "counter", "Room event deliveries.",
         load(eventsRelayed));
    line(out, "marbolt_slow_readers_dropped_total", "counter",
         "Connections closed for falling too far behind.", load(slowReadersDropped));
    line(out, "marbolt_pre_hello_dropped_total", "counter",
         "Sockets closed to keep the caps on sockets without a hello.", load(preHelloDropped));
    line(out, "process_cpu_seconds_total", "counter", "User and system CPU time.", cpuSeconds());
    line(out, "process_resident_memory_bytes", "gauge", "Resident memory.",
         static_cast<double>(residentBytes()));
    // Sections run under the lock, so a slow one holds up addSection on other threads. Their text
    // is appended unchanged and must bring its own line ends.
    std::lock_guard lock(sectionsMutex_);
    for (const auto& section : sections_)
        out << section();
    return out.str();
}

void Metrics::addSection(std::function<std::string()> render) {
    std::lock_guard lock(sectionsMutex_);
    sections_.push_back(std::move(render));
}

} // namespace server
