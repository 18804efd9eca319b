// The mail format, the outbox folder and the SMTP sender against a loopback relay.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "server/backend/mail.h"
#include "server/backend/mail_outbox.h"
#include "server/backend/smtp_sender.h"

namespace {

using namespace server::backend;

/// A clock stopped at one wall-clock second.
class StoppedClock final : public server::Clock {
public:
    explicit StoppedClock(int64_t unix) : unix_(unix) {}
    // Both readings give the same number and never advance, so dates and file names made from this
    // clock can be compared with fixed text.
    server::Time now() const override { return std::chrono::seconds(unix_); }
    int64_t unixSeconds() const override { return unix_; }

private:
    int64_t unix_;
};

// A valid mail that tests copy and then change in one field, so a refusal can be traced to that
// field. The body uses bare LF on purpose, since formatting has to turn it into CRLF.
Mail recoveryMail() {
    return Mail{"no-reply@marbolt.test", "Marbolt", "player@example.org", "Reset your password",
                "Hello,\nopen this link:\nhttps://marbolt.test/recover?t=abc\n"};
}

/// A message split back into its headers and body.
struct Parsed {
    std::map<std::string, std::string> headers;
    std::string body;
};

Parsed parse(const std::string& message) {
    Parsed parsed;
    // The first empty line ends the headers. In "A: 1\r\n\r\nb" split is 4, the one header line
    // also ends at 4, at moves on to 6 and the loop stops, and the body starts at 8 with "b".
    const auto split = message.find("\r\n\r\n");
    EXPECT_NE(split, std::string::npos);
    std::string name;
    std::size_t at = 0;
    while (at < split) {
        const auto end = message.find("\r\n", at);
        const std::string line = message.substr(at, end - at);
        at = end + 2;
        // A folded line belongs to the header read last. Its line break is dropped and its leading
        // space kept, which is how unfolding works in the mail format.
        if (line.starts_with(" ")) { // folded continuation
            parsed.headers[name] += line;
            continue;
        }
        const auto colon = line.find(": ");
        EXPECT_NE(colon, std::string::npos) << line;
        name = line.substr(0, colon);
        // Checked before the assignment, because the map would silently overwrite the first value
        // and hide a header that was written twice.
        EXPECT_EQ(parsed.headers.count(name), 0u) << "repeated header " << name;
        parsed.headers[name] = line.substr(colon + 2);
    }
    parsed.body = message.substr(split + 4);
    return parsed;
}

// Joins the decoded content of the encoded words and drops everything between them. That removes
// the folding spaces between words, and also the address after a sender's name, so a From header
// can be compared with the name alone.
std::string decodeWords(const std::string& value) {
    std::string out;
    std::size_t at = 0;
    while ((at = value.find("=?UTF-8?B?", at)) != std::string::npos) {
        // Steps over the ten characters of the marker, to the start of the base64 text.
        at += 10;
        const auto end = value.find("?=", at);
        const auto text = value.substr(at, end - at);
        // Base64 decodes to at most three quarters of its length, so a buffer as long as the text
        // is large enough; length then tells how much of it was filled.
        std::vector<unsigned char> bytes(text.size());
        std::size_t length = 0;
        // With no characters to ignore and no end pointer, libsodium fails unless the whole text
        // is valid, so stray characters inside a word are caught here.
        EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr,
                                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        out.append(reinterpret_cast<const char*>(bytes.data()), length);
        at = end + 2;
    }
    return out;
}

// Uses a fixed message id so that the output depends only on the mail and the time. A refusal is
// recorded as a test failure and gives an empty string, where std::get alone would throw.
std::string formatted(const Mail& mail, int64_t unix = 1'800'000'000) {
    auto result = formatMail(mail, unix, "<id@marbolt.test>");
    EXPECT_TRUE(std::holds_alternative<std::string>(result));
    return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "";
}

TEST(MailFormat, CarriesTheHeadersAPlainTextMailNeeds) {
    const auto parsed = parse(formatted(recoveryMail()));
    const std::map<std::string, std::string> expected = {
        {"From", "\"Marbolt\" <no-reply@marbolt.test>"},
        {"To", "player@example.org"},
        {"Subject", "Reset your password"},
        {"Date", "Fri, 15 Jan 2027 08:00:00 +0000"},
        {"Message-ID", "<id@marbolt.test>"},
        {"MIME-Version", "1.0"},
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Content-Transfer-Encoding", "8bit"},
    };
    // The whole map is compared, so an extra header fails the test just as a missing one does.
    EXPECT_EQ(parsed.headers, expected);
    EXPECT_EQ(parsed.body, "Hello,\r\nopen this link:\r\nhttps://marbolt.test/recover?t=abc\r\n");
}

TEST(MailFormat, DatesAreUtcInTheMailForm) {
    // The epoch itself, the leap day of a century year that is divisible by 400, an ordinary date,
    // and the last second of 2099, which no longer fits in a signed 32-bit count.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 +0000"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 +0000"},
        {1'800'000'000, "Fri, 15 Jan 2027 08:00:00 +0000"},
        {4'102'444'799, "Thu, 31 Dec 2099 23:59:59 +0000"},
    };
    for (const auto& [unix, text] : cases)
        EXPECT_EQ(mailDate(unix), text);
}

TEST(MailFormat, HeaderInjectionIsRefused) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(Mail&);
    };
    // Each entry spoils one field. A line break would start a new header, and CR and LF are tried
    // alone as well as together. The NUL is added as a one-character string because the literal
    // "\0" would append nothing.
    const Case cases[] = {
        {"LF in subject", [](Mail& m) { m.subject += "\nBcc: all@example.org"; }},
        {"CR in subject", [](Mail& m) { m.subject += "\rBcc: all@example.org"; }},
        {"CRLF in subject", [](Mail& m) { m.subject += "\r\nBcc: all@example.org"; }},
        {"NUL in subject", [](Mail& m) { m.subject += std::string(1, '\0'); }},
        {"CRLF in recipient", [](Mail& m) { m.to += "\r\nBcc: all@example.org"; }},
        {"LF in sender", [](Mail& m) { m.from += "\n"; }},
        {"CR in sender name", [](Mail& m) { m.fromName += "\rX: y"; }},
        {"two recipients", [](Mail& m) { m.to = "a@example.org, b@example.org"; }},
        {"display name as recipient", [](Mail& m) { m.to = "Eve <eve@example.org>"; }},
        {"no domain", [](Mail& m) { m.to = "player@"; }},
        {"no at", [](Mail& m) { m.to = "player.example.org"; }},
        {"empty recipient", [](Mail& m) { m.to.clear(); }},
        {"SMTP command in address", [](Mail& m) { m.to = "a@b>\r\nRCPT TO:<c@d"; }},
    };
    for (const auto& c : cases) {
        // A new copy for every case, so the damage does not add up and each refusal has one cause.
        Mail mail = recoveryMail();
        c.spoil(mail);
        const auto result = formatMail(mail, 0, "<id@marbolt.test>");
        ASSERT_TRUE(std::holds_alternative<MailFailure>(result)) << c.name;
        EXPECT_EQ(std::get<MailFailure>(result).kind, MailError::BadHeader) << c.name;
    }
}

TEST(MailFormat, BodyLineEndsBecomeCrlfAndBadBodiesAreRefused) {
    // LF, CR and CRLF each count as one line end, so an existing CRLF is not doubled. A missing
    // final line end is added, which turns an empty body into a single empty line, and UTF-8 bytes
    // pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb", "a\r\nb\r\n"}, {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"}, {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"", "\r\n"},           {"Größe\n", "Größe\r\n"},
    };
    for (const auto& [body, expected] : cases) {
        Mail mail = recoveryMail();
        mail.body = body;
        EXPECT_EQ(parse(formatted(mail)).body, expected);
    }
    // The length 3 keeps the NUL inside the string, where the literal alone would stop at "a". The
    // other body is one line of 999 characters, one more than the 998 the mail format allows.
    for (const std::string& bad : {std::string("a\0b", 3), std::string(999, 'x')}) {
        Mail mail = recoveryMail();
        mail.body = bad;
        const auto result = formatMail(mail, 0, "<id@marbolt.test>");
        ASSERT_TRUE(std::holds_alternative<MailFailure>(result));
        EXPECT_EQ(std::get<MailFailure>(result).kind, MailError::BadBody);
    }
}

TEST(MailFormat, NonAsciiSubjectsAndNamesTravelAsEncodedWords) {
    Mail mail = recoveryMail();
    // This is 70 bytes in UTF-8, which makes 96 base64 characters. That is too much for one
    // 78-character line, so the subject has to be split into several words and folded.
    mail.subject = "Réinitialisez votre mot de passe — ça prend une minute, promis ✓";
    mail.fromName = "Marbolt Ünited";
    const auto message = formatted(mail);
    // Only the headers are checked, since the body travels as 8bit. The unsigned type matters: as
    // a signed char a UTF-8 byte would be negative and pass the comparison.
    for (unsigned char c : message.substr(0, message.find("\r\n\r\n")))
        ASSERT_LT(c, 0x80) << "headers must be ASCII";
    const auto parsed = parse(message);
    EXPECT_EQ(decodeWords(parsed.headers.at("Subject")), mail.subject);
    EXPECT_EQ(decodeWords(parsed.headers.at("From")), mail.fromName);
    // Measures each line without its CRLF. The loop ends when no further CRLF is found, and end is
    // set in the condition before it is used.
    for (std::size_t at = 0, end; (end = message.find("\r\n", at)) != std::string::npos;
         at = end + 2)
        EXPECT_LE(end - at, 78u) << "header line too long";
}

class MailOutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. What an aborted run with the same id left behind is removed first, and the
        // folder is not created here, so the outbox has to make it.
        folder = std::filesystem::temp_directory_path() /
                 ("marbolt-outbox-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        // Iterating over a missing folder would throw, so it counts as empty. Every entry is
        // listed, whatever its extension, so leftover temporary files show up in the counts.
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                out.push_back(entry.path());
        return out;
    }

    std::filesystem::path folder;
    StoppedClock clock{1'800'000'000};
};

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the CRLFs as written, which parse depends on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MailOutboxTest, EachMailIsOnePrivateFileThatParsesBack) {
    MailOutbox outbox(folder, clock);
    // A send returns a failure or nothing, so false means that the mail was written.
    ASSERT_FALSE(outbox.send(recoveryMail()));
    Mail second = recoveryMail();
    second.to = "other@example.org";
    ASSERT_FALSE(outbox.send(second));

    const auto written = files();
    ASSERT_EQ(written.size(), 2u); // no temporary file left behind
    // A directory is listed in no particular order, so the values are gathered in sets, which also
    // shows that the two ids differ.
    std::set<std::string> recipients, ids;
    for (const auto& path : written) {
        EXPECT_EQ(path.extension(), ".eml");
        // The prefix is the stopped clock's second. Both mails share it, so the rest of the name
        // has to keep them apart.
        EXPECT_TRUE(path.filename().string().starts_with("1800000000-")) << path;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask removes the file type bits. What is left must be read and write for the owner
        // and nothing for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const auto parsed = parse(readFile(path));
        recipients.insert(parsed.headers.at("To"));
        ids.insert(parsed.headers.at("Message-ID"));
        EXPECT_EQ(parsed.headers.at("Date"), "Fri, 15 Jan 2027 08:00:00 +0000");
        EXPECT_TRUE(parsed.headers.at("Message-ID").ends_with("@marbolt.test>"));
        EXPECT_EQ(parsed.body,
                  "Hello,\r\nopen this link:\r\nhttps://marbolt.test/recover?t=abc\r\n");
    }
    EXPECT_EQ(recipients, (std::set<std::string>{"player@example.org", "other@example.org"}));
    EXPECT_EQ(ids.size(), 2u);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MailOutboxTest, ARefusedMailLeavesNoFile) {
    MailOutbox outbox(folder, clock);
    Mail mail = recoveryMail();
    mail.subject += "\r\nBcc: all@example.org";
    const auto failure = outbox.send(mail);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, MailError::BadHeader);
    EXPECT_TRUE(files().empty());
}

TEST_F(MailOutboxTest, AnUnwritableFolderIsAWriteFailure) {
    std::filesystem::create_directories(folder);
    // Creating a folder below a regular file fails for every user, whereas missing write
    // permission would not stop a test run as root.
    std::ofstream(folder / "file") << "x";
    MailOutbox outbox(folder / "file" / "outbox", clock); // a file where a folder should be
    const auto failure = outbox.send(recoveryMail());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, MailError::WriteFailed);
}

/// A one-connection SMTP relay on a loopback port, speaking just enough of the protocol.
class LoopbackRelay {
public:
    explicit LoopbackRelay(std::string rcptReply = "250 ok") : rcptReply_(std::move(rcptReply)) {
        // The address is zeroed, so it asks for port 0 and the system picks a free one, which
        // getsockname reads back. Tests can then run side by side without agreeing on a port.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // A safety net so a broken client cannot hang the test: accept and reads give up.
        timeval limit{10, 0};
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Started last, when the port is known and the socket already listens. A client that
        // connects before the thread reaches accept waits in the backlog.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackRelay() {
        // The thread may still be using the listening socket, so it is joined before that socket
        // is closed.
        finish();
        ::close(listener_);
    }

    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    /// Waits until the session is over, then the commands and the data it received.
    void finish() {
        // Tests call this before they read the results and the destructor calls it again; the
        // check makes the second call do nothing.
        if (thread_.joinable())
            thread_.join();
    }
    // The relay's thread fills commands and data without a lock, so they may be read only after
    // finish() has joined it.
    std::vector<std::string> commands;
    std::string data;

private:
    void serve() {
        // On a time-out accept returns a negative value and the thread ends, so finish() returns
        // even if no client ever came.
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        say(fd, "220 loopback ready");
        // TCP keeps no message borders: one read may hold half a line or several. Bytes therefore
        // collect here and are taken out only as complete lines or a complete message.
        std::string buffer;
        bool inData = false;
        for (;;) {
            char chunk[4096];
            const auto got = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means that the client closed the connection, a negative value an error or the
            // time-out. Either one ends the session.
            if (got <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(got));
            if (inData) {
                const auto end = buffer.find("\r\n.\r\n");
                if (end == std::string::npos)
                    continue;
                // Keeps the CRLF that ends the last line and drops the lone dot. For "a\r\n.\r\n"
                // end is 1, so data is "a\r\n" and the erase of 6 bytes empties the buffer.
                data = buffer.substr(0, end + 2);
                buffer.erase(0, end + 5);
                inData = false;
                say(fd, "250 queued");
            }
            std::size_t eol;
            // Stops as soon as DATA is accepted, so lines of the message are not read as commands.
            while (!inData && (eol = buffer.find("\r\n")) != std::string::npos) {
                const auto line = buffer.substr(0, eol);
                buffer.erase(0, eol + 2);
                commands.push_back(line);
                // The greeting is answered with a single line that lists no extensions, so the
                // client is offered neither encryption nor a login.
                if (line.starts_with("EHLO") || line.starts_with("HELO"))
                    say(fd, "250 loopback");
                else if (line.starts_with("RCPT"))
                    say(fd, rcptReply_);
                else if (line == "DATA") {
                    say(fd, "354 go on");
                    inData = true;
                } else if (line == "QUIT") {
                    say(fd, "221 bye");
                    ::close(fd);
                    // Ends the thread at once, without waiting for the client to close its side.
                    return;
                } else
                    say(fd, "250 ok");
            }
        }
        ::close(fd);
    }
    static void say(int fd, const std::string& line) {
        // Adds the line end that SMTP expects. The flag on the send keeps a client that has
        // already gone from ending the test process with SIGPIPE.
        const std::string text = line + "\r\n";
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    std::string rcptReply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Undoes the relay's dot-stuffing of lines that start with a dot.
std::string unstuffed(const std::string& data) {
    std::string out;
    std::size_t at = 0;
    while (at < data.size()) {
        const auto end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        // The sender doubles a leading dot, so "." travels as ".." and "..a" as "...a". Removing
        // one dot restores both.
        if (line.starts_with(".."))
            line.erase(0, 1);
        out += line + "\r\n";
        at = end + 2;
    }
    return out;
}

TEST(SmtpSender, DeliversTheSameMessageTheOutboxWouldWrite) {
    LoopbackRelay relay;
    StoppedClock clock(1'800'000'000);
    SmtpSender sender({relay.url(), "", "", false, std::chrono::seconds(10)}, clock);
    Mail mail = recoveryMail();
    // A line with a lone dot would end the message early if it were sent as it is, and a line that
    // already starts with two dots shows that exactly one is added and removed.
    mail.body = "first line\n.\n..a dot line\n";
    const auto failure = sender.send(mail);
    // The session has to be over before commands and data are read.
    relay.finish();
    ASSERT_FALSE(failure) << failure->message;

    // The greeting and the other commands are left out; what counts is that the envelope names one
    // sender and one recipient, taken from the mail.
    std::vector<std::string> envelope;
    for (const auto& command : relay.commands)
        if (command.starts_with("MAIL") || command.starts_with("RCPT"))
            envelope.push_back(command);
    EXPECT_EQ(envelope, (std::vector<std::string>{"MAIL FROM:<no-reply@marbolt.test>",
                                                  "RCPT TO:<player@example.org>"}));
    const auto parsed = parse(unstuffed(relay.data));
    EXPECT_EQ(parsed.headers.at("Subject"), "Reset your password");
    EXPECT_EQ(parsed.headers.at("Date"), "Fri, 15 Jan 2027 08:00:00 +0000");
    EXPECT_EQ(parsed.body, "first line\r\n.\r\n..a dot line\r\n");
}

TEST(SmtpSender, ARefusedRecipientIsASendFailure) {
    // A 5xx reply is a permanent refusal in SMTP. It answers the recipient command, after the
    // connection and the sender were accepted.
    LoopbackRelay relay("550 no such user");
    StoppedClock clock(0);
    SmtpSender sender({relay.url(), "", "", false, std::chrono::seconds(10)}, clock);
    const auto failure = sender.send(recoveryMail());
    relay.finish();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, MailError::SendFailed);
}

TEST(SmtpSender, ARelayWithoutEncryptionIsRefusedUnlessAllowed) {
    LoopbackRelay relay; // offers no STARTTLS
    StoppedClock clock(0);
    // The flag is true here and false in the other tests, and it makes the sender insist on
    // encryption. Login details are given so that the checks below have something to find.
    SmtpSender sender({relay.url(), "user", "hunter2", true, std::chrono::seconds(10)}, clock);
    const auto failure = sender.send(recoveryMail());
    relay.finish();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, MailError::SendFailed);
    // Failure messages may end up in logs, so the password must not appear in them.
    EXPECT_EQ(failure->message.find("hunter2"), std::string::npos);
    // The relay records each command before it answers, so even one it would have refused shows up
    // here.
    for (const auto& command : relay.commands) {
        EXPECT_FALSE(command.starts_with("AUTH")) << "credentials sent in clear text";
        EXPECT_FALSE(command.starts_with("MAIL")) << "mail sent in clear text";
    }
}

TEST(SmtpSender, AnInjectedHeaderNeverReachesTheNetwork) {
    StoppedClock clock(0);
    // Nothing listens here; a refused mail must fail before any connection is tried.
    SmtpSender sender({"smtp://127.0.0.1:1", "", "", false, std::chrono::seconds(10)}, clock);
    Mail mail = recoveryMail();
    mail.to += "\r\nRCPT TO:<all@example.org>";
    const auto failure = sender.send(mail);
    ASSERT_TRUE(failure);
    // The kind tells the two causes apart: a refused header is reported as such, not as the
    // SendFailed that a delivery problem gives.
    EXPECT_EQ(failure->kind, MailError::BadHeader);
}

} // namespace
