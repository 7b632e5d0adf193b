#include <exception>
#include <iostream>

#include "cli/app.hpp"
#include "error.hpp"

int main(int argc, char** argv) {
    auto app = morvane::cli::make_app();
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Success and a call for help end the run well; every other one is a usage error.
        return app->exit(e) == 0 ? 0 : 2;
    } catch (const morvane::cli::Aborted&) {
        std::cerr << "Aborted!\n";
        return 1;
    } catch (const morvane::UsageError& e) {
        std::cerr << "Error: " << e.what() << '\n';
        return 2;
    } catch (const morvane::Error& e) {
        std::cerr << "Error: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // A fault of the program itself (out of memory, a library's own exception) still ends
        // with a message and a failure status instead of an abort.
        std::cerr << "Error: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
