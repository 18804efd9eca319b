#pragma once
// Mail through an SMTP relay (libcurl), for a server that has one configured. Blocking: run it
// from the slow-work pool. The relay's password is never logged or put into a failure message.

#include <chrono>
#include <string>

#include "server/backend/mail.h"
#include "server/core/clock.h"

namespace server::backend {

/// Where and how to reach the relay.
struct SmtpSettings {
    std::string url;  ///< smtp://host:port (STARTTLS when requireTls) or smtps://host:port
    std::string user; ///< empty: no login
    std::string password;
    bool requireTls = true; ///< refuse to send in clear text; off only for a loopback relay
    std::chrono::milliseconds timeout{10'000};
};

/// Sends each mail in one SMTP session with the relay.
class SmtpSender final : public MailSender {
public:
    SmtpSender(SmtpSettings settings, const Clock& clock);

    std::optional<MailFailure> send(const Mail& mail) override;

private:
    SmtpSettings settings_;
    const Clock& clock_;
};

} // namespace server::backend
