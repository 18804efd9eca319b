/*
 * Formats a mail, sends it to the relay in a blocking libcurl session and returns a failure or
 * nothing. The constructor starts libsodium and libcurl before send() can run. A formatting error
 * ends send() before a curl handle exists; otherwise the formatted text stays in place while
 * readUpload feeds it to curl_easy_perform piece by piece. Each call makes its own handle.
 */
#include "server/backend/smtp_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "server/backend/sodium_start.h"

namespace server::backend {
namespace {

void startCurl() {
    // curl_global_init is not safe to race with other curl calls; once per process.
    static std::once_flag once;
    // If the lambda throws, the flag stays unset, so the next constructor tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl failed to start");
    });
}

// The part of the mail not yet handed to curl. It is a view, so the string behind it must outlive
// the transfer.
struct Upload {
    std::string_view rest;
};

// Returning 0 once rest is empty tells curl that the mail is complete. With 20000 bytes left and a
// 16384-byte buffer, the calls return 16384, 3616 and 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->rest.size());
    std::memcpy(buffer, upload->rest.data(), n);
    upload->rest.remove_prefix(n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

SmtpSender::SmtpSender(SmtpSettings settings, const Clock& clock)
    : settings_(std::move(settings)), clock_(clock) {
    startSodium();
    startCurl();
}

std::optional<MailFailure> SmtpSender::send(const Mail& mail) {
    auto formatted = formatMail(mail, clock_.unixSeconds(), newMessageId(mail.from));
    if (auto* failure = std::get_if<MailFailure>(&formatted))
        return std::move(*failure);
    const auto& text = std::get<std::string>(formatted);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return MailFailure{MailError::SendFailed, "cannot start an SMTP session"};
    // Addresses were checked by formatMail, so they cannot smuggle SMTP commands.
    const std::string from = "<" + mail.from + ">";
    const std::string to = "<" + mail.to + ">";
    // curl keeps the pointer to this list without copying it, so the list must live until
    // curl_easy_perform returns.
    std::unique_ptr<curl_slist, ListDeleter> recipients(curl_slist_append(nullptr, to.c_str()));
    Upload upload{text};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL fails the transfer when TLS cannot be had; CURLUSESSL_TRY goes on in clear
    // text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, settings_.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    if (!settings_.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeout.count()));
    // Keeps curl from using signals for time-outs, which would disturb a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK)
        return MailFailure{MailError::SendFailed,
                           std::string("SMTP relay: ") + curl_easy_strerror(result)};
    return std::nullopt;
}

} // namespace server::backend
