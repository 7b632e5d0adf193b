#include <iostream>

#include "cli/app.hpp"
#include "error.hpp"

int main(int argc, char** argv) {
    auto app = morvane::cli::make_app();
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app->exit(e);
    } catch (const morvane::UsageError& e) {
        std::cerr << "Error: " << e.what() << '\n';
        return 2;
    } catch (const morvane::Error& e) {
        std::cerr << "Error: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
