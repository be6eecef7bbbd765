#pragma once

// The API key: `key set`, `key clear`, `key status`, and where `generate` finds it. The key is
// never printed, logged or written anywhere but the credential store.

#include <optional>
#include <string>

#include "cli/cli.h"

namespace orvanta::cli {

inline constexpr const char* API_KEY_VARIABLE = "ORVANTA_API_KEY";

int key_set(CliStreams& streams, CliServices& services);
int key_clear(CliStreams& streams, CliServices& services);
int key_status(CliStreams& streams, CliServices& services);

// The key for a batch: from `key_file` when given, else the environment, else the credential
// store. Nothing, with the reason written to standard error, when there is none.
std::optional<std::string> find_api_key(const std::optional<std::string>& key_file,
                                        CliStreams& streams, CliServices& services);

// The same lookup without a word on standard error: for questions that work without a key.
std::optional<std::string> find_api_key_quietly(const std::optional<std::string>& key_file,
                                                CliServices& services);

}  // namespace orvanta::cli
