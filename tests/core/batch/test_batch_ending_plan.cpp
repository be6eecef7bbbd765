// Every way a batch can end, for a new pack and for one being finished, in the window's way
// and the terminal's: which record the pack gets, whether it goes, whether the failure is
// thrown.

#include <gtest/gtest.h>

#include <string>

#include "core/batch/batch_ending.h"

namespace orvanta {
namespace {

using K = BatchEndKind;
using R = RecordCount;
constexpr EarlyEnd WINDOW = EarlyEnd::Throw;
constexpr EarlyEnd TERMINAL = EarlyEnd::Report;
constexpr bool NEW = false;
constexpr bool FINISHING = true;

struct Row {
    K how;
    bool finishing;
    EarlyEnd front_end;
    bool saved;
    R record;
    bool remove;
    bool thrown;
};

std::string describe(const Row& r) {
    const char* hows[] = {"ran to its end", "abandoned", "key rejected", "failed"};
    return std::string(hows[static_cast<int>(r.how)]) + (r.finishing ? ", finishing" : ", new") +
           (r.front_end == WINDOW ? ", window" : ", terminal") +
           (r.saved ? ", saved images" : ", saved none");
}

TEST(BatchEndingPlan, EveryEndingLeavesThePackAsItShould) {
    const Row rows[] = {
        // how             pack       front     saved  record            remove thrown
        {K::RanToEnd, NEW, WINDOW, true, R::SavedThisRun, false, false},
        {K::RanToEnd, NEW, WINDOW, false, R::SavedThisRun, false, false},
        {K::RanToEnd, NEW, TERMINAL, true, R::SavedThisRun, false, false},
        {K::RanToEnd, NEW, TERMINAL, false, R::SavedThisRun, false, false},
        {K::RanToEnd, FINISHING, WINDOW, true, R::HeldByPack, false, false},
        {K::RanToEnd, FINISHING, WINDOW, false, R::HeldByPack, false, false},
        {K::RanToEnd, FINISHING, TERMINAL, true, R::HeldByPack, false, false},
        {K::RanToEnd, FINISHING, TERMINAL, false, R::HeldByPack, false, false},

        {K::Abandoned, NEW, TERMINAL, true, R::SavedThisRun, false, false},
        {K::Abandoned, NEW, TERMINAL, false, R::SavedThisRun, false, false},
        {K::Abandoned, FINISHING, TERMINAL, true, R::HeldByPack, false, false},
        {K::Abandoned, FINISHING, TERMINAL, false, R::None, false, false},
        {K::Abandoned, FINISHING, WINDOW, true, R::HeldByPack, false, false},

        // A new pack after a rejected key: the window's way writes no record; a pack without
        // an image goes.
        {K::KeyRejected, NEW, WINDOW, true, R::None, false, true},
        {K::KeyRejected, NEW, WINDOW, false, R::None, true, true},
        {K::KeyRejected, NEW, TERMINAL, true, R::SavedThisRun, false, false},
        {K::KeyRejected, NEW, TERMINAL, false, R::None, true, false},
        // A pack being finished is never removed, and counts what it holds once it changed.
        {K::KeyRejected, FINISHING, WINDOW, true, R::HeldByPack, false, true},
        {K::KeyRejected, FINISHING, WINDOW, false, R::None, false, true},
        {K::KeyRejected, FINISHING, TERMINAL, true, R::HeldByPack, false, false},
        {K::KeyRejected, FINISHING, TERMINAL, false, R::None, false, false},

        {K::Failed, NEW, WINDOW, true, R::SavedThisRun, false, true},
        // The window keeps a pack a failure of no known kind left empty: its status names it.
        {K::Failed, NEW, WINDOW, false, R::None, false, true},
        {K::Failed, NEW, TERMINAL, true, R::SavedThisRun, false, false},
        {K::Failed, NEW, TERMINAL, false, R::None, true, true},
        {K::Failed, FINISHING, WINDOW, true, R::HeldByPack, false, true},
        {K::Failed, FINISHING, WINDOW, false, R::None, false, true},
        {K::Failed, FINISHING, TERMINAL, true, R::HeldByPack, false, false},
        {K::Failed, FINISHING, TERMINAL, false, R::None, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(describe(r));
        const BatchEndingPlan plan = plan_batch_ending(r.how, r.finishing, r.front_end, r.saved);
        EXPECT_EQ(plan.record, r.record);
        EXPECT_EQ(plan.remove_pack, r.remove);
        EXPECT_EQ(plan.throw_failure, r.thrown);
    }
}

}  // namespace
}  // namespace orvanta
