#pragma once

#include <ostream>

namespace orvanta::cli {

// `orvanta-cli models`: services with their models and ids, styles, sizes, variation counts.
void list_models(std::ostream& out);

}  // namespace orvanta::cli
