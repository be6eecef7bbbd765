#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

// A pack's two text files, and how its record writes the moment the pack was made. The pack
// reader reads what these say.
inline constexpr const char* PROMPTS_FILE_NAME = "prompts.txt";
inline constexpr const char* METADATA_FILE_NAME = "metadata.json";
inline constexpr const char* METADATA_DATE_FORMAT = "%Y-%m-%d";
inline constexpr const char* METADATA_TIME_FORMAT = "%H:%M:%S";

// The record written as metadata.json; members in this order.
struct PackMetadata {
    std::string project_name;
    std::string date;  // "%Y-%m-%d"
    std::string time;  // "%H:%M:%S"
    std::string image_size;
    std::string style;
    int variations = 0;
    int prompt_count = 0;
    // Every image the pack holds when the record is written, not only this run's; stored as
    // "generated_images".
    int images_in_pack = 0;
    // The pack's copies of its reference images, relative to the pack ("references/
    // reference_01.png"), in the order they were given; written only when there are some.
    std::vector<std::string> reference_images = {};
    // The first image was sent with every other one as a reference; written only when true.
    bool anchor_first = false;

    static PackMetadata create(const std::string& project_name, const std::tm& created,
                               const std::string& image_size, const std::string& style,
                               int variations, int prompt_count, int images_in_pack);
};

void save_prompts_file(const std::filesystem::path& pack_folder,
                       const std::vector<std::string>& prompts);
void save_metadata_file(const std::filesystem::path& pack_folder, const PackMetadata& metadata);

}  // namespace orvanta
