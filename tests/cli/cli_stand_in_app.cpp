// The whole orvanta-cli process (signals, standard streams, exit codes) with its OpenRouter
// adapter pointed at a local stand-in: ORVANTA_TEST_BASE_URL and ORVANTA_TEST_CA_FILE name it.

#include <chrono>
#include <cstdlib>
#include <string>

#include "cli/process.h"
#include "core/providers/adapters/openrouter.h"

int main(int argc, char** argv) {
    using namespace orvanta;
    const char* base_url = std::getenv("ORVANTA_TEST_BASE_URL");
    const char* ca_file = std::getenv("ORVANTA_TEST_CA_FILE");
    ConnectionSettings connection;
    connection.base_url = base_url != nullptr ? base_url : "https://127.0.0.1:1";
    connection.time_limit = std::chrono::seconds(10);
    connection.extra_ca_file = ca_file != nullptr ? ca_file : "";
    static const ProviderRegistry registry = {
        {"OpenRouter", providers::openrouter::adapter(connection)}};
    cli::run_process(argc, argv, registry);
}
