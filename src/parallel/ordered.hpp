#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace morvane::parallel {

// The number of cores that this process may run on (its affinity mask), at least 1.
unsigned available_cores();

// Runs work(i) for every i in [0, count) on `jobs` threads and hands each result to
// consume(i, result) on the calling thread, strictly in the order of i, so that what the consumer
// does (printing, writing files) happens as in a serial loop. At most a window of a few results
// per thread waits for its turn, which bounds the memory to that window whatever `count` is.
//
// When work(i) throws, the results before i are consumed, then its exception is rethrown here and
// no later result is consumed; when consume throws, that exception is rethrown. Either way every
// thread has ended before this returns. With jobs 1 it is the plain loop, on the calling thread.
template <class Work, class Consume>
void for_each_ordered(std::size_t count, unsigned jobs, Work&& work, Consume&& consume) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            consume(i, work(i));
        return;
    }
    using Result = std::invoke_result_t<Work&, std::size_t>;
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    const std::size_t window = std::size_t{jobs} * 4;
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable ready;  // the slot of the next item to consume is done
    std::condition_variable room;   // the window moved on, or the run stops
    std::size_t next = 0;           // the next item to start
    std::size_t limit = count;      // items from here on are not started: an earlier one failed
    std::size_t consumed = 0;       // the item whose turn it is
    bool stop = false;

    const auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            room.wait(lock, [&] { return stop || next >= limit || next < consumed + window; });
            if (stop || next >= limit)
                return;
            const std::size_t i = next++;
            lock.unlock();
            Slot slot;
            try {
                slot.result.emplace(work(i));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            lock.lock();
            if (slot.error)
                limit = std::min(limit, i + 1);
            slots[i % window] = std::move(slot);
            if (i == consumed)
                ready.notify_one();
        }
    };

    std::vector<std::thread> threads;
    const auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        room.notify_all();
        for (std::thread& t : threads)
            t.join();
    };
    try {
        const std::size_t started = std::min<std::size_t>(jobs, count);
        threads.reserve(started);
        for (std::size_t t = 0; t < started; ++t)
            threads.emplace_back(worker);
        for (std::size_t i = 0; i < count; ++i) {
            Slot slot;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return slots[i % window].done; });
                slot = std::exchange(slots[i % window], Slot{});
            }
            if (slot.error)
                std::rethrow_exception(slot.error);
            consume(i, std::move(*slot.result));
            {
                const std::lock_guard lock(mutex);
                consumed = i + 1;
            }
            room.notify_one();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Runs work(i) for every i in [0, count) on `jobs` threads, in no set order, each thread taking
// the next run of items as it is done: for many small steps whose results need no order (a stat
// of each of many files). When work throws, the items not started yet are left, and the first
// exception is rethrown here once every thread has ended. With jobs 1 it is the plain loop.
template <class Work>
void for_each(std::size_t count, unsigned jobs, Work&& work) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    constexpr std::size_t k_run = 64;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::exception_ptr error;
    const auto worker = [&] {
        for (;;) {
            const std::size_t first = next.fetch_add(k_run);
            if (first >= count)
                return;
            try {
                for (std::size_t i = first; i < std::min(count, first + k_run); ++i)
                    work(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
                next = count;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t started = std::min<std::size_t>(jobs, (count + k_run - 1) / k_run);
    threads.reserve(started);
    try {
        for (std::size_t t = 1; t < started; ++t)
            threads.emplace_back(worker);
    } catch (...) {
        next = count;
        for (std::thread& t : threads)
            t.join();
        throw;
    }
    worker();
    for (std::thread& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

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

}  // namespace morvane::parallel
