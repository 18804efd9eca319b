#pragma once
// How the picture downloads reach the network: bodies fetched by address, answers collected until
// poll(). The engine knows no transport; a network binding implements this.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Fetches whole bodies by "http://" address.
class PictureFetcher {
public:
    /// How one fetch ended.
    struct Answer {
        std::uint64_t id = 0;
        bool reached = false; ///< false: no answer at all (no network, time-out, refused address)
        int status = 0;
        std::string body;
        std::string error; ///< why it was not reached
    };

    virtual ~PictureFetcher() = default;
    /// Starts a GET of `url`; its answer comes from a later poll() under `id`.
    virtual void get(std::uint64_t id, const std::string& url) = 0;
    /// Moves every answer since the last call into out.
    virtual void poll(std::vector<Answer>& out) = 0;
};

} // namespace engine
