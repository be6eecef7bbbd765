/*
 * Handles the `key set`, `key clear` and `key status` subcommands, and finds the key other
 * commands need. Every key is trimmed, and blank text counts as no key. `find_api_key` looks in a
 * given key file, then the environment variable, then the credential store. A key file that is
 * given but unusable ends the search. `find_api_key_quietly` runs the same lookup with throwaway
 * streams, so nothing reaches the terminal.
 */
#include "cli/key_commands.h"

#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/exit_codes.h"
#include "core/text/text_encoding.h"
#include "core/text/unicode.h"

namespace orvanta::cli {

namespace {

constexpr const char* NO_KEY_MESSAGE =
    "No API key: store one with `orvanta-cli key set`, set ORVANTA_API_KEY, or pass "
    "--api-key-file FILE.";

// Trims with `unicode::trim` and turns an empty result into nothing, so a value of only spaces and
// a newline counts as no key.
std::optional<std::string> trimmed(const std::string& text) {
    std::string key(unicode::trim(text));
    if (key.empty()) {
        return std::nullopt;
    }
    return key;
}

// The `read_secret` service, when set, replaces reading from `streams.in`. A failed `getline` at
// end of input gives nothing, which `key_set` reports as no key given.
std::optional<std::string> read_secret(CliStreams& streams, CliServices& services) {
    if (services.read_secret) {
        return services.read_secret();
    }
    std::string line;
    if (!std::getline(streams.in, line)) {
        return std::nullopt;
    }
    return line;
}

}  // namespace

int key_set(CliStreams& streams, CliServices& services) {
    const std::optional<std::string> input = read_secret(streams, services);
    const std::optional<std::string> key = input ? trimmed(*input) : std::nullopt;
    if (!key) {
        streams.err << "No API key was given; nothing was stored.\n";
        return EXIT_USAGE;
    }
    // Checked after trimming, so only the stored text must be UTF-8.
    if (!unicode::is_valid_utf8(*key)) {
        streams.err << "The API key is not UTF-8 text; nothing was stored.\n";
        return EXIT_USAGE;
    }
    try {
        // A store failure exits with `EXIT_NOTHING_SAVED` and says the key was not stored.
        services.credentials().replace_key(*key);
    } catch (const CredentialStoreError& error) {
        streams.err << error.what() << "\nThe API key was not stored.\n";
        return EXIT_NOTHING_SAVED;
    }
    streams.err << "API key saved in the credential store.\n";
    return EXIT_ALL_SAVED;
}

int key_clear(CliStreams& streams, CliServices& services) {
    try {
        services.credentials().remove_key();
    } catch (const CredentialStoreError& error) {
        streams.err << error.what() << '\n';
        return EXIT_NOTHING_SAVED;
    }
    streams.err << "API key removed from the credential store.\n";
    return EXIT_ALL_SAVED;
}

int key_status(CliStreams& streams, CliServices& services) {
    try {
        const auto stored = services.credentials().read_key();
        // A stored key of only blanks is reported as none stored.
        if (stored && trimmed(*stored)) {
            streams.out << "An API key is stored.\n";
            return EXIT_ALL_SAVED;
        }
    } catch (const CredentialStoreError& error) {
        streams.err << error.what() << '\n';
        return EXIT_NOTHING_SAVED;
    }
    streams.out << "No API key is stored.\n";
    // "None stored" exits nonzero, so a script can test for a key by the status alone.
    return EXIT_NOTHING_SAVED;
}

std::optional<std::string> find_api_key(const std::optional<std::string>& key_file,
                                        CliStreams& streams, CliServices& services) {
    // A given file is final: when it is empty, unreadable or not UTF-8, the lookup returns nothing
    // without trying the environment or the store.
    if (key_file) {
        try {
            if (auto key = trimmed(read_text(*key_file))) {
                return key;
            }
            streams.err << "The API key file is empty: " << *key_file << '\n';
        } catch (const std::filesystem::filesystem_error& error) {
            streams.err << "Cannot read the API key file: " << error.code().message() << ": "
                        << *key_file << '\n';
        } catch (const std::system_error& error) {
            streams.err << "Cannot read the API key file: " << error.what() << '\n';
        } catch (const DecodingError&) {
            streams.err << "The API key file is not UTF-8 text: " << *key_file << '\n';
        }
        return std::nullopt;
    }
    // The environment service may be unset. A variable that is set but blank falls through to the
    // store.
    if (services.environment) {
        if (const auto value = services.environment(API_KEY_VARIABLE)) {
            if (auto key = trimmed(*value)) {
                return key;
            }
        }
    }
    try {
        if (const auto stored = services.credentials().read_key()) {
            if (auto key = trimmed(*stored)) {
                return key;
            }
        }
    } catch (const CredentialStoreError& error) {
        // A store error is printed, and the no-key message follows it.
        streams.err << error.what() << '\n';
    }
    streams.err << NO_KEY_MESSAGE << '\n';
    return std::nullopt;
}

std::optional<std::string> find_api_key_quietly(const std::optional<std::string>& key_file,
                                                CliServices& services) {
    // Empty input, with both output streams going to one discarded buffer; `false` marks standard
    // error as not a terminal.
    std::istringstream no_input;
    std::ostringstream discarded;
    CliStreams quiet{no_input, discarded, discarded, false};
    return find_api_key(key_file, quiet, services);
}

}  // namespace orvanta::cli
