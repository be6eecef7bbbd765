#pragma once

#include <filesystem>

namespace orvanta::test {

// TLS material for the local stand-in service, made with the openssl command the first time it
// is asked for, in a temporary folder that goes away with the process. No key is ever stored in
// the repository.
struct TestCertificates {
    // The test CA (PEM); give it to a client as its extra trusted CA file.
    std::filesystem::path ca_file;
    // Signed by the test CA, valid for 127.0.0.1 and localhost.
    std::filesystem::path server_cert;
    std::filesystem::path server_key;
    // Self-signed for 127.0.0.1: no client trusts it.
    std::filesystem::path untrusted_cert;
    std::filesystem::path untrusted_key;
};

// Throws std::runtime_error when the openssl command fails.
const TestCertificates& test_certificates();

}  // namespace orvanta::test
