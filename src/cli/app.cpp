#include "cli/app.hpp"

#include <iostream>

namespace morvane::cli {

std::unique_ptr<CLI::App> make_app() {
    auto app = std::make_unique<CLI::App>("morvane CLI", "morvane");
    auto version = std::make_shared<bool>(false);
    app->add_flag("--version", *version, "Show the installed version.");
    app->callback([version] {
        if (*version) std::cout << k_version_line << '\n';
    });
    return app;
}

void confirm(std::string_view) {}

}  // namespace morvane::cli
