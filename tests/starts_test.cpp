// SPDX-License-Identifier: MIT
// The inputs known before a search: what the constructions and the records
// of other sizes give, each costed as the program costs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "program_model.h"
#include "program_runner.h"
#include "starts.h"

namespace {

using sortcost::find_program;

// A 256-word input of 116,588 steps whose shape survives stretching: each
// element repeated keeps about 1.65 n^2.
TEST(Starts, StretchedRecordKeepsItsShape) {
    scratch_dir dir;
    ASSERT_EQ(mkdir((dir.path + "/qsort_words").c_str(), 0700), 0);
    dir.write("qsort_words/n00256.bin", file_text(STRETCHES_PATH));
    const sortcost::program_info& words = *find_program("qsort_words");
    const std::vector<record> records{{&words, 256, 1024, 116588, record_status::best_known, "m", "qsort_words/n00256.bin"}};
    for (std::uint64_t n : {512, 1024}) {
        const std::string how = "the record of 256 stretched to " + std::to_string(n) + ": each element repeated " +
                                std::to_string(n / 256) + " times";
        bool found = false;
        for (const known_input& k : from_other_sizes(words, n, records, dir.path)) {
            if (k.how != how) continue;
            found = true;
            EXPECT_EQ(k.bytes.size(), 4 * n);
            EXPECT_EQ(k.cost, sortcost::cost_of(words, k.bytes));
            EXPECT_GE(k.cost, 165 * n * n / 100);
        }
        EXPECT_TRUE(found) << n;
    }
}

// Which rules build an input at which sizes.
TEST(Starts, ConstructionsForEachSize) {
    struct row {
        const char* program;
        std::uint64_t n;
        std::vector<std::string> starts;  // how each construction begins
    };
    const std::string split = "the first partition turned against the insertion pass";
    for (const row& r : std::vector<row>{
             {"isort_words", 40, {"distinct words in descending order"}},
             {"qsort_bytes", 40, {"McIlroy's adversary"}},
             {"qsort_words", 31, {"McIlroy's adversary", "one word 2^31"}},
             {"qsort_words", 32, {"McIlroy's adversary", "one word 2^31", split}},
             {"qsort_words", 1001, {"McIlroy's adversary", "one word 2^31", split}},
         }) {
        const sortcost::program_info& p = *find_program(r.program);
        const std::vector<known_input> made = constructions(p, r.n);
        ASSERT_EQ(made.size(), r.starts.size()) << r.program << " " << r.n;
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].how.rfind(r.starts[i], 0), 0u) << made[i].how;
            EXPECT_EQ(made[i].bytes.size(), r.n * p.element_size);
            EXPECT_EQ(made[i].cost, sortcost::cost_of(p, made[i].bytes));
        }
    }
}

}  // namespace
