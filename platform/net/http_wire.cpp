/*
 * Converts between the client's call and answer structs and HTTP/1.1 text, using Boost.Beast to
 * write and parse, with no state kept between calls.
 */
#include "platform/net/http_wire.h"

#include <sstream>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace net {

namespace http = boost::beast::http;

std::string encodeHttpCall(const HttpCall& call, const std::string& host) {
    http::request<http::string_body> request;
    request.method_string(call.method);
    request.target(call.target);
    request.version(11);
    request.set(http::field::host, host);
    request.set(http::field::user_agent, "marbolt");
    // A POST names its content type even when its body is empty; other methods do so only when
    // they carry a body.
    if (!call.body.empty() || call.method == "POST")
        request.set(http::field::content_type, call.contentType);
    if (!call.bearer.empty())
        request.set(http::field::authorization, "Bearer " + call.bearer);
    request.keep_alive(true);
    request.body() = call.body;
    // Derives Content-Length from the body, so it must come after the body is set.
    request.prepare_payload();
    std::ostringstream out;
    out << request;
    return out.str();
}

std::optional<HttpAnswer> decodeHttpAnswer(const std::string& text) {
    http::response_parser<http::string_body> parser;
    // Without eager mode the parser would stop after the header and leave the body unread.
    parser.eager(true);
    parser.body_limit(16 * 1024 * 1024);
    boost::beast::error_code ec;
    // put() takes a message in pieces: the header, then the body.
    std::size_t used = 0;
    while (!ec && !parser.is_done() && used < text.size())
        used += parser.put(boost::asio::buffer(text.data() + used, text.size() - used), ec);
    // An answer with no stated length ends where the connection does, so the end of the text is
    // reported as that end. A body shorter than its Content-Length fails here and gives nullopt.
    if (!ec && !parser.is_done())
        parser.put_eof(ec);
    if (ec || !parser.is_done())
        return std::nullopt;
    auto response = parser.release();
    return HttpAnswer{static_cast<int>(response.result_int()),
                      std::string(response[http::field::content_type]), std::move(response.body()),
                      response.keep_alive()};
}

} // namespace net
