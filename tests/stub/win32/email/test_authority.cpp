/*
 * Reads the authority's DER certificate from the peer log folder's tls subfolder and adds it to
 * the current user's ROOT store, replacing any copy already there. Returns false when the file is
 * empty, the store does not open, or adding fails.
 */
#include "tests/stub/win32/email/test_authority.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "tests/support/guidriver/files.h"
#include "tests/support/guidriver/guidriver.h"

bool trust_test_authority() {
    const std::string der =
        guidriver::read_file(guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/tls/ca.der"));
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "ROOT");
    if (der.empty() || !root)
        return false;
    const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                        DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(root, 0);
    return added != FALSE;
}
