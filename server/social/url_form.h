#pragma once
// Query strings and form bodies (application/x-www-form-urlencoded), HTML escaping.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::social {

/// Decoded name=value pairs in their order; a name may repeat (check boxes).
class UrlForm {
public:
    /// Parses "a=1&b=x%20y"; pairs that do not decode (a bad %-escape) are left out.
    static UrlForm parse(std::string_view text);
    /// The query of a request target ("/p?a=1" gives a=1).
    static UrlForm ofTarget(std::string_view target);

    /// The first value of the name, or nullopt.
    std::optional<std::string> get(std::string_view name) const;
    /// Every value of the name.
    std::vector<std::string> all(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

/// %-decoding with '+' as a space; nullopt on a bad escape.
std::optional<std::string> urlDecode(std::string_view text);
/// %-encoding of everything but unreserved characters.
std::string urlEncode(std::string_view text);
/// The text made safe inside HTML elements and quoted attributes.
std::string escapeHtml(std::string_view text);

} // namespace server::social
