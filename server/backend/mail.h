#pragma once
// A plain-text mail the server sends (account recovery), and the ways a send can fail.
// Header values never hold CR or LF: a value that does is refused, not cleaned, so nothing a
// player typed can add a header or a recipient.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace server::backend {

/// One mail: a single sender and recipient, a subject and a UTF-8 text body.
struct Mail {
    std::string from;     ///< address only: local@domain
    std::string fromName; ///< shown name of the sender, may be empty
    std::string to;       ///< address only: local@domain
    std::string subject;  ///< UTF-8
    std::string body;     ///< UTF-8; line ends are sent as CRLF
};

/// Why a mail was not sent.
enum class MailError {
    BadHeader,   ///< an address, name or subject the format cannot carry safely
    BadBody,     ///< a NUL byte or a line longer than a mail line may be
    WriteFailed, ///< the outbox folder refused the file
    SendFailed,  ///< the SMTP server refused or could not be reached
};

/// A failed send: its kind and a readable message (never the body).
struct MailFailure {
    MailError kind;
    std::string message;
};

/// Delivers mails; nullopt means delivered (written or accepted by the server).
class MailSender {
public:
    virtual ~MailSender() = default;
    virtual std::optional<MailFailure> send(const Mail& mail) = 0;
};

/// The whole RFC 5322 message (headers, blank line, body, CRLF line ends), or why not.
/// `unixSeconds` is the Date header; `messageId` the Message-ID header, angle brackets included.
std::variant<std::string, MailFailure> formatMail(const Mail& mail, int64_t unixSeconds,
                                                  std::string_view messageId);
/// A Date header value in UTC, e.g. "Thu, 01 Jan 1970 00:00:00 +0000".
std::string mailDate(int64_t unixSeconds);
/// A fresh random Message-ID in the domain of `fromAddress`, with angle brackets.
std::string newMessageId(std::string_view fromAddress);

} // namespace server::backend
