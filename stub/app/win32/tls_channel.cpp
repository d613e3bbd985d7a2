#include "stub/app/win32/tls_channel.h"

#include <wincrypt.h>
#include <wininet.h>  // SECURITY_FLAG_IGNORE_REVOCATION, a flag of the SSL policy

#include <algorithm>
#include <vector>

#include "foundation/any/string.h"
#include "stub/app/win32/strings.h"
#include "stub/resources/resource.h"
#include "ui/system_library.h"

namespace wendlock::self {

namespace {

constexpr std::size_t receive_size = 4096;

// The protocols asked for: TLS 1.2 and 1.3, never an older system's default
// of TLS 1.0 or even SSL 3.
constexpr DWORD wanted_protocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
constexpr DWORD older_protocols = SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT |
                                  SP_PROT_TLS1_1_CLIENT;

// What the chain's own trust status may hold and still be accepted: that
// revocation could not be checked (no revocation server reachable). A
// revoked certificate is an error bit of its own.
constexpr DWORD revocation_unknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

using get_chain_fn = BOOL(WINAPI*)(HCERTCHAINENGINE, PCCERT_CONTEXT, LPFILETIME, HCERTSTORE, PCERT_CHAIN_PARA, DWORD,
                                   LPVOID, PCCERT_CHAIN_CONTEXT*);
using verify_policy_fn = BOOL(WINAPI*)(LPCSTR, PCCERT_CHAIN_CONTEXT, PCERT_CHAIN_POLICY_PARA,
                                       PCERT_CHAIN_POLICY_STATUS);
using free_chain_fn = void(WINAPI*)(PCCERT_CHAIN_CONTEXT);
using free_certificate_fn = BOOL(WINAPI*)(PCCERT_CONTEXT);

// "0x80090325"; by hand, since the printf family would add more to the
// stub than all of TLS.
std::string hex_code(unsigned long code) {
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[(code >> shift) & 15];
    return text;
}

// Why the system did not accept the certificate, in the recipient's words.
std::string certificate_reason(DWORD error) {
    switch (error) {
    case DWORD(CERT_E_UNTRUSTEDROOT):
    case DWORD(CERT_E_CHAINING): return load_string(IDS_CERT_UNTRUSTED);
    case DWORD(CERT_E_CN_NO_MATCH): return load_string(IDS_CERT_OTHER_NAME);
    case DWORD(CERT_E_EXPIRED): return load_string(IDS_CERT_EXPIRED);
    case DWORD(CERT_E_REVOKED):
    case DWORD(CRYPT_E_REVOKED): return load_string(IDS_CERT_REVOKED);
    default: return hex_code(error);
    }
}

// The error a chain's trust status stands for, where the policy check saw
// none (some systems' SSL policy passes a chain that ends at an authority
// nobody trusts).
DWORD chain_error(DWORD status) {
    if (status & CERT_TRUST_IS_REVOKED)
        return DWORD(CRYPT_E_REVOKED);
    if (status & CERT_TRUST_IS_NOT_TIME_VALID)
        return DWORD(CERT_E_EXPIRED);
    if (status & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_CYCLIC))
        return DWORD(CERT_E_CHAINING);
    return status;
}

int time_left(DWORD deadline) { return int(deadline - GetTickCount()); }

}  // namespace

tls_channel::~tls_channel() {
    if (have_context_)
        sspi_->DeleteSecurityContext(&context_);
    if (have_credentials_)
        sspi_->FreeCredentialsHandle(&credentials_);
    if (crypt32_)
        FreeLibrary(crypt32_);
    if (secur32_)
        FreeLibrary(secur32_);
}

bool tls_channel::load() {
    if (sspi_)
        return true;
    secur32_ = LoadSystemLibrary(L"secur32.dll");
    crypt32_ = LoadSystemLibrary(L"crypt32.dll");
    if (!secur32_ || !crypt32_)
        return false;
    auto init = LibraryFunction<INIT_SECURITY_INTERFACE_A>(secur32_, SECURITY_ENTRYPOINT_ANSIA);
    sspi_ = init ? init() : nullptr;
    return sspi_ != nullptr;
}

bool tls_channel::receive_more(DWORD deadline) {
    char piece[receive_size];
    const int left = time_left(deadline);
    const int count = left > 0 ? plain_.receive(piece, sizeof piece, left) : -1;
    // Nothing in time, or the connection gone: the network's failure, not TLS's.
    stalled_ = count <= 0;
    if (count <= 0)
        return false;
    incoming_.append(piece, std::size_t(count));
    return true;
}

SECURITY_STATUS tls_channel::handshake(const std::string& server, bool first, DWORD deadline) {
    const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
    std::string name = server;
    bool need_more = false;
    bool asked_for_certificate = false;
    for (;;) {
        if (need_more && !receive_more(deadline))
            return SEC_E_INTERNAL_ERROR;
        SecBuffer in[2] = {{ULONG(incoming_.size()), SECBUFFER_TOKEN, incoming_.empty() ? nullptr : &incoming_[0]},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc in_list{SECBUFFER_VERSION, 2, in};
        SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc out_list{SECBUFFER_VERSION, 1, out};
        ULONG granted = 0;
        const SECURITY_STATUS status = sspi_->InitializeSecurityContextA(
            &credentials_, first ? nullptr : &context_, &name[0], wanted, 0, 0, first ? nullptr : &in_list, 0,
            &context_, &out_list, &granted, nullptr);
        if (first)
            have_context_ = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
        first = false;
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            need_more = true;
            continue;
        }
        if (out[0].cbBuffer && out[0].pvBuffer) {
            const int left = time_left(deadline);
            const bool sent = left > 0 && plain_.send(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer, left);
            sspi_->FreeContextBuffer(out[0].pvBuffer);
            stalled_ = !sent;
            if (!sent)
                return SEC_E_INTERNAL_ERROR;
        }
        // A server that asks for a client certificate it does not require:
        // the same input again, and the handshake goes on without one. A
        // second ask is the package's answer that it cannot.
        if (status == SEC_I_INCOMPLETE_CREDENTIALS && !asked_for_certificate) {
            asked_for_certificate = true;
            need_more = false;
            continue;
        }
        if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_OK)
            return status;
        // What the handshake did not use belongs to its next step, or is
        // the first record of the conversation.
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer <= incoming_.size())
            incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
        else
            incoming_.clear();
        if (status == SEC_E_OK)
            return status;
        need_more = incoming_.empty();
    }
}

bool tls_channel::verify_certificate(const std::string& server) {
    auto get_chain = LibraryFunction<get_chain_fn>(crypt32_, "CertGetCertificateChain");
    auto verify_policy = LibraryFunction<verify_policy_fn>(crypt32_, "CertVerifyCertificateChainPolicy");
    auto free_chain = LibraryFunction<free_chain_fn>(crypt32_, "CertFreeCertificateChain");
    auto free_certificate = LibraryFunction<free_certificate_fn>(crypt32_, "CertFreeCertificateContext");
    const std::string prefix = load_string(IDS_CERT_UNVERIFIED);
    if (!get_chain || !verify_policy || !free_chain || !free_certificate) {
        problem_ = prefix + load_string(IDS_CERT_NO_CHECK);
        return false;
    }
    PCCERT_CONTEXT certificate = nullptr;
    if (sspi_->QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        !certificate) {
        problem_ = prefix + load_string(IDS_CERT_NONE);
        return false;
    }
    char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {server_auth};
    CERT_CHAIN_PARA chain_para{};
    chain_para.cbSize = sizeof chain_para;
    chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
    chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    DWORD error = 0;
    // Revocation is checked where the system can tell; a revocation server
    // that cannot be reached leaves it unknown, which is accepted below.
    if (!get_chain(nullptr, certificate, nullptr, certificate->hCertStore, &chain_para,
                   CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &chain)) {
        error = GetLastError();
    } else {
        std::wstring name = any::string::from_system(server).wide();
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = &name[0];
        // The policy would fail a certificate whose revocation could not be
        // checked; the chain's own status decides revocation (below).
        ssl.fdwChecks = SECURITY_FLAG_IGNORE_REVOCATION;
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        if (!verify_policy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
            error = GetLastError();
        else
            error = status.dwError;
        // The policy alone is not enough: the chain itself must be whole
        // and trusted too.
        const DWORD trust = chain->TrustStatus.dwErrorStatus & ~revocation_unknown;
        if (error == 0 && trust != 0)
            error = chain_error(trust);
        free_chain(chain);
    }
    free_certificate(certificate);
    if (error == 0)
        return true;
    problem_ = prefix + certificate_reason(error);
    return false;
}

// Credentials for TLS 1.2 and 1.3 only. Systems that know the newer form
// need it for TLS 1.3; older ones take the older form, and so do those that
// take the newer form but not its list of protocols (Wine 8 keeps its
// defaults, TLS 1.0 among them).
SECURITY_STATUS tls_channel::acquire_credentials() {
    char package[] = UNISP_NAME_A;
    // The certificate is checked here, against the server's name, rather
    // than left to the package's own defaults.
    const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TLS_PARAMETERS protocols{};
    protocols.grbitDisabledProtocols = ~wanted_protocols;
    SCH_CREDENTIALS current{};
    current.dwVersion = SCH_CREDENTIALS_VERSION;
    current.dwFlags = flags;
    current.cTlsParameters = 1;
    current.pTlsParameters = &protocols;
    SECURITY_STATUS status = sspi_->AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr,
                                                              &current, nullptr, nullptr, &credentials_, nullptr);
    SecPkgCred_SupportedProtocols granted{};
    if (status == SEC_E_OK &&
        sspi_->QueryCredentialsAttributesA(&credentials_, SECPKG_ATTR_SUPPORTED_PROTOCOLS, &granted) == SEC_E_OK &&
        (granted.grbitProtocol & older_protocols)) {
        sspi_->FreeCredentialsHandle(&credentials_);
        status = SEC_E_UNSUPPORTED_FUNCTION;
    }
    if (status != SEC_E_OK) {
        SCHANNEL_CRED older{};
        older.dwVersion = SCHANNEL_CRED_VERSION;
        older.dwFlags = flags;
        older.grbitEnabledProtocols = wanted_protocols;
        status = sspi_->AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &older, nullptr,
                                                  nullptr, &credentials_, nullptr);
    }
    have_credentials_ = status == SEC_E_OK;
    return status;
}

smtp::tls_result tls_channel::start_tls(const std::string& server, int timeout_ms) {
    problem_.clear();
    server_ = server;
    stalled_ = false;
    if (!load()) {
        problem_ = load_string(IDS_TLS_UNAVAILABLE);
        return smtp::tls_result::failed;
    }
    SECURITY_STATUS status = acquire_credentials();
    // What a system answers that has neither protocol (or has both turned off).
    if (status == SEC_E_NO_AUTHENTICATING_AUTHORITY || status == SEC_E_ALGORITHM_MISMATCH) {
        problem_ = load_string(IDS_TLS_NO_PROTOCOL);
        return smtp::tls_result::failed;
    }
    // One deadline for the whole handshake, however its peer trickles.
    if (status == SEC_E_OK)
        status = handshake(server, true, GetTickCount() + DWORD(timeout_ms));
    if (status != SEC_E_OK && stalled_)
        return smtp::tls_result::no_answer;
    if (status != SEC_E_OK) {
        problem_ = load_string(IDS_TLS_FAILED) + server + load_string(IDS_TLS_FAILED_CODE) + hex_code(status) + ").";
        return smtp::tls_result::failed;
    }
    if (!verify_certificate(server))
        return smtp::tls_result::unverified;
    if (sspi_->QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
        problem_ = load_string(IDS_TLS_FAILED) + server + '"';
        return smtp::tls_result::failed;
    }
    active_ = true;
    return smtp::tls_result::started;
}

bool tls_channel::send(const char* data, std::size_t size, int timeout_ms) {
    if (!active_)
        return plain_.send(data, size, timeout_ms);
    const DWORD deadline = GetTickCount() + DWORD(timeout_ms);
    std::vector<char> record(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
    while (size > 0) {
        const std::size_t part = std::min<std::size_t>(size, sizes_.cbMaximumMessage);
        std::copy(data, data + part, record.begin() + sizes_.cbHeader);
        SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                {ULONG(part), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + part},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc list{SECBUFFER_VERSION, 4, buffers};
        if (sspi_->EncryptMessage(&context_, 0, &list, 0) != SEC_E_OK)
            return false;
        const int left = time_left(deadline);
        if (left <= 0 ||
            !plain_.send(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer, left))
            return false;
        data += part;
        size -= part;
    }
    return true;
}

int tls_channel::receive(char* buffer, std::size_t size, int timeout_ms) {
    if (!active_)
        return plain_.receive(buffer, size, timeout_ms);
    const DWORD start = GetTickCount();
    while (plaintext_.empty()) {
        SECURITY_STATUS status = SEC_E_INCOMPLETE_MESSAGE;
        if (!incoming_.empty()) {
            SecBuffer buffers[4] = {{ULONG(incoming_.size()), SECBUFFER_DATA, &incoming_[0]},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc list{SECBUFFER_VERSION, 4, buffers};
            status = sspi_->DecryptMessage(&context_, &list, 0, nullptr);
            if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE) {
                std::string extra;
                for (const SecBuffer& part : buffers) {
                    if (part.BufferType == SECBUFFER_DATA)
                        plaintext_.append(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                    else if (part.BufferType == SECBUFFER_EXTRA)
                        extra.assign(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                }
                incoming_ = extra;
                // A server may send handshake messages after the handshake
                // (new session tickets, a renegotiation): they go back to
                // the handshake, and whatever certificate it ends with is
                // checked as the first was.
                if (status == SEC_I_RENEGOTIATE &&
                    (handshake(server_, false, start + DWORD(timeout_ms)) != SEC_E_OK || !verify_certificate(server_)))
                    return 0;
                continue;
            }
            if (status != SEC_E_INCOMPLETE_MESSAGE)
                return 0;  // the server closed the secure connection, or a damaged record
        }
        const int left = timeout_ms - int(GetTickCount() - start);
        if (left <= 0)
            return -1;
        char piece[receive_size];
        const int count = plain_.receive(piece, sizeof piece, left);
        if (count <= 0)
            return count;
        incoming_.append(piece, std::size_t(count));
    }
    const std::size_t count = std::min(size, plaintext_.size());
    plaintext_.copy(buffer, count);
    plaintext_.erase(0, count);
    return int(count);
}

}  // namespace wendlock::self
