/*
 * Sums reported costs into a locked total. Each thread's reports go to a thread-local sink that
 * ReportedCostScope sets and then restores, so nested scopes unwind in reverse order.
 */
#include "core/providers/reported_cost.h"

#include <cmath>
#include <cstdio>

namespace orvanta {

namespace {

thread_local ReportedCost* current_sink = nullptr;

}  // namespace

void ReportedCost::add(double usd) {
    const std::lock_guard lock(_mutex);
    // A first add of 0.0 still makes total() hold a value, not nothing.
    _total = _total.value_or(0.0) + usd;
}

std::optional<double> ReportedCost::total() const {
    const std::lock_guard lock(_mutex);
    return _total;
}

ReportedCostScope::ReportedCostScope(ReportedCost* sink) : _previous(current_sink) {
    current_sink = sink;
}

ReportedCostScope::~ReportedCostScope() {
    current_sink = _previous;
}

void report_cost(double usd) {
    if (current_sink != nullptr && std::isfinite(usd) && usd >= 0.0) {
        current_sink->add(usd);
    }
}

std::string format_cost(double usd) {
    char text[64];
    std::snprintf(text, sizeof text, "$%.4f", usd);
    return text;
}

}  // namespace orvanta
