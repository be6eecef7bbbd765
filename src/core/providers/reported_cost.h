#pragma once

// What the services said the requests of a batch cost, in US dollars.
//
// A client learns the cost from an answer deep inside one request, while the batch that sums
// it sits several calls above, behind the adapter interface that only saves an image. The
// batch opens a ReportedCostScope around each attempt on the thread that makes it; the client
// calls report_cost on that same thread. Outside a scope a report goes nowhere.

#include <mutex>
#include <optional>
#include <string>

namespace orvanta {

// A running total that several request threads may add to.
class ReportedCost {
  public:
    void add(double usd);
    // Nothing when no request reported a cost.
    std::optional<double> total() const;

  private:
    mutable std::mutex _mutex;
    std::optional<double> _total;
};

// Routes this thread's reports into `sink` while it lives; scopes nest.
class ReportedCostScope {
  public:
    explicit ReportedCostScope(ReportedCost* sink);
    ~ReportedCostScope();
    ReportedCostScope(const ReportedCostScope&) = delete;
    ReportedCostScope& operator=(const ReportedCostScope&) = delete;

  private:
    ReportedCost* _previous;
};

// Adds a cost the service reported for the current request. Anything that is not a finite
// amount of at least zero is ignored: a service's answer is not trusted in shape.
void report_cost(double usd);

// "$0.0420": four decimals, as the services price images in fractions of a cent.
std::string format_cost(double usd);

}  // namespace orvanta
