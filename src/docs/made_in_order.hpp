#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <vector>

#include "parallel/ordered.hpp"

namespace morvane::docs {

// Runs make(i) for every i in [0, count) on `jobs` threads and gives the results in the order of i;
// when some fail, the error of the first of them in that order is rethrown, whatever the number
// of threads. For many small steps whose results are all kept: each thread takes a run of them at
// a time, where handing each result over on its own would cost more than the step.
template <class Make>
auto made_in_order(std::size_t count, unsigned jobs, const Make& make) {
    std::vector<std::invoke_result_t<const Make&, std::size_t>> results(count);
    std::vector<std::exception_ptr> errors(count);
    parallel::for_each(count, jobs, [&](std::size_t i) {
        try {
            results[i] = make(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    return results;
}

}  // namespace morvane::docs
