/*
 * Builds a test CA, a server certificate that the CA signs and a separate self-signed certificate.
 * It runs the openssl command through the shell, once per process, in a temporary folder that is
 * kept until exit; any failing command throws and names that command.
 */
#include "support/test_certificates.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/temp_folder.h"

namespace orvanta::test {

namespace {

// Paths here are our own temporary folder, quoted; nothing from outside reaches the shell.
void run(const std::string& command) {
    // Output is discarded, so only the exit status tells success; any non-zero status throws.
    const std::string quiet = command + " >/dev/null 2>&1";
    if (std::system(quiet.c_str()) != 0) {
        throw std::runtime_error("Test certificate generation failed: " + command);
    }
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

TestCertificates generate(const std::filesystem::path& dir) {
    TestCertificates certs{dir / "ca.pem", dir / "server.pem", dir / "server.key",
                           dir / "untrusted.pem", dir / "untrusted.key"};
    const auto ca_key = dir / "ca.key";
    const auto csr = dir / "server.csr";
    const auto extensions = dir / "server.ext";
    // -nodes leaves the keys unencrypted, so loading them needs no passphrase.
    const std::string new_key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

    // The order matters: the CA certificate and key must exist before the fourth command signs the
    // server request with them, and the extension file gives that signed certificate its names and
    // its server-only use.
    run("openssl req -x509 " + new_key + " -keyout " + quoted(ca_key) + " -out " +
        quoted(certs.ca_file) +
        " -days 2 -subj '/CN=Orvanta Test CA' -addext 'basicConstraints=critical,CA:TRUE'"
        " -addext 'keyUsage=critical,keyCertSign,cRLSign'");
    run("openssl req " + new_key + " -keyout " + quoted(certs.server_key) + " -out " + quoted(csr) +
        " -subj '/CN=127.0.0.1'");
    run("printf '%s\\n' 'subjectAltName=IP:127.0.0.1,DNS:localhost' 'basicConstraints=CA:FALSE'"
        " 'keyUsage=critical,digitalSignature' 'extendedKeyUsage=serverAuth' > " +
        quoted(extensions));
    run("openssl x509 -req -in " + quoted(csr) + " -CA " + quoted(certs.ca_file) + " -CAkey " +
        quoted(ca_key) + " -CAcreateserial -out " + quoted(certs.server_cert) +
        " -days 2 -extfile " + quoted(extensions));
    run("openssl req -x509 " + new_key + " -keyout " + quoted(certs.untrusted_key) + " -out " +
        quoted(certs.untrusted_cert) +
        " -days 2 -subj '/CN=127.0.0.1' -addext 'subjectAltName=IP:127.0.0.1,DNS:localhost'");
    // Nothing is signed after this: the CA's key is not kept.
    std::filesystem::remove(ca_key);
    return certs;
}

}  // namespace

const TestCertificates& test_certificates() {
    // Function-local statics are set up once even with several threads. The folder is declared
    // first, so it outlives the certificates; if generate throws, the next call runs it again in
    // the same folder.
    static const TempFolder folder;
    static const TestCertificates certs = generate(folder.path());
    return certs;
}

}  // namespace orvanta::test
