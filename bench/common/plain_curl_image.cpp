/*
 * Fetches one image over a new libcurl connection and writes it to a file: a POST with a fixed
 * JSON body and two headers, the whole answer gathered into a string by append_body, the program's
 * JSON reader to pick out the first b64_json, OpenSSL's EVP_DecodeBlock, and one binary write. The
 * easy handle and header list are freed right after the transfer, before any parsing, so a failed
 * transfer returns false with nothing left to free.
 */
#include "plain_curl_image.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <fstream>

#include "core/text/json_text.h"

namespace orvanta::bench {

namespace {

size_t append_body(char* data, size_t size, size_t count, void* user) {
    // Returning size * count tells libcurl the whole chunk was taken; any other value would make
    // it stop the transfer.
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

bool plain_curl_image(const std::string& url, const std::string& ca_file,
                      const std::filesystem::path& output) {
    static const std::string body =
        R"({"model": "google/gemini-2.5-flash-image", "prompt": "A red fox in snow", )"
        R"("aspect_ratio": "1:1", "n": 1})";
    CURL* h = curl_easy_init();
    std::string answer;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Authorization: Bearer sk-bench");
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Together with FORBID_REUSE, this makes every call open and close its own connection, TLS
    // handshake included.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    const bool transferred = curl_easy_perform(h) == CURLE_OK;
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    if (!transferred) {
        return false;
    }
    // The program's own JSON reader, so the two loops differ only in the client around it.
    const std::string b64 = loads_json(answer)["data"][0]["b64_json"].get<std::string>();
    // 3 bytes per 4 characters: 1,500,000 characters give 1,125,000 bytes; the resize below trims
    // to the count EVP_DecodeBlock returns.
    std::string bytes(b64.size() / 4 * 3, '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                        reinterpret_cast<const unsigned char*>(b64.data()),
                                        static_cast<int>(b64.size()));
    bytes.resize(static_cast<size_t>(decoded));
    std::ofstream(output, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

}  // namespace orvanta::bench
