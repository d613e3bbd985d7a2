// The test authority that issued the loopback TLS servers' certificates
// (tests/support/smtp_peer.py), made trusted in the Wine prefix as the
// recipient's system trusts the public ones.
#pragma once

bool trust_test_authority();
