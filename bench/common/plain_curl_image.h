#pragma once
// The baseline the image services are measured against: one image fetched the plainest way
// libcurl allows (new connection, POST, the program's JSON reader, OpenSSL's Base64, one
// write), with none of the client's checks around it.

#include <filesystem>
#include <string>

namespace orvanta::bench {

// POSTs an images request to `url` (trusting `ca_file`), decodes the answer's first b64_json
// and writes the bytes to `output`. Returns false when the transfer failed.
bool plain_curl_image(const std::string& url, const std::string& ca_file,
                      const std::filesystem::path& output);

}  // namespace orvanta::bench
