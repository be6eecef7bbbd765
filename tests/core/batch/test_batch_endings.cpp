// How a batch ends when something other than an image fails: a rejected key or denied access,
// an unexpected failure after images were saved, no thread to be had, a front end that stops
// the batch from its own callback, and a service that says when to come back. Both drivers:
// the window's one image at a time and the one with several requests in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/batch/batch_driver.h"
#include "core/batch/image_generator.h"
#include "core/pack/pack_lock.h"
#include "core/providers/adapters/shared.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/reported_cost.h"
#include "core/text/json_text.h"
#include "core/text/text_encoding.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

const std::string ACCESS_DENIED =
    "❌ Access denied: Your organization must be verified to use the model `gpt-image-1`.";

// A service whose answer to each prompt is scripted; by default the image is saved. Calls may
// come from several threads.
class ScriptedService {
  public:
    // Called with the prompt and how many times it was asked for so far (from 1).
    std::function<void(const std::string& prompt, int attempt)> behaviour;

    ProviderRegistry registry() {
        ProviderRegistry r;
        r["Fake"] = ProviderAdapter{
            true, [this](const std::string& prompt, const fs::path& path, const std::string&,
                         const std::string&, const std::string&, const std::string&) {
                int attempt = 0;
                {
                    const std::lock_guard lock(mutex_);
                    attempt = ++attempts_[prompt];
                    started_.push_back(prompt);
                }
                changed_.notify_all();
                if (behaviour) {
                    behaviour(prompt, attempt);
                }
                write_image_bytes(path, test::fake_png(100));
            }};
        return r;
    }

    // Forgets the requests made so far.
    void reset() {
        const std::lock_guard lock(mutex_);
        attempts_.clear();
        started_.clear();
    }
    // Waits up to `limit` for a request of `prompt` to start; false when none did.
    bool wait_for_start(const std::string& prompt, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return attempts_.count(prompt) > 0; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> attempts_;
    std::vector<std::string> started_;
};

class BatchEndings : public testing::Test {
  protected:
    BatchEndings() : registry_(service_.registry()) {}

    BatchRequest request(int prompts) const {
        BatchRequest batch;
        for (int k = 1; k <= prompts; ++k) {
            batch.prompts.push_back("p" + std::to_string(k));
        }
        batch.output_folder = output_.path().string();
        batch.project_name = "Demo";
        batch.provider = "Fake";
        batch.model = "SDXL";
        batch.api_key = "sk-test";
        batch.aspect_ratio = "1:1";
        batch.variations = 1;
        batch.style = "None";
        return batch;
    }

    BatchOutcome run_parallel(int prompts, BatchOptions options,
                              const ProviderRegistry* registry = nullptr) {
        options.on_status = [this](const std::string& s) {
            const std::lock_guard lock(mutex_);
            statuses_.push_back(s);
        };
        return run_image_batch(
            registry != nullptr ? *registry : registry_,
            [this](int seconds) {
                {
                    const std::lock_guard lock(mutex_);
                    pauses_.push_back(seconds);
                }
                if (during_pause_) {
                    during_pause_(seconds);
                }
            },
            request(prompts), options);
    }

    BatchGenerationResult run_one_at_a_time(int prompts) {
        const ImageGeneratorService generator(registry_, [this](int s) { pauses_.push_back(s); });
        const BatchRequest batch = request(prompts);
        return generator.generate_batch(
            batch.prompts, batch.output_folder, batch.project_name, batch.provider, batch.model,
            batch.api_key, batch.aspect_ratio, batch.variations, batch.style,
            [this](const std::string& s) { statuses_.push_back(s); }, [](int, int) {});
    }

    std::vector<fs::path> packs() const {
        std::vector<fs::path> found;
        if (fs::exists(output_ / "Demo")) {
            for (const auto& entry : fs::directory_iterator(output_ / "Demo")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    static int generated_in_metadata(const fs::path& pack) {
        return loads_json(read_text(pack / "metadata.json"))["generated_images"].get<int>();
    }

    test::TempFolder output_;
    ScriptedService service_;
    ProviderRegistry registry_;
    std::mutex mutex_;
    std::vector<std::string> statuses_;
    std::vector<int> pauses_;
    std::function<void(int)> during_pause_;
};

TEST_F(BatchEndings, AnUnexpectedFailureAfterASavedImageKeepsThePacksRecord) {
    service_.behaviour = [](const std::string& prompt, int) {
        if (prompt == "p2") {
            throw std::runtime_error("the disk went away");
        }
    };

    // Several requests in flight: the batch ends normally, with the reason.
    BatchOptions options;
    options.jobs = 1;
    const auto outcome = run_parallel(3, options);
    EXPECT_EQ(outcome.error, "the disk went away");
    EXPECT_EQ(outcome.result.generated, 1);
    EXPECT_EQ(outcome.not_requested, 1);
    ASSERT_EQ(packs().size(), 1u);
    EXPECT_EQ(generated_in_metadata(packs()[0]), 1);
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.back(), "the disk went away");

    // One at a time: the failure still ends the window's batch, after the record is written.
    fs::remove_all(output_ / "Demo");
    EXPECT_THROW(run_one_at_a_time(3), std::runtime_error);
    ASSERT_EQ(packs().size(), 1u);
    EXPECT_EQ(generated_in_metadata(packs()[0]), 1);
}

TEST_F(BatchEndings, AnUnexpectedFailureBeforeAnySavedImageStillThrows) {
    service_.behaviour = [](const std::string&, int) { throw std::runtime_error("broken"); };
    EXPECT_THROW(run_parallel(2, {}), std::runtime_error);
    EXPECT_TRUE(packs().empty()) << "the unused pack folder is removed";
}

TEST_F(BatchEndings, DeniedAccessIsShownAsTheServiceSaidIt) {
    service_.behaviour = [](const std::string& prompt, int) {
        if (prompt == "p2") {
            throw InvalidApiKeyError(ACCESS_DENIED);
        }
    };
    std::string announced;
    BatchOptions options;
    options.on_key_rejected = [&](const std::string& message, int) { announced = message; };
    const auto outcome = run_parallel(3, options);
    EXPECT_TRUE(outcome.key_rejected);
    EXPECT_EQ(outcome.error, ACCESS_DENIED);
    EXPECT_EQ(announced, ACCESS_DENIED);
    EXPECT_EQ(statuses_.back(), ACCESS_DENIED);

    statuses_.clear();
    fs::remove_all(output_ / "Demo");
    try {
        run_one_at_a_time(3);
        ADD_FAILURE() << "the batch did not end";
    } catch (const InvalidApiKeyError& error) {
        EXPECT_EQ(error.message(), ACCESS_DENIED);
    }
    EXPECT_EQ(statuses_.back(), ACCESS_DENIED);
}

TEST_F(BatchEndings, ARejectedKeyKeepsItsStatus) {
    service_.behaviour = [](const std::string&, int) {
        throw InvalidApiKeyError(INVALID_API_KEY_STATUS);
    };
    const auto outcome = run_parallel(2, {});
    EXPECT_EQ(outcome.error, INVALID_API_KEY_STATUS);
    EXPECT_EQ(statuses_.back(), INVALID_API_KEY_STATUS);
    EXPECT_TRUE(outcome.result.pack_folder.empty());
}

TEST_F(BatchEndings, NoThreadToBeHad) {
    const auto refuse_after = [](int allowed) {
        return [allowed, started = 0](std::function<void()> body) mutable {
            if (started++ >= allowed) {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            return std::thread(std::move(body));
        };
    };

    // Fewer requests in flight than asked for still make the whole pack.
    BatchOptions some;
    some.jobs = 4;
    some.start_thread = refuse_after(1);
    const auto outcome = run_parallel(5, some);
    EXPECT_EQ(outcome.result.generated, 5);
    EXPECT_TRUE(outcome.error.empty());

    // None at all is a clear end, without a pack folder left behind.
    fs::remove_all(output_ / "Demo");
    BatchOptions none;
    none.jobs = 4;
    none.start_thread = refuse_after(0);
    try {
        run_parallel(5, none);
        ADD_FAILURE() << "the batch did not end";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Could not start the batch"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(packs().empty());
}

// A front end may end the batch from inside the batch's own news (a Ctrl+C handler that runs
// on the thread that reports, a window that closes from a progress update).
TEST_F(BatchEndings, ACallbackThatEndsTheBatchDoesNotDeadlock) {
    // An abandoned batch leaves its requests running past the test: they get a service that
    // lives as long as the process.
    static ScriptedService* const lasting_service = new ScriptedService;
    static const ProviderRegistry* const lasting =
        new ProviderRegistry(lasting_service->registry());
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandon" : "stop");
        BatchCancellation cancellation;
        BatchOptions options;
        options.jobs = 2;
        options.cancellation = &cancellation;
        int images_seen = 0;
        options.on_image = [&](const ImageEvent&, int, int) {
            ++images_seen;
            if (abandon) {
                cancellation.abandon();
            } else {
                cancellation.stop();
            }
        };
        const auto outcome = run_parallel(8, options, abandon ? lasting : nullptr);
        EXPECT_TRUE(outcome.stopped || outcome.abandoned);
        EXPECT_GT(outcome.not_requested, 0);
        if (abandon) {
            EXPECT_EQ(images_seen, 1) << "no news once the batch was abandoned";
        }
        fs::remove_all(output_ / "Demo");
    }
}

TEST_F(BatchEndings, NewsArrivesInOrderOneAtATime) {
    BatchOptions options;
    options.jobs = 4;
    std::mutex inside;
    std::vector<int> finished_counts;
    options.on_image = [&](const ImageEvent&, int finished, int) {
        // Two deliveries at once would fail to take this at once.
        ASSERT_TRUE(inside.try_lock());
        finished_counts.push_back(finished);
        inside.unlock();
    };
    const auto outcome = run_parallel(16, options);
    ASSERT_EQ(finished_counts.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(finished_counts[static_cast<std::size_t>(i)], i + 1);
    }
}

TEST_F(BatchEndings, RateLimitsThatSayWhenToComeBack) {
    const struct {
        std::optional<long> retry_after;
        int pause;
        bool announced;
    } cases[] = {
        {5, 5, true},
        {0, 0, true},
        {60, 60, true},
        {61, RETRY_DELAY_SECONDS, false},
        {3600, RETRY_DELAY_SECONDS, false},
        {std::nullopt, RETRY_DELAY_SECONDS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retry_after ? std::to_string(*c.retry_after) : "no header");
        for (const bool parallel : {false, true}) {
            SCOPED_TRACE(parallel ? "in flight" : "one at a time");
            pauses_.clear();
            statuses_.clear();
            service_.behaviour = [&](const std::string&, int attempt) {
                if (attempt == 1) {
                    std::optional<std::chrono::seconds> after;
                    if (c.retry_after) {
                        after = std::chrono::seconds(*c.retry_after);
                    }
                    throw RateLimitedError("Rate limit exceeded. Please wait and try again.",
                                           after);
                }
            };
            if (parallel) {
                run_parallel(1, {});
            } else {
                run_one_at_a_time(1);
            }
            service_.reset();
            ASSERT_EQ(pauses_, std::vector<int>{c.pause});
            const std::string waiting =
                "Rate limited: waiting " + std::to_string(c.pause) + " s before retrying…";
            const std::string retrying =
                "Retrying image 1/1 in " + std::to_string(c.pause) + "s (attempt 2/4)...";
            const auto at = [&](const std::string& text) {
                return std::find(statuses_.begin(), statuses_.end(), text) - statuses_.begin();
            };
            ASSERT_NE(at(retrying), static_cast<long>(statuses_.size()));
            if (c.announced) {
                EXPECT_EQ(at(waiting) + 1, at(retrying));
            } else {
                EXPECT_EQ(at(waiting), static_cast<long>(statuses_.size()));
            }
        }
    }
}

TEST_F(BatchEndings, NoRequestStartsBeforeTheRateLimitWindowEnds) {
    // p1 is told to come back in 7 s while p2 is in flight. p3, taken up by p2's thread once
    // p1 waits, must wait for the window's end before it asks, although a request slot is free.
    std::mutex mutex;
    std::condition_variable changed;
    bool p1_waiting = false;
    std::vector<std::string> events;
    service_.behaviour = [&](const std::string& prompt, int attempt) {
        if (prompt == "p1" && attempt == 1) {
            throw RateLimitedError("Rate limit exceeded. Please wait and try again.",
                                   std::chrono::seconds(7));
        }
        std::unique_lock lock(mutex);
        if (prompt == "p2") {
            changed.wait(lock, [&] { return p1_waiting; });
        }
        events.push_back("start " + prompt);
    };
    during_pause_ = [&](int seconds) {
        const std::lock_guard lock(mutex);
        events.push_back("pause");
        if (seconds == 7) {
            p1_waiting = true;
            changed.notify_all();
        }
    };
    BatchOptions options;
    options.jobs = 2;
    const auto outcome = run_parallel(3, options);
    EXPECT_EQ(outcome.result.generated, 3);
    // p1's own wait, then p3's request waits for what is left of the window before it asks
    // (and so may p2's, when its thread started after p1 was told to wait).
    const auto p3 = std::find(events.begin(), events.end(), "start p3");
    ASSERT_NE(p3, events.end());
    EXPECT_GE(std::count(events.begin(), p3, "pause"), 2) << testing::PrintToString(events);
    ASSERT_GE(pauses_.size(), 2u);
    EXPECT_EQ(pauses_[0], 7);
    for (const int seconds : pauses_) {
        EXPECT_GE(seconds, 1);
        EXPECT_LE(seconds, 7);
    }
}

TEST_F(BatchEndings, RequestsToldToWaitTogetherWaitAtTheSameTime) {
    // Four requests in flight are all told to come back in 30 s. They wait side by side, not
    // one after another: four waits in a row would stall the batch for two minutes.
    constexpr int REQUESTS = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    service_.behaviour = [&](const std::string&, int attempt) {
        if (attempt == 1) {
            // All four are at the service before any is told to wait.
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            changed.wait(lock, [&] { return arrived == REQUESTS; });
            throw RateLimitedError("Rate limit exceeded. Please wait and try again.",
                                   std::chrono::seconds(30));
        }
    };
    int waiting = 0;
    int entered = 0;
    int most_at_once = 0;
    during_pause_ = [&](int) {
        std::unique_lock lock(mutex);
        ++waiting;
        ++entered;
        most_at_once = std::max(most_at_once, waiting);
        changed.notify_all();
        // Stays in the wait until every request has started its own, or gives up: waits that
        // exclude each other never get there.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered >= REQUESTS; });
        --waiting;
    };
    BatchOptions options;
    options.jobs = REQUESTS;
    const auto outcome = run_parallel(REQUESTS, options);
    EXPECT_EQ(outcome.result.generated, REQUESTS);
    EXPECT_EQ(most_at_once, REQUESTS);
    // Each waited once: a window another request extended by a moment is not waited for again.
    EXPECT_EQ(pauses_, std::vector<int>(REQUESTS, 30));
}

TEST_F(BatchEndings, ANewPackIsHeldForItsWholeRun) {
    // While the batch makes its pack, another run (a `resume` of it) cannot take the pack.
    std::vector<std::string> taken;
    ProviderRegistry registry;
    registry["Fake"] = ProviderAdapter{
        true, [&](const std::string& prompt, const fs::path& path, const std::string&,
                  const std::string&, const std::string&, const std::string&) {
            try {
                const PackLock other_run(path.parent_path());
                taken.push_back(prompt);
            } catch (const PackBusyError&) {
            }
            write_image_bytes(path, test::fake_png(100));
        }};
    const auto outcome = run_parallel(2, {}, &registry);
    EXPECT_EQ(outcome.result.generated, 2);
    EXPECT_TRUE(taken.empty()) << testing::PrintToString(taken);
    // Let go at the end, and no lock file stays behind in the finished pack.
    ASSERT_FALSE(outcome.result.pack_folder.empty());
    EXPECT_FALSE(fs::exists(fs::path(outcome.result.pack_folder) / PACK_LOCK_FILE_NAME));
    EXPECT_NO_THROW(PackLock{outcome.result.pack_folder});
}

TEST_F(BatchEndings, ARecordThatCannotBeWrittenLeavesTheSavedImagesReported) {
    // The record's name is taken by a folder by the time the batch writes it (a full disk or
    // a read-only share fail the same write).
    service_.behaviour = [this](const std::string& prompt, int) {
        if (prompt == "p2") {
            for (const auto& pack : packs()) {
                fs::create_directories(pack / "metadata.json" / "in the way");
            }
        }
    };
    BatchOptions options;
    const auto outcome = run_parallel(2, options);
    EXPECT_TRUE(outcome.record_not_written);
    EXPECT_EQ(outcome.result.generated, 2);
    ASSERT_FALSE(outcome.result.pack_folder.empty());
    EXPECT_NE(outcome.error.find("metadata.json"), std::string::npos) << outcome.error;
    EXPECT_TRUE(fs::exists(fs::path(outcome.result.pack_folder) / "image_001.png"));
    EXPECT_TRUE(fs::exists(fs::path(outcome.result.pack_folder) / "image_002.png"));
}

TEST_F(BatchEndings, TheReportedCostIsSummedOverEveryAttempt) {
    // Each request reports a cent; p2's first attempt reports half a cent and then fails.
    service_.behaviour = [](const std::string& prompt, int attempt) {
        if (prompt == "p2" && attempt == 1) {
            report_cost(0.005);
            throw ImageGenerationError("Server unavailable. Please try again later.");
        }
        report_cost(0.01);
        report_cost(-1.0);  // not an amount: ignored
    };
    BatchOptions options;
    options.jobs = 2;
    const auto parallel = run_parallel(3, options);
    ASSERT_TRUE(parallel.result.cost_usd.has_value());
    EXPECT_NEAR(*parallel.result.cost_usd, 0.035, 1e-12);

    service_.reset();
    const auto one = run_one_at_a_time(3);
    ASSERT_TRUE(one.cost_usd.has_value());
    EXPECT_NEAR(*one.cost_usd, 0.035, 1e-12);

    // A service that reports nothing gives no cost at all, not a cost of zero.
    service_.reset();
    service_.behaviour = nullptr;
    EXPECT_FALSE(run_parallel(2, {}).result.cost_usd.has_value());
    EXPECT_FALSE(run_one_at_a_time(2).cost_usd.has_value());
    EXPECT_EQ(format_cost(0.035), "$0.0350");
}

}  // namespace
}  // namespace orvanta
