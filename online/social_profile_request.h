#pragma once
// The two social reads that start a social login: the name and the profile picture's address.
// They are in flight together and may answer in either order.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {
class SocialClient;
}

/// Asks for the name and the picture address at once and reports when both have answered, so a
/// new account is named by the social name whichever answer came first. Answers that arrive
/// after this request is destroyed or started again are dropped.
class SocialProfileRequest {
public:
    /// What the two answers gave: the name when that read worked, and the picture address, or
    /// why there is none.
    struct Outcome {
        std::optional<std::string> name;
        std::optional<std::string> pictureUrl;
        std::string problem; ///< empty when pictureUrl is set
    };
    using Done = std::function<void(const Outcome&)>;

    SocialProfileRequest() = default;
    ~SocialProfileRequest();
    SocialProfileRequest(const SocialProfileRequest&) = delete;
    SocialProfileRequest& operator=(const SocialProfileRequest&) = delete;

    /// Sends both reads; `done` runs once, inside the frame of the later answer.
    void start(net::SocialClient& social, Done done);
    /// Drops the answers still outstanding.
    void cancel();

    static constexpr const char* kNameQuery = "me?fields=name";
    static constexpr const char* kPictureQuery = "/me?fields=picture.width(200).height(200)";

private:
    struct Pending;
    std::shared_ptr<Pending> pending_;
};
