#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/batch/batch_driver.h"
#include "pack_files.h"
#include "routed_stand_in.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

using test::ArrivalGate;
using test::Latch;
using test::RoutedStandIn;

// The batch with several requests in flight, through the real adapter and the local stand-in.
class BatchDriver : public testing::Test {
  protected:
    // Fills a batch for prompts p1..pN under project "Demo", and `jobs` overrides whatever the
    // options held. The output folder is kept in outputs_, so a pack stays readable after run
    // returns.
    BatchOutcome run(int prompt_count, int variations, int jobs, BatchOptions options = {}) {
        BatchRequest batch;
        batch.prompts = RoutedStandIn::prompts(prompt_count);
        outputs_.push_back(std::make_unique<test::TempFolder>());
        batch.output_folder = outputs_.back()->path().string();
        batch.project_name = "Demo";
        batch.provider = "OpenRouter";
        batch.model = test::ROUTED_MODEL;
        batch.api_key = "sk-parallel";
        batch.aspect_ratio = "1:1";
        batch.variations = variations;
        batch.style = "None";
        options.jobs = jobs;
        return run_image_batch(
            routed_.registry, [this](int seconds) { pauses_.push_back(seconds); }, batch, options);
    }

    std::vector<std::unique_ptr<test::TempFolder>> outputs_;
    RoutedStandIn routed_;
    std::vector<int> pauses_;
};

// The comparison is order-sensitive: two lists match only if they have the same length and each
// pair at the same position agrees on prompt, variation, preview and error.
bool same_failures(const std::vector<GenerationFailure>& a,
                   const std::vector<GenerationFailure>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].prompt_index != b[i].prompt_index ||
            a[i].variation_index != b[i].variation_index ||
            a[i].prompt_preview != b[i].prompt_preview || a[i].error != b[i].error) {
            return false;
        }
    }
    return true;
}

TEST_F(BatchDriver, SixJobsWriteTheSamePackAsOne) {
    routed_.answer_images(12);
    // 12 prompts times 2 variations is 24 images. p3 and p8 fail in both variations, which leaves
    // 20 generated and 4 failed.
    routed_.answer_error("p3", 400, "Prompt refused");
    routed_.answer_error("p8", 503, "Busy");

    const auto one = run(12, 2, 1);
    const auto six = run(12, 2, 6);

    for (const auto* outcome : {&one, &six}) {
        EXPECT_EQ(outcome->result.generated, 20);
        EXPECT_EQ(outcome->result.failed, 4);
        EXPECT_EQ(outcome->result.total_images, 24);
        EXPECT_FALSE(outcome->key_rejected);
        EXPECT_FALSE(outcome->stopped);
        EXPECT_EQ(outcome->not_requested, 0);
        // Batch order, whatever order the images finished in.
        ASSERT_EQ(outcome->result.failures.size(), 4u);
        const std::vector<std::pair<int, int>> expected{{3, 1}, {3, 2}, {8, 1}, {8, 2}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome->result.failures[i].prompt_index, expected[i].first);
            EXPECT_EQ(outcome->result.failures[i].variation_index, expected[i].second);
        }
    }
    EXPECT_TRUE(same_failures(one.result.failures, six.result.failures));
    EXPECT_EQ(one.result.last_error, six.result.last_error);
    EXPECT_EQ(one.result.failure_summary(), six.result.failure_summary());

    const auto one_files = test::pack_contents(one.result.pack_folder);
    EXPECT_EQ(one_files, test::pack_contents(six.result.pack_folder));
    EXPECT_EQ(one_files.size(), 22u);  // 20 images, prompts.txt, metadata.json
    EXPECT_EQ(one_files.at("image_001_02.png"), RoutedStandIn::image_for("p1"));
    EXPECT_EQ(one_files.count("image_003_01.png"), 0u);
    EXPECT_EQ(test::metadata_of(six.result.pack_folder)["generated_images"], 20);
    // The same retry rule: four attempts for each failed image, whatever the jobs.
    EXPECT_EQ(routed_.requests_for("p3"), 2 * 2 * 4);
    // A failed image pauses three times, once between each of its four attempts, so 2 runs × 4
    // failed images × 3 pauses = 24.
    EXPECT_EQ(pauses_.size(), 2u * 4u * 3u);
}

TEST_F(BatchDriver, SixRequestsAreInFlightAtOnce) {
    routed_.answer_images(6);
    // Holds every request until six have arrived: it returns only if six ran side by side.
    ArrivalGate gate(6);
    // If fewer than six requests could run at once, the gate would never release and the test
    // would hang rather than fail.
    routed_.before_request = [&](const std::string&) { gate.arrive(); };

    const auto outcome = run(6, 1, 6);

    EXPECT_EQ(outcome.result.generated, 6);
}

TEST_F(BatchDriver, RejectedKeyStopsNewRequestsAndInFlightOnesCount) {
    routed_.answer_images(24);
    routed_.answer_error("p5", 401, "Invalid API key");
    // The gate ensures that the first six requests are all in flight before p5's rejection can end
    // anything.
    ArrivalGate gate(6);
    Latch rejected;
    int in_flight_when_rejected = -1;
    routed_.before_request = [&](const std::string& prompt) {
        gate.arrive();
        if (prompt != "p5") {
            rejected.wait();  // the others finish only after the rejection was recorded
        }
    };
    BatchOptions options;
    options.on_key_rejected = [&](const std::string&, int in_flight) {
        in_flight_when_rejected = in_flight;
        rejected.open();
    };

    const auto outcome = run(24, 1, 6, options);

    EXPECT_TRUE(outcome.key_rejected);
    // When the key is rejected, p5 is done and the other five are held on the latch, so five are
    // in flight. They still finish, and their five images count.
    EXPECT_EQ(in_flight_when_rejected, 5);
    EXPECT_EQ(outcome.result.generated, 5);
    EXPECT_EQ(outcome.result.failed, 0);
    // 24 prompts minus the 6 that were sent.
    EXPECT_EQ(outcome.not_requested, 18);
    EXPECT_EQ(routed_.request_count(), 6);
    for (const char* prompt : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
        EXPECT_EQ(routed_.requests_for(prompt), 1) << prompt;
    }
    ASSERT_FALSE(outcome.result.pack_folder.empty());
    const auto files = test::pack_contents(outcome.result.pack_folder);
    // With one variation, the file names carry no variation suffix.
    EXPECT_EQ(files.count("image_005.png"), 0u);
    EXPECT_EQ(files.at("image_006.png"), RoutedStandIn::image_for("p6"));
    EXPECT_EQ(test::metadata_of(outcome.result.pack_folder)["generated_images"], 5);
}

TEST_F(BatchDriver, KeyRejectedBeforeAnyImageLeavesNoPackFolder) {
    for (const auto& prompt : RoutedStandIn::prompts(8)) {
        routed_.answer_error(prompt, 401, "Invalid API key");
    }

    // With four jobs, at most four requests can be sent before the first rejection stops new ones.
    const auto outcome = run(8, 1, 4);

    EXPECT_TRUE(outcome.key_rejected);
    EXPECT_EQ(outcome.result.generated, 0);
    EXPECT_TRUE(outcome.result.pack_folder.empty());
    EXPECT_LE(routed_.request_count(), 4);
    // The project folder must exist, since is_empty would throw otherwise, and it must stay empty
    // because no pack folder is made without an image.
    EXPECT_TRUE(std::filesystem::is_empty(outputs_.back()->path() / "Demo"));
}

TEST_F(BatchDriver, StopLetsRequestsInFlightFinishAndWritesMetadata) {
    routed_.answer_images(24);
    ArrivalGate gate(6);
    BatchCancellation cancellation;
    routed_.before_request = [&](const std::string& prompt) {
        // Stop is asked while all six requests are held at the gate. All six are therefore already
        // in flight and finish, and the other 18 are never sent.
        gate.arrive();
        if (prompt == "p1") {
            cancellation.stop();
        }
    };
    BatchOptions options;
    options.cancellation = &cancellation;

    const auto outcome = run(24, 1, 6, options);

    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.abandoned);
    EXPECT_EQ(outcome.result.generated, 6);
    EXPECT_EQ(outcome.not_requested, 18);
    EXPECT_EQ(routed_.request_count(), 6);
    const auto files = test::pack_contents(outcome.result.pack_folder);
    for (int k = 1; k <= 6; ++k) {
        const std::string name = "image_00" + std::to_string(k) + ".png";
        ASSERT_EQ(files.count(name), 1u) << name;
        EXPECT_EQ(files.at(name), RoutedStandIn::image_for("p" + std::to_string(k))) << name;
    }
    EXPECT_EQ(test::metadata_of(outcome.result.pack_folder)["generated_images"], 6);
}

TEST_F(BatchDriver, AbandonReturnsWithoutWaitingForRequestsInFlight) {
    routed_.answer_images(6);
    ArrivalGate gate(3);
    BatchCancellation cancellation;
    Latch two_saved;
    // Never opened: the abandoned request stays held until the test program ends.
    auto* never = new Latch;
    // never is captured by value and lives on the heap, so the held request thread blocks on a
    // latch that outlives the test's locals.
    routed_.before_request = [&, never](const std::string& prompt) {
        gate.arrive();
        if (prompt == "p1") {
            cancellation.stop();
        }
        if (prompt == "p3") {
            never->wait();
        }
    };
    BatchOptions options;
    options.cancellation = &cancellation;
    // finished counts the images done so far; the second one lets the abandoner proceed.
    options.on_image = [&](const ImageEvent&, int finished, int) {
        if (finished == 2) {
            two_saved.open();
        }
    };
    // Abandons from another thread once p1 and p2 are saved while p3 is still held, so run has to
    // return without waiting for it.
    std::thread abandoner([&] {
        two_saved.wait();
        cancellation.abandon();
    });

    const auto outcome = run(6, 1, 3, options);
    abandoner.join();

    EXPECT_TRUE(outcome.abandoned);
    // Only p1 and p2 are saved: p1's hook asked to stop before any further request was sent, and
    // p3 never ends.
    EXPECT_EQ(outcome.result.generated, 2);
    EXPECT_EQ(test::metadata_of(outcome.result.pack_folder)["generated_images"], 2);
    EXPECT_EQ(test::png_count(outcome.result.pack_folder), 2);
    // The abandoned request stays held before it reaches the stand-in, which may go now.
}

}  // namespace
}  // namespace orvanta
