/*
 * Lists the positions of a pack that still lack a whole image and removes stale temporaries left
 * in the pack folder.
 */
#include "core/pack/pack_finishing.h"

#include "core/files/atomic_write.h"
#include "core/files/image_signature.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_metadata.h"

namespace orvanta {

namespace fs = std::filesystem;

std::vector<int> missing_positions(const fs::path& pack_folder, int prompt_count, int variations) {
    std::vector<int> missing;
    for (int prompt = 1; prompt <= prompt_count; ++prompt) {
        for (int variation = 1; variation <= variations; ++variation) {
            if (!find_variation_image(pack_folder, prompt, variation, variations)) {
                // Positions run prompt-major from 0: with 3 variations, prompt 2 variation 1 is
                // position 3.
                missing.push_back((prompt - 1) * variations + variation - 1);
            }
        }
    }
    return missing;
}

int remove_pack_leftovers(const fs::path& pack_folder) {
    const std::chrono::seconds age = STALE_PACK_TEMPORARY_AGE;
    // Temporaries are swept from the folder itself and beside the prompts and metadata files, all
    // by the same age; the three counts are summed.
    return remove_stale_hidden_temporaries(pack_folder, age) +
           remove_stale_temporaries(pack_folder / PROMPTS_FILE_NAME, age) +
           remove_stale_temporaries(pack_folder / METADATA_FILE_NAME, age);
}

}  // namespace orvanta
