#pragma once
// Mail kept as files: one RFC 5322 message per file in a folder (the data folder's outbox by
// default), for a server without an SMTP relay and for tests. A file appears whole or not at
// all: written to a temporary name, flushed to disk, then renamed. Files are readable by the
// server's user only, since a recovery mail holds a live token.

#include <filesystem>

#include "server/backend/mail.h"
#include "server/core/clock.h"

namespace server::backend {

/// Writes each mail as a file "<unix seconds>-<random>.eml" in its folder (created 0700).
class MailOutbox final : public MailSender {
public:
    MailOutbox(std::filesystem::path folder, const Clock& clock);

    std::optional<MailFailure> send(const Mail& mail) override;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    const Clock& clock_;
};

} // namespace server::backend
