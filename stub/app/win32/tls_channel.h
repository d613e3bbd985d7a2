// TLS for the SMTP conversation through the system's own Secure Channel
// (SSPI), over another channel (the Winsock socket). Until start_tls it
// passes bytes through unchanged; after a handshake (TLS 1.2 or 1.3, within
// one deadline) whose server certificate was checked against the system's
// trusted roots, the server name and, where the system can tell,
// revocation, every byte goes through the TLS records. A handshake the
// server starts later is checked the same way.
//
// Secur32 and crypt32 are not on the system's known-DLL list: both are
// loaded at run time from the system folder only, when the first
// handshake begins, so a plain conversation never loads them.
#pragma once

#define SECURITY_WIN32
// The newer credentials form (SCH_CREDENTIALS), which TLS 1.3 needs.
#define SCHANNEL_USE_BLACKLISTS
#include <windows.h>
#include <subauth.h>
#include <security.h>
#include <schannel.h>

#include <string>

#include "stub/app/smtp.h"

namespace wendlock::self {

class tls_channel : public smtp::channel {
public:
    explicit tls_channel(smtp::channel& plain) : plain_(plain) {}
    ~tls_channel() override;
    tls_channel(const tls_channel&) = delete;
    tls_channel& operator=(const tls_channel&) = delete;

    connect_result connect(const std::string& server, int port) override { return plain_.connect(server, port); }
    bool send(const char* data, std::size_t size, int timeout_ms) override;
    int receive(char* buffer, std::size_t size, int timeout_ms) override;
    smtp::tls_result start_tls(const std::string& server, int timeout_ms) override;
    const std::string& tls_problem() const override { return problem_; }

private:
    bool load();
    SECURITY_STATUS acquire_credentials();
    // Feeds incoming_ to the handshake until it is complete, by the
    // deadline (a GetTickCount value); sends what it gives back. `first`
    // starts a new one.
    SECURITY_STATUS handshake(const std::string& server, bool first, DWORD deadline);
    // The server's certificate: a whole chain to a trusted root, for
    // `server`, not revoked; problem_ says why not.
    bool verify_certificate(const std::string& server);
    // Receives more ciphertext into incoming_ by the deadline; false, and
    // stalled_, when none came in time or the connection closed.
    bool receive_more(DWORD deadline);

    smtp::channel& plain_;
    HMODULE secur32_ = nullptr;
    HMODULE crypt32_ = nullptr;
    PSecurityFunctionTableA sspi_ = nullptr;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool have_credentials_ = false;
    bool have_context_ = false;
    bool active_ = false;
    bool stalled_ = false;  // the handshake's peer did not answer, or take our part, in time, or hung up
    SecPkgContext_StreamSizes sizes_{};
    std::string server_;
    std::string incoming_;   // ciphertext received and not yet decrypted
    std::string plaintext_;  // decrypted and not yet read
    std::string problem_;
};

}  // namespace wendlock::self
