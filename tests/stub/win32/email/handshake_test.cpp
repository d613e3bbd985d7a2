// The stub's own TLS channel in this process, where Windows' Secure
// Channel and Wine's differ: asked for a client certificate (the loopback
// server on port 2596 asks for one it does not require), Windows' package
// stops with SEC_I_INCOMPLETE_CREDENTIALS and leaves the server's message
// unread, while Wine's goes on by itself. The package's table of functions
// is shared by every caller in the process, so its handshake step is
// wrapped here to answer as Windows' does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "stub/app/smtp.h"
#include "stub/app/win32/tls_channel.h"
#include "stub/app/win32/winsock_channel.h"
#include "tests/stub/win32/email/test_authority.h"

namespace {

using namespace wendlock::self;

INITIALIZE_SECURITY_CONTEXT_FN_A package_step = nullptr;
int asks_left = 0;  // how many more of the handshake's steps stop to ask
int asked = 0;

SECURITY_STATUS SEC_ENTRY asking_step(PCredHandle credentials, PCtxtHandle context, SEC_CHAR* target, ULONG wanted,
                                      ULONG reserved, ULONG representation, PSecBufferDesc input, ULONG reserved2,
                                      PCtxtHandle new_context, PSecBufferDesc output, PULONG granted,
                                      PTimeStamp expiry) {
    // A step that has the server's messages to read: the certificate
    // request comes with them.
    if (context && input && asks_left > 0) {
        --asks_left;
        ++asked;
        return SEC_I_INCOMPLETE_CREDENTIALS;
    }
    return package_step(credentials, context, target, wanted, reserved, representation, input, reserved2,
                        new_context, output, granted, expiry);
}

// While it lives, the process's Secure Channel asks for credentials at
// the handshake's next `asks` steps.
class asking_package {
public:
    explicit asking_package(int asks) {
        asks_left = asks;
        asked = 0;
        secur32_ = LoadLibraryExW(L"secur32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        auto init = secur32_ ? reinterpret_cast<INIT_SECURITY_INTERFACE_A>(reinterpret_cast<void*>(
                                   GetProcAddress(secur32_, SECURITY_ENTRYPOINT_ANSIA)))
                             : nullptr;
        table_ = init ? init() : nullptr;
        if (table_ && VirtualProtect(&table_->InitializeSecurityContextA, sizeof package_step, PAGE_READWRITE, &was_)) {
            package_step = table_->InitializeSecurityContextA;
            table_->InitializeSecurityContextA = asking_step;
        }
    }
    ~asking_package() {
        if (package_step) {
            table_->InitializeSecurityContextA = package_step;
            DWORD ignored;
            VirtualProtect(&table_->InitializeSecurityContextA, sizeof package_step, was_, &ignored);
            package_step = nullptr;
        }
        if (secur32_)
            FreeLibrary(secur32_);
    }
    bool wrapped() const { return package_step != nullptr; }

private:
    HMODULE secur32_ = nullptr;
    PSecurityFunctionTableA table_ = nullptr;
    DWORD was_ = 0;
};

TEST(StubTls, AServerAskingForAClientCertificateItDoesNotRequireGetsNone) {
    ASSERT_TRUE(trust_test_authority());
    const struct {
        const char* reason;
        int asks;
        smtp::outcome expected;
        std::string code;  // in the problem told to the recipient; "": no problem
    } cases[] = {
        {"asked once: the same messages again, and the handshake goes on without a certificate", 1,
         smtp::outcome::sent, ""},
        {"asked again: the package cannot go on without one, which is said with its code", 2,
         smtp::outcome::tls_failed, "0x00090320"},
    };
    for (const auto& c : cases) {
        smtp::envelope from;
        from.server = "localhost";
        from.port = 2596;
        from.secure = true;
        from.address = "robin@example.org";
        from.login_id = "robin";
        from.login_password = "secret";
        settings::email_settings email;
        email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}};
        email.subject = "Certificate request";
        email.message = {'H', 'i', 0};
        smtp::outcome result;
        std::string problem;
        {
            asking_package package(c.asks);
            ASSERT_TRUE(package.wrapped());
            winsock_channel socket;
            tls_channel channel(socket);
            smtp::conversation talk(channel, smtp::timing{5000, 5000, 5000});
            result = talk.send(from, email);
            problem = channel.tls_problem();
        }
        EXPECT_EQ(asked, c.asks) << c.reason;
        EXPECT_EQ(result, c.expected) << c.reason;
        // This program has no string table: the code alone stands for the text.
        if (c.code.empty())
            EXPECT_EQ(problem, "") << c.reason;
        else
            EXPECT_NE(problem.find(c.code), std::string::npos) << c.reason << ": " << problem;
    }
}

}  // namespace
