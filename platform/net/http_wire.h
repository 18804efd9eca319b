#pragma once
// HTTP/1.1 text of the client's requests and the server's answers, for transports that carry
// whole messages (the in-memory network).

#include <optional>
#include <string>

#include "platform/net/http_channel.h"

namespace net {

/// The request as HTTP/1.1 text for `host`, asking to keep the connection.
std::string encodeHttpCall(const HttpCall& call, const std::string& host);

/// An answer read from HTTP/1.1 text: status, content type and body.
struct HttpAnswer {
    int status = 0;
    std::string contentType;
    std::string body;
    bool keepAlive = true;
};
/// nullopt when the text is not one whole HTTP answer.
std::optional<HttpAnswer> decodeHttpAnswer(const std::string& text);

} // namespace net
