/*
 * Checks the ordering, threading and failure rules of for_each_ordered and made_in_order under
 * several job counts. The producing lambda takes an item's index and may run on another thread,
 * while the consuming lambda appends to plain local variables without a lock, so these tests rely
 * on consumption staying on the calling thread. Failures are thrown at chosen indexes, and the
 * producers' messages carry the index, so the expected text tells which of two exceptions won.
 */
#include "parallel/ordered.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/support.hpp"

namespace morvane::parallel {
namespace {

// Later items finish first, so that only the pool's ordering puts them back in sequence.
void uneven_delay(std::size_t i) {
    // 7919 leaves 2 when divided by 13, so the delays are multiples of 50 from 0 to 600
    // microseconds: item 6 sleeps 600 and item 7 only 50, which lets 7 overtake 6 when several
    // threads run.
    std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
}

TEST(ForEachOrdered, HandsResultsOverInInputOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    for (const unsigned jobs : {1u, 2u, 8u}) {
        // A count of 0 must give no consumer call at all, and a count of 1 leaves fewer items than
        // jobs when there are 2 or 8 of them.
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{500}}) {
            std::vector<std::string> seen;
            for_each_ordered(
                count, jobs,
                [](std::size_t i) {
                    uneven_delay(i);
                    return std::to_string(i);
                },
                [&](std::size_t i, std::string result) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(result, std::to_string(i));
                    seen.push_back(std::move(result));
                });
            // A fatal check, because the loop below indexes seen up to count and would read past
            // its end if results were lost.
            ASSERT_EQ(seen.size(), count) << jobs << " jobs";
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i], std::to_string(i)) << jobs << " jobs";
        }
    }
}

TEST(ForEachOrdered, WithOneJobRunsEveryItemOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    for_each_ordered(
        5, 1,
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(i);
            return i;
        },
        [&](std::size_t i, std::size_t) { order.push_back(100 + i); });
    // Consumption of item i is logged as 100 + i, so 0, 100, 1, 101 shows that each result is
    // handed over before the next item is produced.
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 100, 1, 101, 2, 102, 3, 103, 4, 104}));
}

TEST(ForEachOrdered, AFailingItemIsRethrownAfterTheItemsBeforeItAreConsumed) {
    for (const unsigned jobs : {1u, 3u, 16u}) {
        // The cases are a failure with nothing before it, one in the middle, and one at the last
        // index, where failing + 5 is 204 and thus outside the 200 items.
        for (const std::size_t failing : {std::size_t{0}, std::size_t{37}, std::size_t{199}}) {
            std::vector<std::size_t> consumed;
            EXPECT_THROW_MSG(for_each_ordered(
                                 200, jobs,
                                 [&](std::size_t i) {
                                     // For 37 and 42 the delays are 450 and 300 microseconds.
                                     uneven_delay(i);
                                     // A later item fails too, and sooner: the earlier one wins.
                                     if (i == failing || i == failing + 5)
                                         throw std::runtime_error("item " + std::to_string(i));
                                     return i;
                                 },
                                 [&](std::size_t i, std::size_t) { consumed.push_back(i); }),
                             std::runtime_error, "item " + std::to_string(failing));
            ASSERT_EQ(consumed.size(), failing) << jobs << " jobs";
            for (std::size_t i = 0; i < failing; ++i)
                EXPECT_EQ(consumed[i], i);
        }
    }
}

TEST(ForEachOrdered, AFailingConsumerStopsTheRun) {
    for (const unsigned jobs : {1u, 4u}) {
        std::size_t last = 0;
        EXPECT_THROW_MSG(for_each_ordered(
                             1000, jobs, [](std::size_t i) { return i; },
                             [&](std::size_t i, std::size_t) {
                                 // Stored before the throw, so last ends at 10 only if item 10 was
                                 // the final one consumed; a later call would overwrite it.
                                 last = i;
                                 if (i == 10)
                                     throw std::runtime_error("cannot write");
                             }),
                         std::runtime_error, "cannot write");
        EXPECT_EQ(last, 10u);
    }
}

// Every item runs; of several failures, the first in input order is the one rethrown, whichever
// thread met it first.
TEST(MadeInOrder, GivesResultsInInputOrderAndTheFirstFailureOfThatOrder) {
    for (const unsigned jobs : {1u, 3u, 16u}) {
        const std::vector<std::size_t> made = made_in_order(300, jobs, [](std::size_t i) {
            uneven_delay(i);
            return i * 2;
        });
        ASSERT_EQ(made.size(), 300u);
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i], i * 2) << jobs << " jobs";
        EXPECT_THROW_MSG(
            made_in_order(300, jobs,
                          [](std::size_t i) {
                              // The later failure comes at once, the earlier late.
                              if (i == 250)
                                  throw std::runtime_error("item 250");
                              if (i == 40) {
                                  // The other items return at once, so 5 milliseconds give the
                                  // remaining threads time to reach item 250 and fail there first.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                  throw std::runtime_error("item 40");
                              }
                              return i;
                          }),
            std::runtime_error, "item 40");
    }
}

TEST(AvailableCores, IsAtLeastOne) {
    EXPECT_GE(available_cores(), 1u);
}

}  // namespace
}  // namespace morvane::parallel
