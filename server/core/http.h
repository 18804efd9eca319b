#pragma once
// HTTP requests as the core sees them, and the table that routes them by path to a service.

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

/// Header fields as (name, value) pairs, in the order they came.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One HTTP request: method ("GET", "POST", ...), target (path and query), body and headers.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    HttpHeaders headers{};
    std::string peerAddress{}; ///< the client's IP address as the transport saw it

    /// The value of the first header of that name (any case), or empty.
    std::string_view header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (std::ranges::equal(key, name, [](char a, char b) { return lower(a) == lower(b); }))
                return value;
        return {};
    }

    /// The target without its query.
    std::string_view path() const {
        const std::string_view t = target;
        return t.substr(0, t.find('?'));
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
};

/// The answer to one request.
struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    HttpHeaders headers{}; ///< besides Content-Type and Content-Length (Location, Cache-Control...)
};

/// Answers a request; may be called later and from another thread (after a store commits).
using HttpResponder = std::function<void(HttpResponse)>;
/// Handles the requests of one route; must call respond exactly once.
using HttpHandler = std::function<void(const HttpRequest&, HttpResponder respond)>;

/// Routes by path prefix: "/metrics" serves "/metrics" and "/metrics/...", "/backend/" every
/// path below it. The longest matching prefix wins.
class HttpRoutes {
public:
    /// Adds a route; a prefix that is already routed is a programming error (throws).
    void add(std::string prefix, HttpHandler handler) {
        if (!routes_.emplace(std::move(prefix), std::move(handler)).second)
            throw std::logic_error("an HTTP route is taken twice");
    }

    /// The handler for a path, or nullptr.
    const HttpHandler* find(std::string_view path) const {
        const HttpHandler* best = nullptr;
        std::size_t bestLength = 0;
        for (const auto& [prefix, handler] : routes_) {
            if (!matches(prefix, path) || (best && prefix.size() <= bestLength))
                continue;
            best = &handler;
            bestLength = prefix.size();
        }
        return best;
    }

private:
    static bool matches(std::string_view prefix, std::string_view path) {
        if (!path.starts_with(prefix))
            return false;
        // Whole segments only: "/healthz" must not serve "/healthzzz".
        return path.size() == prefix.size() || prefix.ends_with('/') || path[prefix.size()] == '/';
    }

    std::map<std::string, HttpHandler, std::less<>> routes_;
};

} // namespace server
