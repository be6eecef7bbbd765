/*
 * Declares the record saved as metadata.json for a pack, and the functions that write it and the
 * prompt list into a pack folder.
 */
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

// The record written as metadata.json; members in this order.
struct PackMetadata {
    std::string project_name;
    std::string date;  // "%Y-%m-%d"
    std::string time;  // "%H:%M:%S"
    // The batch code passes the aspect ratio here.
    std::string image_size;
    std::string style;
    int variations = 0;
    int prompt_count = 0;
    int generated_images = 0;

    // Takes the pack's creation time as broken-down local time; date and time follow the patterns
    // noted on those fields.
    static PackMetadata create(const std::string& project_name, const std::tm& created,
                               const std::string& image_size, const std::string& style,
                               int variations, int prompt_count, int generated_images);
};

void save_prompts_file(const std::filesystem::path& pack_folder,
                       const std::vector<std::string>& prompts);
void save_metadata_file(const std::filesystem::path& pack_folder, const PackMetadata& metadata);

}  // namespace orvanta
