#include "core/pack/pack_metadata.h"

#include "core/files/atomic_write.h"
#include "core/files/file_write_guard.h"
#include "core/pack/file_naming.h"
#include "core/prompts/prompt_parser.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"

namespace orvanta {

PackMetadata PackMetadata::create(const std::string& project_name, const std::tm& created,
                                  const std::string& image_size, const std::string& style,
                                  int variations, int prompt_count, int images_in_pack) {
    return PackMetadata{project_name,
                        format_time(created, METADATA_DATE_FORMAT),
                        format_time(created, METADATA_TIME_FORMAT),
                        image_size,
                        style,
                        variations,
                        prompt_count,
                        images_in_pack};
}

void save_prompts_file(const std::filesystem::path& pack_folder,
                       const std::vector<std::string>& prompts) {
    // A pack's files are whole or absent, never cut short under their own name.
    const FileWriteScope writing;
    replace_text_file(pack_folder / PROMPTS_FILE_NAME, format_prompts_for_editor(prompts));
}

void save_metadata_file(const std::filesystem::path& pack_folder, const PackMetadata& metadata) {
    Json document = Json::object();
    document["project_name"] = metadata.project_name;
    document["date"] = metadata.date;
    document["time"] = metadata.time;
    document["image_size"] = metadata.image_size;
    document["style"] = metadata.style;
    document["variations"] = metadata.variations;
    document["prompt_count"] = metadata.prompt_count;
    document["generated_images"] = metadata.images_in_pack;
    // Only in packs that use them: a pack made without references keeps the record it always had.
    if (!metadata.reference_images.empty()) {
        document["reference_images"] = metadata.reference_images;
    }
    if (metadata.anchor_first) {
        document["anchor_first"] = true;
    }
    // Its presence marks a run that ended normally, so a half-written one must never appear.
    const FileWriteScope writing;
    replace_text_file(pack_folder / METADATA_FILE_NAME, dumps_json(document, 2));
}

}  // namespace orvanta
