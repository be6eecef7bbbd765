// The services' lists as kept in the settings folder: written whole and owner-only, read back
// into the catalogue at start, and a file that cannot be used ignored with one line.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/catalogue/ai_providers.h"
#include "core/settings/kept_model_lists.h"
#include "support/installed_live_models.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a list fetched `age` ago (one minute by default), with each model named "Name of " plus
// its id, taking images and having no price.
LiveModelList list_of(std::initializer_list<const char*> ids,
                      std::chrono::system_clock::duration age = 1min) {
    LiveModelList list{std::chrono::system_clock::now() - age, {}};
    for (const char* id : ids) {
        list.models.push_back(LiveModel{id, std::string("Name of ") + id, true, std::nullopt});
    }
    return list;
}

TEST(KeptModelLists, KeptOwnerOnlyAndLoadedIntoTheCatalogue) {
    test::TempFolder folder;
    test::InstalledLiveModels restore;
    keep_list(folder.path(), "OpenRouter", list_of({"x/one", "x/two"}));

    const fs::path file = kept_list_path(folder.path(), "OpenRouter");
    // The name is "live-models-" followed by the service name in lower case; for example,
    // "OpenRouter" gives live-models-openrouter.json.
    EXPECT_EQ(file.filename(), "live-models-openrouter.json");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the permission bits are compared, and they must be exactly 0600: owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // Before any load, OpenRouter's list is due; loading a one-minute-old list gives no complaint
    // lines and makes it not due, while OpenAI, with no kept file, stays due.
    EXPECT_TRUE(live_list_due("OpenRouter"));
    EXPECT_TRUE(load_kept_lists(folder.path()).empty());
    EXPECT_FALSE(live_list_due("OpenRouter"));
    EXPECT_TRUE(live_list_due("OpenAI"));
    // The catalogue now ends with the display name of the last kept model.
    EXPECT_EQ(get_models_for_provider("OpenRouter").back(), "Name of x/two");

    // Kept again: replaced whole.
    keep_list(folder.path(), "OpenRouter", list_of({"x/three"}, 30h));
    EXPECT_TRUE(load_kept_lists(folder.path()).empty());
    EXPECT_EQ(get_models_for_provider("OpenRouter").back(), "Name of x/three");
    // A 30-hour-old list still loads into the catalogue but counts as due again.
    EXPECT_TRUE(live_list_due("OpenRouter"));
}

TEST(KeptModelLists, AFileThatCannotBeUsedIsIgnoredWithOneLine) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not JSON", "{\"fetched_at\": "},
        {"wrong shape", R"({"fetched_at": 1, "models": "many"})"},
        {"too large", std::string(MAX_KEPT_LIST_BYTES + 1, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        test::InstalledLiveModels restore;
        // A list installed beforehand shows that a bad file clears the service's live models
        // instead of leaving the old ones in place.
        restore.install("OpenRouter", {{"x/old", "", std::nullopt, std::nullopt}});
        test::write_bytes(kept_list_path(folder.path(), "OpenRouter"), c.bytes);

        const auto lines = load_kept_lists(folder.path());

        // Exactly one line per bad file; it names the file's path and says the list will be
        // fetched again.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(kept_list_path(folder.path(), "OpenRouter").string()),
                  std::string::npos);
        EXPECT_NE(lines[0].find("fetched again"), std::string::npos) << lines[0];
        EXPECT_EQ(installed_live_models("OpenRouter"), std::nullopt);
        EXPECT_TRUE(live_list_due("OpenRouter"));
        // The next fetch replaces it.
        keep_list(folder.path(), "OpenRouter", list_of({"x/new"}));
        EXPECT_TRUE(load_kept_lists(folder.path()).empty());
    }
}

// A symbolic link placed at the list's name must be replaced by a plain file, and the file it
// pointed to must stay unchanged.
TEST(KeptModelLists, ALinkUnderTheNameIsReplacedNotWrittenThrough) {
    test::TempFolder folder;
    const fs::path elsewhere = folder.path() / "elsewhere.txt";
    test::write_bytes(elsewhere, "keep me");
    fs::create_symlink(elsewhere, kept_list_path(folder.path(), "OpenAI"));

    keep_list(folder.path(), "OpenAI", list_of({"gpt-image-2"}));

    EXPECT_EQ(test::read_bytes(elsewhere), "keep me");
    EXPECT_FALSE(fs::is_symlink(kept_list_path(folder.path(), "OpenAI")));
}

}  // namespace
}  // namespace orvanta
