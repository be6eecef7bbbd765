/*
 * Turns a pack folder back into a SavedPack. prompts.txt must yield at least one prompt.
 * metadata.json is optional, but when present it must have every required member with the right
 * kind and a value among the catalogue's options, and its prompt count must match the prompts. The
 * creation time comes from the record, else from the stamp in the folder's name, else from the
 * folder's modification time. Every unusable file ends in a PackReadError raised through fail.
 * Times are accepted only in the exact form format_time writes, and image_name_not_made_with reads
 * each file name through variation_of.
 */
#include "core/pack/pack_reading.h"

#include "core/files/image_signature.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/catalogue/image_options.h"
#include "core/catalogue/style_enhancer.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_references.h"
#include "core/prompts/prompt_parser.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// The message reads like "The pack's metadata.json has no "date": <full path>". Being noreturn, it
// can end a branch of a function that must otherwise return a value.
[[noreturn]] void fail(const std::string& what, const fs::path& file) {
    throw PackReadError("The pack's " + file.filename().string() + " " + what + ": " +
                        file.string());
}

// Only text exactly as format_time writes it: a time that reads differently would come back
// changed in the record.
std::optional<std::tm> parse_time(const std::string& text, const char* pattern) {
    // Zeroed so that the fields the pattern does not set stay 0: the time of a date, or the date
    // of a time. The classic locale keeps parsing independent of the user's settings.
    std::tm time{};
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> std::get_time(&time, pattern);
    // Refused when parsing fails, when characters follow the parsed part, or when formatting the
    // result does not give back the same text. A time such as "9:05:00" that get_time may read
    // formats back as "09:05:00" and is refused.
    if (in.fail() || in.peek() != std::char_traits<char>::eof() ||
        format_time(time, pattern) != text) {
        return std::nullopt;
    }
    return time;
}

// The reason a pack file cannot be read, for the message: "cannot be read (…)", or what makes
// it unusable.
std::string unreadable(const fs::filesystem_error& error) {
    // Two error codes get their own wording; any other keeps the system's message, as in "cannot
    // be read (<system message>)".
    if (error.code() == std::errc::file_too_large) {
        return "is too large to be a pack's file";
    }
    if (error.code() == std::errc::invalid_argument) {
        return "is not a regular file";
    }
    return "cannot be read (" + error.code().message() + ")";
}

// Prompts joined by one empty line, written from trimmed prompts that never hold an empty line
// themselves: the prompt parser splits them apart again exactly. Line ends written as CR LF
// read back as LF, as the prompts had them.
std::vector<std::string> read_prompts(const fs::path& file) {
    std::string text;
    try {
        // Bounded by MAX_PACK_PROMPTS_BYTES. A file that is too large, not regular or unreadable
        // ends in fail through unreadable.
        text = read_text_bounded(file, MAX_PACK_PROMPTS_BYTES);
    } catch (const fs::filesystem_error& error) {
        fail(unreadable(error), file);
    } catch (const DecodingError&) {
        fail("is not UTF-8 text", file);
    }
    std::vector<std::string> prompts = parse_prompts(text);
    // A file of only blank lines parses to nothing, and a pack without prompts has nothing to
    // finish.
    if (prompts.empty()) {
        fail("holds no prompt", file);
    }
    return prompts;
}

// Returns a reference into the document, so it stays valid only as long as the document does.
const Json& member(const Json& document, const char* name, const fs::path& file) {
    const auto found = document.find(name);
    if (found == document.end()) {
        fail(std::string("has no \"") + name + "\"", file);
    }
    return *found;
}

std::string text_member(const Json& document, const char* name, const fs::path& file) {
    const Json& value = member(document, name, file);
    if (!value.is_string()) {
        fail(std::string("has a \"") + name + "\" that is not text", file);
    }
    return value.get<std::string>();
}

// Only integer JSON values from 0 to 1,000,000,000 are accepted, a range that fits int, so the
// final get<int> cannot overflow. A negative or fractional count such as 2.5 fails.
int number_member(const Json& document, const char* name, const fs::path& file) {
    const Json& value = member(document, name, file);
    if (!value.is_number_integer() || value.get<long long>() < 0 ||
        value.get<long long>() > 1'000'000'000) {
        fail(std::string("has a \"") + name + "\" that is not a whole number", file);
    }
    return value.get<int>();
}

template <class List, class Value>
bool contains(const List& items, const Value& value) {
    return std::find(items.begin(), items.end(), value) != items.end();
}

// Nothing is returned only when the file does not exist. symlink_status makes a dangling link
// count as present rather than absent, and any error other than no such file stops the read.
std::optional<PackMetadata> read_metadata(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        if (error && error != std::errc::no_such_file_or_directory) {
            fail("cannot be read (" + error.message() + ")", file);
        }
        return std::nullopt;
    }
    Json document;
    try {
        // Size, encoding and JSON syntax failures each get their own message.
        document = loads_json(read_text_bounded(file, MAX_PACK_RECORD_BYTES));
    } catch (const fs::filesystem_error& read_error) {
        fail(unreadable(read_error), file);
    } catch (const DecodingError&) {
        fail("is not UTF-8 text", file);
    } catch (const JsonSyntaxError&) {
        fail("is not valid JSON", file);
    }
    if (!document.is_object()) {
        fail("is not a JSON object", file);
    }
    // Required members are read in record order, so the first one that is missing or of the wrong
    // kind is the one reported.
    PackMetadata metadata;
    metadata.project_name = text_member(document, "project_name", file);
    metadata.date = text_member(document, "date", file);
    metadata.time = text_member(document, "time", file);
    metadata.image_size = text_member(document, "image_size", file);
    metadata.style = text_member(document, "style", file);
    metadata.variations = number_member(document, "variations", file);
    metadata.prompt_count = number_member(document, "prompt_count", file);
    // Rewritten when the pack is finished: only its kind matters.
    if (document.contains("generated_images")) {
        metadata.images_in_pack = number_member(document, "generated_images", file);
    }
    if (const auto found = document.find("reference_images"); found != document.end()) {
        // More than MAX_REFERENCE_IMAGES entries are refused before any entry is read.
        if (!found->is_array() || found->size() > MAX_REFERENCE_IMAGES) {
            fail("has a \"reference_images\" that is not a list of at most " +
                     std::to_string(MAX_REFERENCE_IMAGES) + " files",
                 file);
        }
        for (std::size_t i = 0; i < found->size(); ++i) {
            const Json& entry = (*found)[i];
            // Only the names a batch writes: the record must not point anywhere else.
            if (!entry.is_string() || !is_pack_reference_path(entry.get<std::string>(), i)) {
                // Index 0 gives "reference_01" and index 9 gives "reference_10": the zero pad is
                // added only below ten.
                fail("names a reference image that is not references/reference_" +
                         std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
                         ".png, .jpg or .webp",
                     file);
            }
            metadata.reference_images.push_back(entry.get<std::string>());
        }
    }
    // When absent, anchor_first stays false.
    if (const auto found = document.find("anchor_first"); found != document.end()) {
        if (!found->is_boolean()) {
            fail("has an \"anchor_first\" that is not true or false", file);
        }
        metadata.anchor_first = found->get<bool>();
    }
    // Values are checked only after every member has the right kind. record_time relies on the
    // date and time passing here.
    if (!parse_time(metadata.date, METADATA_DATE_FORMAT)) {
        fail("has a date that is not YYYY-MM-DD (\"" + metadata.date + "\")", file);
    }
    if (!parse_time(metadata.time, METADATA_TIME_FORMAT)) {
        fail("has a time that is not HH:MM:SS (\"" + metadata.time + "\")", file);
    }
    // The image size, style and variation count must each be among the catalogue's options, so a
    // record naming one the program does not offer is refused.
    if (!contains(IMAGE_SIZE_OPTIONS, metadata.image_size)) {
        fail("names an unknown image size \"" + metadata.image_size + "\"", file);
    }
    if (!contains(STYLE_OPTIONS, metadata.style)) {
        fail("names an unknown style \"" + metadata.style + "\"", file);
    }
    if (!contains(VARIATION_OPTIONS, metadata.variations)) {
        fail("has " + std::to_string(metadata.variations) + " variations, not 1, 2, 4 or 8", file);
    }
    return metadata;
}

// Only for a record that read_metadata accepted: there both parse_time calls succeeded, so
// dereferencing here never meets an empty optional. The date supplies year, month and day; the
// time supplies hour, minute and second.
std::tm record_time(const PackMetadata& metadata) {
    std::tm created = *parse_time(metadata.date, METADATA_DATE_FORMAT);
    const std::tm time = *parse_time(metadata.time, METADATA_TIME_FORMAT);
    created.tm_hour = time.tm_hour;
    created.tm_min = time.tm_min;
    created.tm_sec = time.tm_sec;
    return created;
}

// The folder is read with stat and its time converted to local time with localtime_r. A failed
// stat becomes a PackReadError carrying the errno message and the folder.
std::tm modification_time(const fs::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw PackReadError("Cannot read the pack folder (" +
                            std::error_code(errno, std::generic_category()).message() +
                            "): " + folder.string());
    }
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    return local;
}

// At most nine digits keeps std::stoi below int's limit. The lower bound sets the fewest digits
// allowed: 3 for an image number, 2 for a variation, 1 for a name counter.
bool all_digits(std::string_view text, std::size_t at_least) {
    return text.size() >= at_least && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The variation number of an image name, 0 for a single image_NNN.png (or any other image
// extension); nothing for a name that is not an image name of a pack.
std::optional<int> variation_of(std::string_view name) {
    // After the prefix and extension are cut off, "012" gives 0 and "012_03" gives 3, while "12",
    // "012_3" and "012_03_04" give nothing.
    const std::string_view prefix(IMAGE_PREFIX);
    std::string_view suffix;
    for (const std::string_view extension : IMAGE_EXTENSIONS) {
        if (name.ends_with(extension)) {
            suffix = extension;
        }
    }
    // At least one character must lie between prefix and extension, which also keeps the substr
    // below within bounds.
    if (suffix.empty() || name.size() <= prefix.size() + suffix.size() ||
        !name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view numbers =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Only the first underscore splits the image number from the variation; whatever follows it
    // must be digits only.
    const std::size_t separator = numbers.find('_');
    if (separator == std::string_view::npos) {
        return all_digits(numbers, 3) ? std::optional<int>(0) : std::nullopt;
    }
    const std::string_view variation = numbers.substr(separator + 1);
    if (!all_digits(numbers.substr(0, separator), 3) || !all_digits(variation, 2)) {
        return std::nullopt;
    }
    return std::stoi(std::string(variation));
}

}  // namespace

// Strips PACK_PREFIX and tries the rest as a whole stamp first. Only when that fails is the text
// after the last underscore read as a counter.
std::optional<std::tm> time_from_pack_name(const std::string& folder_name) {
    const std::string_view prefix(PACK_PREFIX);
    if (!std::string_view(folder_name).starts_with(prefix)) {
        return std::nullopt;
    }
    std::string stamp = folder_name.substr(prefix.size());
    if (auto time = parse_time(stamp, PACK_TIMESTAMP_FORMAT)) {
        return time;
    }
    // A second pack of the same second: Pack_<stamp>_2, _3, ...
    const std::size_t counter = stamp.rfind('_');
    // The counter must be one to nine digits. "<stamp>_2" is cut back to "<stamp>", while
    // "<stamp>_" or "<stamp>_x" gives nothing.
    if (counter == std::string::npos ||
        !all_digits(std::string_view(stamp).substr(counter + 1), 1)) {
        return std::nullopt;
    }
    stamp.resize(counter);
    return parse_time(stamp, PACK_TIMESTAMP_FORMAT);
}

SavedPack read_saved_pack(const fs::path& pack_folder) {
    SavedPack pack;
    pack.folder = pack_folder;
    // "packs/Pack_a/" has an empty file name, so its parent path "packs/Pack_a" is taken. The
    // relative-path test stops the loop at a bare root such as "/".
    while (!pack.folder.has_filename() && pack.folder.has_relative_path()) {
        pack.folder = pack.folder.parent_path();
    }
    std::error_code error;
    // Any error from is_directory counts as not a folder.
    if (!fs::is_directory(pack.folder, error)) {
        throw PackReadError("Not a pack folder: " + pack.folder.string());
    }
    // Prompts are read before the record, so a pack lacking both files reports prompts.txt.
    pack.prompts = read_prompts(pack.folder / PROMPTS_FILE_NAME);
    pack.metadata = read_metadata(pack.folder / METADATA_FILE_NAME);

    // Names, for a pack given as "." or "../Pack_...".
    const fs::path named = fs::absolute(pack.folder).lexically_normal();
    // lexically_normal turns "." into a path ending in a separator, whose file name is empty. The
    // parent path then gives the pack folder's own name.
    const fs::path folder = named.has_filename() ? named : named.parent_path();
    if (pack.metadata) {
        // A record that counts a different number of prompts than prompts.txt holds is refused.
        if (pack.metadata->prompt_count != static_cast<int>(pack.prompts.size())) {
            fail("counts " + std::to_string(pack.metadata->prompt_count) +
                     " prompts, but prompts.txt holds " + std::to_string(pack.prompts.size()),
                 pack.folder / METADATA_FILE_NAME);
        }
        pack.project = pack.metadata->project_name;
        pack.created = record_time(*pack.metadata);
    } else {
        // Without a record, the stamp in the folder's name is preferred. Only a name without a
        // stamp falls back to the modification time.
        const std::optional<std::tm> named_time = time_from_pack_name(folder.filename().string());
        pack.created = named_time ? *named_time : modification_time(pack.folder);
    }
    // Reached with no record, or with a record whose project name is empty. In both cases the
    // folder that holds the pack names the project.
    if (pack.project.empty()) {
        pack.project = folder.parent_path().filename().string();
    }
    return pack;
}

// Lists the folder once and ignores names that variation_of does not recognise. directory_iterator
// throws filesystem_error if the folder cannot be listed.
std::optional<std::string> image_name_not_made_with(const fs::path& pack_folder, int variations) {
    std::optional<std::string> first;
    for (const auto& entry : fs::directory_iterator(pack_folder)) {
        const std::string name = entry.path().filename().string();
        const std::optional<int> variation = variation_of(name);
        if (!variation) {
            continue;
        }
        // With 1 variation, only single images (variation 0) fit. With 4, only variations 1 to 4
        // fit, so neither "012" nor "012_05" does.
        const bool fits =
            variations <= 1 ? *variation == 0 : *variation >= 1 && *variation <= variations;
        // The smallest unfitting name in string order is kept, so the answer does not depend on
        // the order in which the directory lists its entries.
        if (!fits && (!first || name < *first)) {
            first = name;
        }
    }
    return first;
}

}  // namespace orvanta
