// Finishing a pack: which positions it still misses, the batch that asks for only those, what
// it leaves alone and the record it writes, and the lock that keeps a second run out.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/batch/batch_cancellation.h"
#include "core/batch/batch_driver.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/pack/pack_metadata.h"
#include "core/providers/adapters/shared.h"
#include "core/providers/exceptions.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// When the packs below were first made.
std::tm made_at() {
    // tm_mon counts from zero, so this is 2021-03-04 05:06:07, the date and time every finished
    // record must keep.
    std::tm time{};
    time.tm_year = 2021 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    return time;
}

// Each image file's own bytes, whoever writes it.
std::string image_bytes(const fs::path& image) {
    // The size, 100 to 599, comes from hashing the file name, so a given image gets the same bytes
    // in the pack and from the fake service, and different images usually differ.
    return test::whole_png(100 + std::hash<std::string>{}(image.filename().string()) % 500);
}

// Answers every request with the file's own image, except for prompts told to fail.
class FinishingService {
  public:
    // Matched against the prompt text, such as "p3", not its position.
    std::set<std::string> failing_prompts;
    // Runs before a request is answered; it may throw what the service would.
    std::function<void(const std::string& prompt)> before_answer;

    // The adapter records the requested file name before before_answer and the failure check run,
    // so requests that throw still count as requested. The set is locked because several jobs call
    // the adapter at once. The lambda captures this, so the service must outlive the registry it
    // returns.
    ProviderRegistry registry() {
        ProviderRegistry r;
        r["Fake"] = ProviderAdapter{
            true, [this](const std::string& prompt, const fs::path& path, const std::string&,
                         const std::string&, const std::string&, const std::string&) {
                {
                    const std::lock_guard lock(_mutex);
                    _requested.insert(path.filename().string());
                }
                if (before_answer) {
                    before_answer(prompt);
                }
                if (failing_prompts.count(prompt) > 0) {
                    throw ImageGenerationError("Prompt refused");
                }
                write_image_bytes(path, image_bytes(path));
            }};
        return r;
    }

    // Cleared between cases so requested() shows only one run.
    void forget() {
        const std::lock_guard lock(_mutex);
        _requested.clear();
    }

    // Returns a copy taken under the lock, so callers never read the set while a job writes it.
    std::set<std::string> requested() const {
        const std::lock_guard lock(_mutex);
        return _requested;
    }

  private:
    mutable std::mutex _mutex;
    std::set<std::string> _requested;
};

// Positions count from zero over prompts × variations; position p belongs to prompt p / variations
// + 1 and variation p % variations + 1.
struct PackCase {
    const char* name;
    int prompts;
    int variations;
    // Positions with a whole image, and with one cut short (a PNG without its end).
    std::vector<int> whole;
    std::vector<int> cut_short;
    // The run that made the pack ended and wrote its record.
    bool recorded;
    // What missing_positions must return, in ascending order.
    std::vector<int> missing;
};

class PackFinishing : public testing::Test {
  protected:
    // registry_ is built from service_ and pack_ from output_, which works because those members
    // are declared, and so constructed, first.
    PackFinishing() : registry_(service_.registry()), pack_(output_ / "Demo" / "Pack_old") {
        fs::create_directories(pack_);
    }

    // With 4 variations, position 5 is prompt 2, variation 2: image_002_02.png.
    fs::path image_at(int position, int variations) const {
        return variation_image_path(pack_, position / variations + 1, position % variations + 1,
                                    variations);
    }

    // Lays out the pack as the case describes; its files are dated an hour back, so that any
    // rewrite shows.
    void make_pack(const PackCase& c) {
        // The prompts p1 to pN must match the ones finishing() sends.
        std::vector<std::string> prompts;
        for (int k = 1; k <= c.prompts; ++k) {
            prompts.push_back("p" + std::to_string(k));
        }
        save_prompts_file(pack_, prompts);
        for (const int position : c.whole) {
            test::write_bytes(image_at(position, c.variations),
                              image_bytes(image_at(position, c.variations)));
        }
        for (const int position : c.cut_short) {
            test::write_bytes(image_at(position, c.variations), test::fake_png(150));
        }
        if (c.recorded) {
            // The record counts only whole images, as a run that ended with some images cut short
            // would.
            save_metadata_file(
                pack_, PackMetadata::create("Demo", made_at(), "1:1", "Cinematic", c.variations,
                                            c.prompts, static_cast<int>(c.whole.size())));
        }
        // Backdating every file makes a rewrite show up as a changed modification time, even
        // within the same second.
        const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::directory_iterator(pack_)) {
            fs::last_write_time(entry.path(), an_hour_ago);
        }
    }

    // Name -> bytes and modification time of every file in the pack.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot() const {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::directory_iterator(pack_)) {
            files[entry.path().filename().string()] = {test::read_bytes(entry.path()),
                                                       fs::last_write_time(entry.path())};
        }
        return files;
    }

    // The prompts must match make_pack's. finish points the batch at the existing pack, with its
    // original project name and time, instead of a new folder.
    BatchRequest finishing(int prompts, int variations) const {
        BatchRequest batch;
        for (int k = 1; k <= prompts; ++k) {
            batch.prompts.push_back("p" + std::to_string(k));
        }
        batch.provider = "Fake";
        batch.model = "SDXL";
        batch.api_key = "sk-test";
        batch.aspect_ratio = "1:1";
        batch.variations = variations;
        batch.style = "Cinematic";
        batch.finish = PackToFinish{pack_, "Demo", made_at()};
        return batch;
    }

    // The progress callback does nothing; three jobs by default, so requests run in parallel.
    BatchOutcome run(const BatchRequest& batch, int jobs = 3, BatchOptions options = {}) {
        options.jobs = jobs;
        return run_image_batch(
            registry_, [](int) {}, batch, options);
    }

    test::TempFolder output_;
    FinishingService service_;
    ProviderRegistry registry_;
    fs::path pack_;
};

TEST_F(PackFinishing, OnlyTheMissingImagesAreRequestedAndThePackKeepsItsDate) {
    // In the "no record" case, 3 prompts × 4 variations give 12 positions. 0 to 4 are whole and 5
    // is cut short, so 5 to 11 are missing: a cut-short image counts as missing.
    const PackCase cases[] = {
        {"complete", 3, 1, {0, 1, 2}, {}, true, {}},
        {"holes in the middle", 5, 1, {0, 3, 4}, {}, true, {1, 2}},
        {"the last image missing", 2, 4, {0, 1, 2, 3, 4, 5, 6}, {}, true, {7}},
        {"an image cut short", 2, 4, {0, 2, 3, 4, 5, 6, 7}, {1}, true, {1}},
        {"no record: the window closed halfway",
         3,
         4,
         {0, 1, 2, 3, 4},
         {5},
         false,
         {5, 6, 7, 8, 9, 10, 11}},
        {"nothing saved", 2, 1, {}, {}, false, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty pack folder.
        fs::remove_all(pack_);
        fs::create_directories(pack_);
        make_pack(c);
        const auto before = snapshot();

        // Checked before the run, since the requests expected below are built from this list.
        ASSERT_EQ(missing_positions(pack_, c.prompts, c.variations), c.missing);

        service_.forget();
        const BatchOutcome outcome = run(finishing(c.prompts, c.variations));

        std::set<std::string> expected_requests;
        for (const int position : c.missing) {
            expected_requests.insert(image_at(position, c.variations).filename().string());
        }
        EXPECT_EQ(service_.requested(), expected_requests);
        EXPECT_EQ(outcome.result.total_images, static_cast<int>(c.missing.size()));
        EXPECT_EQ(outcome.result.generated, static_cast<int>(c.missing.size()));
        EXPECT_EQ(outcome.result.failed, 0);
        EXPECT_EQ(outcome.result.pack_folder, pack_.string());
        EXPECT_EQ(outcome.nothing_missing, c.missing.empty());

        // What was whole stays exactly as it was; the rest is now whole.
        const auto after = snapshot();
        // Whole images keep both bytes and modification time, so they were not rewritten.
        for (const int position : c.whole) {
            const std::string name = image_at(position, c.variations).filename().string();
            EXPECT_EQ(after.at(name), before.at(name)) << name;
        }
        EXPECT_TRUE(missing_positions(pack_, c.prompts, c.variations).empty());
        EXPECT_EQ(after.at("prompts.txt"), before.at("prompts.txt"));
        // The run lets go of the pack and removes its lock file.
        EXPECT_EQ(after.count(PACK_LOCK_FILE_NAME), 0u);

        if (c.missing.empty()) {
            // Nothing asked for: the record is not rewritten.
            EXPECT_EQ(after.at("metadata.json"), before.at("metadata.json"));
            continue;
        }
        // The record keeps the pack's first date and time, and generated_images counts every
        // position now whole, including those already there.
        const Json record = loads_json(read_text(pack_ / "metadata.json"));
        EXPECT_EQ(record, (Json{{"project_name", "Demo"},
                                {"date", "2021-03-04"},
                                {"time", "05:06:07"},
                                {"image_size", "1:1"},
                                {"style", "Cinematic"},
                                {"variations", c.variations},
                                {"prompt_count", c.prompts},
                                {"generated_images", c.prompts * c.variations}}));
    }
}

// Of 4 prompts, positions 1 and 2 are missing, and p3 (position 2) fails again. The record is
// written even though there was none before, and it counts 2 earlier images plus 1 new one, giving
// 3. The failure's prompt_index, 3, counts prompts from one.
TEST_F(PackFinishing, AnImageThatFailsAgainIsLeftOutOfTheRecord) {
    make_pack({"", 4, 1, {0, 3}, {}, false, {1, 2}});
    service_.failing_prompts = {"p3"};

    const BatchOutcome outcome = run(finishing(4, 1));

    EXPECT_EQ(outcome.result.total_images, 2);
    EXPECT_EQ(outcome.result.generated, 1);
    EXPECT_EQ(outcome.result.failed, 1);
    ASSERT_EQ(outcome.result.failures.size(), 1u);
    EXPECT_EQ(outcome.result.failures[0].prompt_index, 3);
    EXPECT_EQ(missing_positions(pack_, 4, 1), std::vector<int>{2});
    const Json record = loads_json(read_text(pack_ / "metadata.json"));
    EXPECT_EQ(record["generated_images"], 3);
    EXPECT_EQ(record["date"], "2021-03-04");
    EXPECT_EQ(record["time"], "05:06:07");
}

// While first holds the lock, the run throws PackBusyError before asking for any image. The lock
// file is left out of the comparison because the held lock may have created it.
TEST_F(PackFinishing, ASecondRunIsRefusedWhileTheFirstHoldsThePack) {
    make_pack({"", 2, 1, {0}, {}, false, {1}});
    const auto before = snapshot();
    {
        const PackLock first(pack_);
        EXPECT_THROW(run(finishing(2, 1)), PackBusyError);
        EXPECT_TRUE(service_.requested().empty());
        auto during = snapshot();
        during.erase(PACK_LOCK_FILE_NAME);
        EXPECT_EQ(during, before) << "nothing written while refused";
    }
    // Once the first run has let go, the pack can be finished.
    EXPECT_EQ(run(finishing(2, 1)).result.generated, 1);
    EXPECT_TRUE(missing_positions(pack_, 2, 1).empty());
}

// An empty lock file alone does not block a run; the run takes it over and removes it when done.
TEST_F(PackFinishing, ALockFileLeftByARunThatEndedIsTakenOver) {
    make_pack({"", 2, 1, {0}, {}, false, {1}});
    test::write_bytes(pack_ / PACK_LOCK_FILE_NAME, "");

    const BatchOutcome outcome = run(finishing(2, 1));

    EXPECT_EQ(outcome.result.generated, 1);
    EXPECT_TRUE(missing_positions(pack_, 2, 1).empty());
    EXPECT_FALSE(fs::exists(pack_ / PACK_LOCK_FILE_NAME));
}

// The run uses one job, and on_positions_chosen reports the positions picked after the lock was
// taken. image_at(1, 1) is image_002.png, saved here as another run would.
TEST_F(PackFinishing, ThePositionsAreChosenOnceTheRunHoldsThePack) {
    // The caller saw images 2 and 3 missing; before its run got the pack, another run saved
    // image 2. Only image 3 is requested, and image 2 stays as the other run saved it.
    make_pack({"", 4, 1, {0, 3}, {}, true, {1, 2}});
    ASSERT_EQ(missing_positions(pack_, 4, 1), (std::vector<int>{1, 2}));
    const std::string other_runs_image = test::whole_png(321);
    test::write_bytes(image_at(1, 1), other_runs_image);

    std::vector<int> chosen;
    BatchOptions options;
    options.on_positions_chosen = [&](const std::vector<int>& positions) { chosen = positions; };
    const BatchOutcome outcome = run(finishing(4, 1), 1, options);

    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(service_.requested(), std::set<std::string>{"image_003.png"});
    EXPECT_EQ(test::read_bytes(image_at(1, 1)), other_runs_image);
    EXPECT_EQ(outcome.result.total_images, 1);
    // 3 images were there when the run started, plus image 3, giving 4.
    EXPECT_EQ(loads_json(read_text(pack_ / "metadata.json"))["generated_images"], 4);

    // Everything there by the time the run holds the pack: nothing is asked for, the record
    // stays as it is.
    service_.forget();
    chosen.clear();
    const auto before = snapshot();
    // When nothing is missing, on_positions_chosen is never called, and every file, record
    // included, keeps its bytes and time.
    const BatchOutcome nothing = run(finishing(4, 1), 1, options);
    EXPECT_TRUE(nothing.nothing_missing);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(service_.requested().empty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PackFinishing, EveryEarlyEndingOfAFinishingRunCountsWhatThePackHolds) {
    // Four of six images are there; the run saves image 5, then image 6 ends it early.
    struct Case {
        const char* name;
        bool key_refused;  // else a failure of no known kind
        EarlyEnd front_end;
    };
    // Both failure kinds crossed with both early_end modes: Throw lets the exception out of run,
    // while Report returns an outcome carrying the error.
    const Case cases[] = {
        {"a failure of no known kind, the window's way", false, EarlyEnd::Throw},
        {"a failure of no known kind, the terminal's way", false, EarlyEnd::Report},
        {"the key refused, the window's way", true, EarlyEnd::Throw},
        {"the key refused, the terminal's way", true, EarlyEnd::Report},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pack_);
        fs::create_directories(pack_);
        make_pack({"", 6, 1, {0, 1, 2, 3}, {}, true, {4, 5}});
        // With one job, p5 is answered before p6 throws, so each case ends with image 5 saved and
        // image 6 missing.
        service_.before_answer = [&](const std::string& prompt) {
            if (prompt == "p6" && c.key_refused) {
                throw InvalidApiKeyError("Invalid API key");
            }
            if (prompt == "p6") {
                throw std::runtime_error("the disk went away");
            }
        };
        BatchOptions options;
        options.early_end = c.front_end;

        bool thrown = false;
        try {
            const BatchOutcome outcome = run(finishing(6, 1), 1, options);
            EXPECT_EQ(outcome.result.generated, 1);
            EXPECT_EQ(outcome.result.pack_folder, pack_.string());
            EXPECT_FALSE(outcome.error.empty());
        } catch (const std::exception&) {
            thrown = true;
        }
        // Whichever way the run ends, the record counts 4 earlier images plus image 5, keeps the
        // first date, and the lock file is gone.
        EXPECT_EQ(thrown, c.front_end == EarlyEnd::Throw);
        const Json record = loads_json(read_text(pack_ / "metadata.json"));
        EXPECT_EQ(record["generated_images"], 5);
        EXPECT_EQ(record["date"], "2021-03-04");
        EXPECT_FALSE(fs::exists(pack_ / PACK_LOCK_FILE_NAME));
    }
    // The callback refers to the loop's case, so it is cleared once the loop is over.
    service_.before_answer = nullptr;
}

TEST_F(PackFinishing, AnAbandonedFinishingRunCountsWhatThePackHolds) {
    make_pack({"", 6, 1, {0, 1, 2, 3}, {}, true, {4, 5}});
    // Image 6 stays in flight for good: never opened, so the abandoned request never comes
    // back to anything this test owns.
    struct Hold {
        std::mutex mutex;
        std::condition_variable never;
    };
    // Allocated with new and never freed, so the request left blocked on it keeps a valid mutex
    // and condition variable after the fixture is gone.
    auto* hold = new Hold;
    service_.before_answer = [hold](const std::string& prompt) {
        if (prompt == "p6") {
            std::unique_lock lock(hold->mutex);
            // The predicate is always false, so this wait never returns.
            hold->never.wait(lock, [] { return false; });
        }
    };
    BatchCancellation cancellation;
    BatchOptions options;
    options.cancellation = &cancellation;
    // With two jobs, p6 is in flight when image 5 (prompt_index 5) is reported; stopping and then
    // abandoning lets the run return without waiting for p6.
    options.on_image = [&](const ImageEvent& image, int, int) {
        if (image.prompt_index == 5) {
            // A second Ctrl+C.
            cancellation.stop();
            cancellation.abandon();
        }
    };

    const BatchOutcome outcome = run(finishing(6, 1), 2, options);

    EXPECT_TRUE(outcome.abandoned);
    EXPECT_EQ(outcome.result.generated, 1);
    // The abandoned run still records what the pack holds: 4 earlier images plus image 5.
    EXPECT_EQ(loads_json(read_text(pack_ / "metadata.json"))["generated_images"], 5);
}

// Temporary files named like the writers' own, 30 minutes old, are removed when a run takes the
// pack. A fresh one with the same pattern is kept, and .notes.txt is kept although it is old,
// because it does not follow that pattern.
TEST_F(PackFinishing, LeftoversOfAKilledRunGoWhenARunTakesThePack) {
    make_pack({"", 2, 1, {0}, {}, true, {1}});
    const std::string hex(32, 'a');
    const fs::path old_image_temp = pack_ / (".image_002.png." + hex + ".tmp");
    const fs::path old_record_temp = pack_ / ("metadata.json." + hex + ".tmp");
    const fs::path fresh_image_temp = pack_ / (".image_002.png." + std::string(32, 'b') + ".tmp");
    const fs::path look_alike = pack_ / ".notes.txt";
    for (const fs::path& file : {old_image_temp, old_record_temp, fresh_image_temp, look_alike}) {
        test::write_bytes(file, "left over");
    }
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::minutes(30);
    for (const fs::path& file : {old_image_temp, old_record_temp, look_alike}) {
        fs::last_write_time(file, long_ago);
    }

    EXPECT_EQ(run(finishing(2, 1)).result.generated, 1);

    EXPECT_FALSE(fs::exists(old_image_temp));
    EXPECT_FALSE(fs::exists(old_record_temp));
    // A save running right now may own a fresh one; other files are not ours to remove.
    EXPECT_TRUE(fs::exists(fresh_image_temp));
    EXPECT_TRUE(fs::exists(look_alike));
}

// metadata.json is a symlink to a file outside the pack. The run replaces the link with a regular
// file holding the new record (2 images), and the link's target keeps its bytes.
TEST_F(PackFinishing, ARecordThatIsALinkIsReplacedNotWrittenThrough) {
    make_pack({"", 2, 1, {0}, {}, false, {1}});
    const fs::path elsewhere = output_ / "somebody_elses.json";
    test::write_bytes(elsewhere, "precious");
    fs::create_symlink(elsewhere, pack_ / "metadata.json");

    const BatchOutcome outcome = run(finishing(2, 1));

    EXPECT_EQ(outcome.result.generated, 1);
    EXPECT_EQ(test::read_bytes(elsewhere), "precious");
    EXPECT_FALSE(fs::is_symlink(pack_ / "metadata.json"));
    EXPECT_EQ(loads_json(read_text(pack_ / "metadata.json"))["generated_images"], 2);
}

}  // namespace
}  // namespace orvanta
