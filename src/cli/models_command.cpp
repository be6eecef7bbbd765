#include "cli/models_command.h"

#include <string>
#include <vector>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/image_options.h"
#include "core/catalogue/style_enhancer.h"
#include "core/catalogue/user_models.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/settings/settings.h"
#include "core/text/json_text.h"

namespace orvanta::cli {

namespace {

// One model as its service's adapter sends it.
struct ModelRow {
    std::string service;
    std::string name;
    std::string id;
    ModelEndpoint endpoint = ModelEndpoint::images;
    // The identifier comes from the user's file (a new name or a redefined built-in one).
    bool user = false;
};

std::vector<ModelRow> model_rows() {
    std::vector<ModelRow> rows;
    for (const auto& service : PROVIDER_OPTIONS) {
        for (const auto& name : get_models_for_provider(service)) {
            ModelRow row{service,
                         name,
                         {},
                         ModelEndpoint::images,
                         find_user_model(service, name).has_value()};
            if (service == providers::openrouter::SERVICE_NAME) {
                auto resolved = providers::openrouter::resolve(name);
                row.id = std::move(resolved.id);
                row.endpoint = resolved.endpoint;
            } else {
                row.id = providers::openai::resolve_model(name);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

void load_model_catalogue(const std::filesystem::path& home_dir, std::ostream& err) {
    if (const auto ignored = load_user_models(settings_folder(home_dir))) {
        err << *ignored << '\n';
    }
}

void list_models(std::ostream& out) {
    const std::vector<ModelRow> rows = model_rows();
    out << "Services and models (display name, then the id sent):\n";
    for (const auto& service : PROVIDER_OPTIONS) {
        out << "  " << service << (service == DEFAULT_PROVIDER ? " (default)" : "") << '\n';
        for (const auto& row : rows) {
            if (row.service == service) {
                out << "    " << row.name << "  " << row.id << (row.user ? "  (user)" : "") << '\n';
            }
        }
    }
    out << "Styles:\n";
    for (const auto& style : STYLE_OPTIONS) {
        out << "  " << style << (style == DEFAULT_STYLE ? " (default)" : "") << '\n';
    }
    out << "Sizes:\n";
    for (const auto size : IMAGE_SIZE_OPTIONS) {
        out << "  " << size << (size == DEFAULT_IMAGE_SIZE ? " (default)" : "") << '\n';
    }
    out << "Variations:\n";
    for (const int count : VARIATION_OPTIONS) {
        out << "  " << count << (count == DEFAULT_VARIATION_COUNT ? " (default)" : "") << '\n';
    }
}

void list_models_json(std::ostream& out) {
    Json list = Json::array();
    for (const auto& row : model_rows()) {
        list.push_back(Json{{"service", row.service},
                            {"name", row.name},
                            {"id", row.id},
                            {"endpoint", std::string(endpoint_name(row.endpoint))},
                            {"source", row.user ? "user" : "built-in"}});
    }
    out << dumps_json(list, 2) << '\n';
}

}  // namespace orvanta::cli
