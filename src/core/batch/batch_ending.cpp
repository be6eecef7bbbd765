#include "core/batch/batch_ending.h"

namespace orvanta {

BatchEndingPlan plan_batch_ending(BatchEndKind how, bool finishing_pack, EarlyEnd front_end,
                                  bool saved_this_run) {
    BatchEndingPlan plan;
    const bool early = how == BatchEndKind::KeyRejected || how == BatchEndKind::Failed;
    const bool throws = front_end == EarlyEnd::Throw;
    // The terminal's way reports an early end in the outcome, unless a failure of no known kind
    // ended the batch before it saved anything: then there is no batch to report on.
    const bool thrown = throws || (how == BatchEndKind::Failed && !saved_this_run);
    // A pack that is finished is never removed, and its record always counts what it holds:
    // this run's images are only the ones it was missing. It is rewritten whenever this run
    // changed the pack, and after a run that went to its end, however that ended.
    if (finishing_pack) {
        if (saved_this_run || how == BatchEndKind::RanToEnd) {
            plan.record = RecordCount::HeldByPack;
        }
        plan.throw_failure = early && thrown;
        return plan;
    }
    // A new pack holds only this run's images. One that got none goes again after a rejected
    // key, and after any early end in the terminal's way; the window keeps it after a failure
    // of no known kind, which its status line then names. After a rejected key the window's
    // way writes no record even when images were saved: the pack is left as the key left it.
    if (early && !saved_this_run) {
        plan.remove_pack = how == BatchEndKind::KeyRejected || !throws;
        plan.throw_failure = thrown;
        return plan;
    }
    const bool window_after_refusal = throws && how == BatchEndKind::KeyRejected;
    plan.record = window_after_refusal ? RecordCount::None : RecordCount::SavedThisRun;
    plan.throw_failure = early && thrown;
    return plan;
}

}  // namespace orvanta
