// SPDX-License-Identifier: MIT
// The ceiling tool's inputs, run through the programs: each program must
// report exactly the cost the tool announced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_runner.h"

namespace {

// One parameter row: the program the tool writes an input for, its element count, the executable
// that must then report that input's cost, and which status phrase the tool's announcement has to
// contain.
struct ceiling_case {
    const char* program;
    std::uint64_t n;
    const char* exe;
    bool exact;  // the tool must call its input the exact maximum, or best known
};

// Value-parameterised fixture with no state of its own. Each ceiling_case listed in
// INSTANTIATE_TEST_SUITE_P becomes one ProgramReportsTheAnnouncedCost test.
class Ceiling : public ::testing::TestWithParam<ceiling_case> {};

// Writes the tool's input and returns the cost it announced.
std::uint64_t announced(const ceiling_case& c, const std::string& path) {
    // Runs "write" with a one-second time budget, so the tool leaves its input at path. EXPECT is
    // used rather than ASSERT because ASSERT cannot appear in a function that returns a value, so
    // a failure is recorded and the parse below still runs.
    auto r = run_program(CEILING_PATH, {"write", "--time", "1", c.program, std::to_string(c.n), path});
    EXPECT_EQ(r.status, 0) << r.err;
    // Exact cases must say " exact maximum (", the rest " best known (". A case marked exact fails
    // if the tool only calls its input best known.
    EXPECT_NE(r.out.find(c.exact ? " exact maximum (" : " best known ("), std::string::npos) << r.out;
    // The number is read from just after " cost=". stoull stops at the first non-digit, so the
    // status text after the number is ignored.
    auto at = r.out.find(" cost=");
    EXPECT_NE(at, std::string::npos) << r.out;
    return std::stoull(r.out.substr(at + 6));
}

// Each case runs in two steps. The tool writes an input and announces its cost. The program then
// runs on that input alone, and its whole standard output must be that one "[COST] n" line, with
// nothing on standard error.
TEST_P(Ceiling, ProgramReportsTheAnnouncedCost) {
    const ceiling_case& c = GetParam();
    scratch_dir dir;
    std::string path = dir.path + "/ceiling.bin";
    std::uint64_t cost = announced(c, path);
    auto r = run_program(c.exe, {path});
    EXPECT_EQ(r.out, "[COST] " + std::to_string(cost) + "\n");
    EXPECT_EQ(r.err, "");

    std::uint64_t n = c.n;
    // The insertion sort's cost has a closed form. For n=3 it gives 6+4+3=13, the bound that
    // CommandLines expects for isort_words n=3. For n=1 it gives 6, and n*(n-1) stays 0, so it
    // cannot wrap. The quicksort check applies only from 4096 elements on, with 45*n*n/100 in
    // integer arithmetic.
    if (std::string(c.program) == "isort_words") EXPECT_EQ(cost, 2 * n + 4 + n * (n - 1) / 2);
    // The adversary makes the quicksort quadratic.
    if (std::string(c.program) == "qsort_words" && n >= 4096) EXPECT_GE(cost, 45 * n * n / 100);
}

// Each test name joins program and n, for example "qsort_words_4096". Each pair appears once, so
// no names collide. Only the small sizes are expected to be proven exact; the larger quicksort
// sizes must come out best known.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Ceiling,
    ::testing::Values(ceiling_case{"isort_words", 1, ISORT_WORDS_PATH, true},
                      ceiling_case{"isort_words", 7, ISORT_WORDS_PATH, true},
                      ceiling_case{"isort_words", 1000, ISORT_WORDS_PATH, true},
                      ceiling_case{"qsort_words", 1, QSORT_WORDS_PATH, true},
                      ceiling_case{"qsort_words", 5, QSORT_WORDS_PATH, true},
                      ceiling_case{"qsort_words", 10, QSORT_WORDS_PATH, true},
                      ceiling_case{"qsort_words", 100, QSORT_WORDS_PATH, false},
                      ceiling_case{"qsort_words", 4096, QSORT_WORDS_PATH, false},
                      ceiling_case{"qsort_bytes", 6, QSORT_BYTES_PATH, true},
                      ceiling_case{"qsort_bytes", 256, QSORT_BYTES_PATH, false},
                      ceiling_case{"qsort_bytes", 3000, QSORT_BYTES_PATH, false}),
    [](const auto& info) { return std::string(info.param.program) + "_" + std::to_string(info.param.n); });

// This hint ends every usage error, which exits with status 2. It does not follow file errors,
// which exit with status 1, as the rows below show.
const std::string try_help = "Try 'sortcost-ceiling --help'.\n";

TEST(CeilingTool, CommandLines) {
    scratch_dir dir;
    // "two" is a regular file of two words. The rows use it both as a record input and as the
    // --records argument that must be refused as "Not a directory".
    dir.write("two", words_bytes({2, 1}));
    // This empty records folder serves the rows that pass --records and must succeed.
    ASSERT_EQ(mkdir((dir.path + "/records").c_str(), 0700), 0);
    // The rows cover several limits. N is 1 to 18 for exhaustive and 1 to 16384 for write and
    // bound. "-3" is taken as an unknown option, not as a negative N. An empty METHOD is refused.
    // Options may come after the command, also in the "--opt=value" form. "--" ends the options,
    // so "--help" after it is read as a command name.
    check_rows(CEILING_PATH,
               {
                   {{"--help"}, 0, "Usage: sortcost-ceiling [--records DIR] [--time S] [--threads T] write PROGRAM N FILE\n...", ""},
                   {{"--version"}, 0, std::string("sortcost-ceiling ") + SORTCOST_VERSION + "\n", ""},
                   {{}, 2, "", "sortcost-ceiling: no command (write, exhaustive, merge, growth, record or bound)\n" + try_help},
                   {{"frobnicate"}, 2, "", "sortcost-ceiling: no such command: 'frobnicate' (write, exhaustive, merge, growth, record or bound)\n" + try_help},
                   {{"--frobnicate", "exhaustive", "3"}, 2, "", "sortcost-ceiling: unknown option '--frobnicate'\n" + try_help},
                   {{"exhaustive"}, 2, "", "sortcost-ceiling: exhaustive takes N\n" + try_help},
                   {{"exhaustive", "0"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 18, not '0'\n" + try_help},
                   {{"exhaustive", "19"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 18, not '19'\n" + try_help},
                   {{"exhaustive", "--part", "4/3", "5"}, 2, "", "sortcost-ceiling: --part must be K/N with 1 <= K <= N, not '4/3'\n" + try_help},
                   {{"write", "bubble_words", "5", "@/out"}, 2, "",
                    "sortcost-ceiling: no such program: 'bubble_words' (isort_words, qsort_words or qsort_bytes)\n" + try_help},
                   {{"write", "qsort_words", "0", "@/out"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 16384, not '0'\n" + try_help},
                   {{"write", "qsort_words", "1000000", "@/out"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 16384, not '1000000'\n" + try_help},
                   {{"write", "qsort_words", "-3", "@/out"}, 2, "", "sortcost-ceiling: unknown option '-3'\n" + try_help},
                   {{"--records", "@/missing", "write", "qsort_words", "16", "@/out"}, 1, "",
                    "sortcost-ceiling: --records @/missing: No such file or directory\n"},
                   {{"--records", "@/two", "growth", "8"}, 1, "", "sortcost-ceiling: --records @/two: Not a directory\n"},
                   {{"--records", "@/missing", "record", "qsort_words", "@/two", "by hand"}, 1, "",
                    "sortcost-ceiling: --records @/missing: No such file or directory\n"},
                   {{"record", "qsort_words", "@/two", ""}, 2, "", "sortcost-ceiling: METHOD must say how the input was found\n" + try_help},
                   {{"bound", "qsort_words"}, 2, "", "sortcost-ceiling: bound takes PROGRAM N\n" + try_help},
                   {{"bound", "qsort_words", "0"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 16384, not '0'\n" + try_help},
                   {{"bound", "qsort_bytes", "16385"}, 2, "", "sortcost-ceiling: N must be a whole number from 1 to 16384, not '16385'\n" + try_help},
                   {{"bound", "bubble_words", "5"}, 2, "",
                    "sortcost-ceiling: no such program: 'bubble_words' (isort_words, qsort_words or qsort_bytes)\n" + try_help},
                   {{"bound", "isort_words", "3"}, 0, "isort_words n=3 bound=13 (exact: ...", ""},
                   // Options anywhere before "--"; after it, operands.
                   {{"exhaustive", "--records", "@/records", "1"}, 0, "program\tn\tmax\tstatus\truns\tseconds\twitness\n...", ""},
                   {{"--", "--help"}, 2, "", "sortcost-ceiling: no such command: '--help' (write, exhaustive, merge, growth, record or bound)\n" + try_help},
                   {{"write", "--records=@/records", "qsort_words", "2", "@/w2"}, 0,
                    "qsort_words n=2 cost=12 exact maximum (...", ""},
               },
               dir);
}

// The search split into parts, run apart and merged, proves what one run
// proves; a missing part is refused.
TEST(CeilingTool, PartsMergeToTheWholeSearch) {
    scratch_dir dir;
    // Keeps each line up to its second-to-last tab. For the header
    // "program\tn\tmax\tstatus\truns\tseconds\twitness", that leaves
    // "program\tn\tmax\tstatus\truns", so both the time and the witness are left out of the
    // comparison.
    auto columns = [](const std::string& tsv) {  // all but the time
        std::string out;
        std::istringstream in(tsv);
        for (std::string line; std::getline(in, line);) out += line.substr(0, line.rfind('\t', line.rfind('\t') - 1)) + "\n";
        return out;
    };
    // The reference is one unsplit search over n=7 on two threads.
    auto whole = run_program(CEILING_PATH, {"exhaustive", "7", "--threads", "2"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> files;
    // The same search runs as parts 1/3, 2/3 and 3/3 in separate processes, and each part's table
    // is saved to its own file for merge.
    for (int k = 1; k <= 3; ++k) {
        auto part = run_program(CEILING_PATH, {"exhaustive", "--part", std::to_string(k) + "/3", "7"});
        ASSERT_EQ(part.status, 0) << part.err;
        files.push_back(dir.write("part" + std::to_string(k), part.out));
    }
    // The parts are merged in order, with all three present.
    auto merged = run_program(CEILING_PATH, {"merge", files[0], files[1], files[2]});
    EXPECT_EQ(merged.status, 0) << merged.err;
    // merge orders its rows by program name, then n.
    auto sorted = [](const std::string& tsv) {
        // Sorting the lines of both tables makes the comparison independent of row order. The
        // header is sorted along with the rows on both sides, so it lands in the same place in
        // each.
        std::istringstream in(tsv);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (auto& l : lines) out += l + "\n";
        return out;
    };
    // The merged table must match the unsplit run once the time and witness columns are removed
    // and both sides are sorted.
    EXPECT_EQ(sorted(columns(merged.out)), sorted(columns(whole.out)));
    // Each merged witness costs its maximum, run through its program.
    const std::map<std::string, std::string> exe = {
        {"isort_words", ISORT_WORDS_PATH}, {"qsort_words", QSORT_WORDS_PATH}, {"qsort_bytes", QSORT_BYTES_PATH}};
    for (const auto& row : tsv_rows(merged.out)) {
        if (row.size() < 7) continue;  // a closed form's row needs no witness
        std::string bytes;
        // The witness field is space-separated hex elements. Each element's digits are taken in
        // pairs from the end, so "00000102" yields the bytes 02 01 00 00. A two-digit element
        // yields one byte.
        std::istringstream hex(row[6]);
        for (std::string element; hex >> element;)
            for (std::size_t i = element.size(); i >= 2; i -= 2)  // little-endian words
                bytes += static_cast<char>(std::stoul(element.substr(i - 2, 2), nullptr, 16));
        // Each row rewrites the same "witness" file before its program is run on it.
        const std::string input = dir.write("witness", bytes);
        // The cost the program reports must equal the row's max column, field 2.
        EXPECT_EQ(run_program(exe.at(row[0]), {input}).out, "[COST] " + row[2] + "\n") << row[0] << " n=" << row[1];
    }
    // Leaving out part 2 must fail with status 1, and the message must name the missing part for
    // qsort_words n=7.
    auto missing = run_program(CEILING_PATH, {"merge", files[0], files[2]});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("sortcost-ceiling: qsort_words n=7: no part 2/3\n"), std::string::npos) << missing.err;
    // Passing one part twice is refused too. Only the status is checked here.
    auto twice = run_program(CEILING_PATH, {"merge", files[0], files[0]});
    EXPECT_EQ(twice.status, 1);
}

// merge and record --proof check what they are given: a forged maximum, a
// damaged or mismatched part, or a file that is no regular file is refused
// with the file and line named, never waited on.
TEST(CeilingTool, MergeRefusesWhatItCannotTrust) {
    scratch_dir dir;
    // Limits the search to qsort_words, with --from and N both 6, and returns the table for part k
    // of an m-way split.
    auto part = [&](int k, int m) {
        auto r = run_program(CEILING_PATH, {"exhaustive", "--from", "6", "--program", "qsort_words", "--part",
                                            std::to_string(k) + "/" + std::to_string(m), "6"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    // "one" and "two" are the two halves of one split. part(1, 3) below comes from a different
    // split, so it must not combine with them.
    const std::string one = part(1, 2), two = part(2, 2);
    dir.write("one", one);
    dir.write("two", two);
    std::string forged = one;  // the max raised by hand, the witness as it was
    // Finding the qsort_words n=6 row gives its first tab, 11 characters in. Adding 3 skips
    // "\t6\t" and lands on the first digit of the max, so "152" up to the next tab becomes "999".
    // This relies on n being one digit.
    const std::size_t max_at = forged.find("\t", forged.find("qsort_words\t6\t")) + 3;
    forged.replace(max_at, forged.find('\t', max_at) - max_at, "999");
    dir.write("forged", forged);
    // Removing the last 20 characters leaves a final line with no newline.
    dir.write("cut", one.substr(0, one.size() - 20));
    dir.write("three", part(1, 3));
    // The empty file has not even the header line.
    dir.write("empty", "");
    // Opening a FIFO for reading blocks until a writer appears. Nothing ever writes to this one,
    // so the row expects a prompt refusal rather than a hang.
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
    const std::string c = "sortcost-ceiling: ";
    check_rows(CEILING_PATH,
               {
                   {{"merge", "@/one", "@/two"}, 0, "program\tn\tmax\tstatus\truns\tseconds\twitness\nqsort_words\t6\t152\texact\t...", ""},
                   {{"merge", "@/forged", "@/two"}, 1, "", c + "@/forged:2: the witness costs 152, not the maximum 999\n"},
                   {{"merge", "@/cut", "@/two"}, 1, "", c + "@/cut: the last line has no newline: the file is cut short\n"},
                   {{"merge", "@/one", "@/one"}, 1, "", c + "@/one: qsort_words n=6 part 1/2 appears twice\n"},
                   {{"merge", "@/one", "@/three"}, 1, "", c + "@/three: qsort_words n=6 part 1/3 does not match the parts before it\n"},
                   {{"merge", "@/fifo"}, 1, "", c + "@/fifo: not a regular file\n"},
                   {{"merge", "/dev/zero"}, 1, "", c + "/dev/zero: not a regular file\n"},
                   {{"merge", "@"}, 1, "", c + "@: not a regular file\n"},
                   {{"merge", "@/empty"}, 1, "", c + "@/empty: empty, where a table with the header was expected\n"},
                   {{"--records", "@", "--proof", "@/forged", "record", "qsort_words", "@/one", "m"}, 1, "",
                    c + "@/forged:2: the witness costs 152, not the maximum 999\n"},
               },
               dir);
}

// A record is exact on the word of a stored exhaustive run's exact row.
TEST(CeilingTool, RecordTakesAProofFromAStoredRun) {
    scratch_dir dir;
    ASSERT_EQ(mkdir((dir.path + "/records").c_str(), 0700), 0);
    // An exhaustive run over qsort_words at n=5 only. Its table becomes the proof for the records
    // below.
    auto run = run_program(CEILING_PATH, {"exhaustive", "--from", "5", "--program", "qsort_words", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string proof = dir.write("proof.tsv", run.out);
    // The witness: the last field, words as 8 hexadecimal digits.
    std::istringstream witness(run.out.substr(run.out.rfind('\t') + 1));
    std::vector<std::uint32_t> words;
    for (std::string w; witness >> w;) words.push_back(static_cast<std::uint32_t>(std::stoul(w, nullptr, 16)));
    const std::string input = dir.write("witness", words_bytes(words));
    // With an empty records folder and a proof that holds an exact row for n=5, the record is
    // marked exact. The file name carries n padded to five digits and the cost.
    auto r = run_program(CEILING_PATH, {"--records", dir.path + "/records", "--proof", proof, "record", "qsort_words", input, "m"});
    EXPECT_EQ(r.out, "qsort_words n=5 cost=117 exact: qsort_words/n00005-c117.bin\n") << r.err;
    // A tie proven exact replaces a best-known record; then it is a tie.
    const std::string known = dir.path + "/known";
    ASSERT_EQ(mkdir(known.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((known + "/qsort_words").c_str(), 0700), 0);
    dir.write("known/qsort_words/n00005-c117.bin", words_bytes(words));
    dir.write("known/records.tsv", "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n"
                                   "qsort_words\t5\t20\t117\tbest-known\tm\tqsort_words/n00005-c117.bin\n");
    // The loop runs twice on the same input. The first run upgrades the best-known tie to exact.
    // The second run meets an exact row of equal cost and is refused.
    for (const char* expected : {"qsort_words n=5 cost=117 exact: qsort_words/n00005-c117.bin\n",
                                 "qsort_words n=5 cost=117: not above the record, 117\n"}) {
        auto tie = run_program(CEILING_PATH, {"--records", known, "--proof", proof, "record", "qsort_words", input, "m"});
        EXPECT_EQ(tie.out, expected) << tie.err;
        // The new row names the old row's file: it is kept, and holds the input.
        EXPECT_EQ(file_text(known + "/qsort_words/n00005-c117.bin"), words_bytes(words)) << expected;
    }
    // That tie with a table too large to write: the file the old row names stays.
    const std::string full = dir.path + "/full";
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((full + "/qsort_words").c_str(), 0700), 0);
    dir.write("full/qsort_words/n00005-c117.bin", words_bytes(words));
    std::string table = "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n"
                        "qsort_words\t5\t20\t117\tbest-known\tm\tqsort_words/n00005-c117.bin\n";
    // The 60 padding rows are about 37 bytes each for one-digit n and 39 for two, about 2300 bytes
    // in all. That takes the table past the 2048-byte file-size limit used below, so rewriting it
    // cannot succeed.
    for (int n = 1; n <= 60; ++n) table += "qsort_bytes\t" + std::to_string(n) + "\t" + std::to_string(n) + "\t1\tbest-known\tm\tb.bin\n";
    dir.write("full/records.tsv", table);
    auto failed = run_program(CEILING_PATH, {"--records", full, "--proof", proof, "record", "qsort_words", input, "m"},
                              {.file_size_limit = 2048});
    // The failed write must leave both the table and the file its old row names exactly as they
    // were.
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_EQ(file_text(full + "/records.tsv"), table);
    EXPECT_EQ(file_text(full + "/qsort_words/n00005-c117.bin"), words_bytes(words));
    // This proof has only a header and no rows, so it holds no exact maximum. The three-byte input
    // is qsort_bytes with n=3.
    const std::string other = dir.write("other.tsv", "program\tn\tmax\tstatus\truns\tseconds\twitness\n");
    auto refused = run_program(CEILING_PATH, {"--records", dir.path + "/records", "--proof", other, "record", "qsort_bytes",
                                              dir.write("b", "\x05\x04\x03"), "m"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "sortcost-ceiling: " + other + ": no exact maximum for qsort_bytes n=3\n");
}

// A size with no record gets no less than a smaller size's record.
TEST(CeilingTool, WriteWithoutARecordBeatsSmallerRecords) {
    // The shipped records are indexed by program, keeping n from column 1 and cost from column 3.
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>> rows;  // program: (n, cost)
    for (const auto& f : tsv_rows(file_text(std::string(RECORDS_DIR) + "/records.tsv")))
        rows[f[0]].push_back({std::stoull(f[1]), std::stoull(f[3])});
    scratch_dir dir;
    for (const char* program : {"qsort_words", "qsort_bytes"}) {
        for (std::uint64_t n : {11, 12, 13, 17, 20, 33, 65}) {
            // floor is the highest cost recorded at any strictly smaller n, or 0 where none
            // exists. For example, records at n=10 and n=12 give a floor at n=11 from n=10 alone.
            std::uint64_t floor = 0;
            for (auto [m, cost] : rows[program]) floor = m < n ? std::max(floor, cost) : floor;
            auto r = run_program(CEILING_PATH, {"write", "--time", "1", program, std::to_string(n), dir.path + "/w"});
            ASSERT_EQ(r.status, 0) << r.err;
            auto at = r.out.find(" cost=");
            ASSERT_NE(at, std::string::npos) << r.out;
            // A size with no record of its own must not come out cheaper than a smaller size's
            // record.
            EXPECT_GE(std::stoull(r.out.substr(at + 6)), floor) << program << " " << n << ": " << r.out;
        }
    }
}

std::uint64_t field_after(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << text;
    // When the key is missing, the failure is recorded and 0 is returned, so stoull never runs on
    // a position past the end. For example, "x bound=13 (exact" with key " bound=" gives 13.
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
}

std::uint64_t bound_of(const std::string& program, std::uint64_t n) {
    auto r = run_program(CEILING_PATH, {"bound", program, std::to_string(n)});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind(…, 0) == 0 tests that the output starts with "PROGRAM n=N bound=". The next check
    // requires the only newline to be the last character, so the output is exactly one line.
    EXPECT_EQ(r.out.rfind(program + " n=" + std::to_string(n) + " bound=", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    return field_after(r.out, " bound=");
}

// With no record to start from, the word construction, run through the
// program: at least 1.90 n^2 from 192 words on, and within the bound.
TEST(CeilingTool, WordConstructionThroughTheProgram) {
    scratch_dir dir;
    // An empty records folder leaves write nothing to start from, and --time 0 gives it no search
    // time, so the output comes from the construction alone.
    ASSERT_EQ(mkdir((dir.path + "/records").c_str(), 0700), 0);
    for (std::uint64_t n : {32, 33, 191, 192, 500, 1023, 4096, 16384}) {
        const std::string out = dir.path + "/w";
        auto r = run_program(CEILING_PATH, {"--records", dir.path + "/records", "--time", "0", "write", "qsort_words",
                                            std::to_string(n), out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(" best known (the first partition turned against the insertion pass"), std::string::npos)
            << r.out;
        const std::uint64_t cost = field_after(r.out, " cost=");
        EXPECT_EQ(run_program(QSORT_WORDS_PATH, {out}).out, "[COST] " + std::to_string(cost) + "\n") << n;
        // The check uses integer arithmetic. For n=192 the minimum is 190*36864/100 = 70041. At
        // 16384 the product 190*n*n is about 5.1e10, well inside 64 bits. Sizes below 192 are
        // checked only against the bound.
        if (n >= 192) EXPECT_GE(cost, 190 * n * n / 100) << n;
        EXPECT_LE(cost, bound_of("qsort_words", n)) << n;
    }
}

// The bound holds for every record, exact or best known, and is the closed
// form itself where there is one.
TEST(CeilingTool, BoundHoldsForEveryRecord) {
    // Every shipped record is checked against the tool's bound, with the header row skipped. For
    // the insertion sort, the bound must equal the recorded cost.
    for (const auto& f : tsv_rows(file_text(std::string(RECORDS_DIR) + "/records.tsv"))) {
        if (f[0] == "program") continue;
        const std::uint64_t n = std::stoull(f[1]);
        const std::uint64_t cost = std::stoull(f[3]);
        const std::uint64_t bound = bound_of(f[0], n);
        if (f[0] == "isort_words") EXPECT_EQ(bound, cost) << n;
        EXPECT_GE(bound, cost) << f[0] << " " << n;
    }
}

// Output that cannot be written is a failure, not a success with nothing.
TEST(CeilingTool, UnwritableOutputFails) {
    for (auto args : {std::vector<std::string>{"exhaustive", "3"}, {"--help"}, {"--version"}}) {
        // Writing to /dev/full fails with "No space left on device". Each command, including
        // --help and --version, must then exit with status 1 and name standard output, rather than
        // exit with 0.
        auto r = run_program(CEILING_PATH, args, {.out = stdout_to::dev_full});
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "sortcost-ceiling: standard output: No space left on device\n") << args[0];
    }
    scratch_dir dir;
    // /dev/full is not a folder, so no file under it can be created. Only the path prefix of the
    // message is checked, not the system's reason.
    auto r = run_program(CEILING_PATH, {"write", "--time", "0", "qsort_words", "16", "/dev/full/out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("sortcost-ceiling: /dev/full/out: ", 0), 0u) << r.err;
}

// A record is kept only above the one before it, and is exact where the
// search proves it; what the records file held is kept as it was.
TEST(CeilingTool, RecordKeepsOnlyWhatCostsMore) {
    scratch_dir dir;
    std::string records = dir.path + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    const std::string header = "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n";
    // The comment line and the qsort_bytes row must come back unchanged, as the final table check
    // shows.
    const std::string kept = "# found on a Tuesday\nqsort_bytes\t1\t1\t6\texact\tby hand\tb1.bin\n";
    dir.write("records/records.tsv", header + kept);
    dir.write("records/b1.bin", "x");
    // "cheap" is three sorted words costing 13. "costly" is three words costing 37, followed by
    // one extra byte. The stored record holds 12 bytes and only the three words, so the trailing
    // partial element is not kept.
    std::string cheap = dir.write("cheap", words_bytes({1, 2, 3}));
    std::string costly = dir.write("costly", words_bytes({0, 2, 0x80000000u}) + "\x01");
    auto record = [&](const std::string& file) {
        // The method "by\thand" contains a tab. The stored row shows it as "by hand", so it cannot
        // split the row into extra fields. The --records option follows the operands.
        return run_program(CEILING_PATH, {"record", "qsort_words", file, "by\thand", "--records", records});
    };
    // In order: the first record is best known at 13, and the second is exact at 37 without any
    // --proof. Then both a cheaper input and an equal one are refused.
    auto first = record(cheap);
    EXPECT_EQ(first.out, "qsort_words n=3 cost=13 best-known: qsort_words/n00003-c13.bin\n") << first.err;
    auto second = record(costly);
    EXPECT_EQ(second.out, "qsort_words n=3 cost=37 exact: qsort_words/n00003-c37.bin\n") << second.err;
    auto third = record(cheap);
    EXPECT_EQ(third.out, "qsort_words n=3 cost=13: not above the record, 37\n");
    auto again = record(costly);
    EXPECT_EQ(again.out, "qsort_words n=3 cost=37: not above the record, 37\n") << "a tie is no record";
    // The qsort_words row now holds the 37 record, and the comment and the qsort_bytes row are
    // still there.
    EXPECT_EQ(file_text(records + "/records.tsv"),
              header + "# found on a Tuesday\nqsort_words\t3\t12\t37\texact\tby hand\tqsort_words/n00003-c37.bin\n" +
                  "qsort_bytes\t1\t1\t6\texact\tby hand\tb1.bin\n");
    EXPECT_EQ(file_text(records + "/qsort_words/n00003-c37.bin"), words_bytes({0, 2, 0x80000000u}));
    // The replaced record's own file, named by no other row, is deleted.
    EXPECT_FALSE(std::filesystem::exists(records + "/qsort_words/n00003-c13.bin")) << "the old record's file goes";
    // Exactly one entry may remain in the program's folder, so nothing from writing the new file
    // is left behind.
    auto listing = std::filesystem::directory_iterator(records + "/qsort_words");
    EXPECT_EQ(std::distance(listing, std::filesystem::directory_iterator()), 1) << "no temporary file is left";
}

// What record refuses, leaving the records exactly as they were.
TEST(CeilingTool, RecordRefusals) {
    scratch_dir dir;
    std::string records = dir.path + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    const std::string table = "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n"
                              "qsort_words\t1\t4\t6\texact\tby hand\tw1.bin\n";
    dir.write("records/records.tsv", table);
    dir.write("records/w1.bin", words_bytes({7}));
    std::string good = dir.write("good", words_bytes({2, 1}));
    dir.write("empty", "");
    dir.write("short", "abc");
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
    std::string r = "sortcost-ceiling: ";
    check_rows(CEILING_PATH,
               {
                   {{"--records", "@/records", "record", "qsort_words", "@/fifo", "m"}, 1, "", r + "@/fifo: seek_end: Illegal seek\n"},
                   {{"--records", "@/records", "record", "qsort_words", "@/empty", "m"}, 1, "",
                    r + "@/empty: fread: empty, or shorter than its size\n"},
                   {{"--records", "@/records", "record", "qsort_words", "/dev/zero", "m"}, 1, "",
                    r + "/dev/zero: fread: empty, or shorter than its size\n"},
                   {{"--records", "@/records", "record", "qsort_words", "@/missing", "m"}, 1, "",
                    r + "@/missing: open_file: No such file or directory\n"},
                   {{"--records", "@/records", "record", "qsort_words", "@/short", "m"}, 1, "", r + "@/short: not one whole element\n"},
               },
               dir);
    // A folder fails at a step that depends on the file system.
    auto folder = run_program(CEILING_PATH, {"--records", records, "record", "qsort_words", dir.path, "m"});
    // The scratch folder passed as the input must fail with status 1 and be named, while the
    // records table stays unchanged.
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err.rfind(r + dir.path + ": ", 0), 0u) << folder.err;
    EXPECT_EQ(file_text(records + "/records.tsv"), table);

    // A records file that does not parse in full is refused, file and line named.
    for (auto [text, why] : std::vector<std::pair<std::string, std::string>>{
             {table + "qsort_words\t2\t8\tlots\texact\tm\tw2.bin\n", ":3: elements, bytes and cost must be whole numbers above 0"},
             {table + "bubble_words\t2\t8\t9\texact\tm\tw2.bin\n", ":3: no such program: bubble_words"},
             {table + "qsort_words\t2\t8\t9\n", ":3: a row has 7 tab-separated fields, this has 4"},
             {table + "qsort_words\t1\t4\t6\texact\tm\tw.bin\n", ":3: a second row for qsort_words with 1 elements"},
             {"program\telements\n" + table.substr(table.find('\n') + 1), ":1: the first line must be the header: "
                                                                          "program\telements\tbytes\tcost\tstatus\tmethod\tfile"},
             {table + "qsort_words\t2\t\t9\texact\tm\tw2.bin\n", ":3: elements, bytes and cost must be whole numbers above 0"},
             {table + "qsort_words\t\t8\t9\texact\tm\tw2.bin\n", ":3: elements, bytes and cost must be whole numbers above 0"},
             {table + "qsort_words\t2\t9\t9\texact\tm\tw2.bin\n", ":3: bytes is not elements times the element size"},
             {table + "qsort_words\t2\t8\t9\tproven\tm\tw2.bin\n", ":3: status must be exact or best-known"},
             {table + "qsort_words\t2\t8\t9\texact\t\tw2.bin\n", ":3: the method is empty"},
             {table + "qsort_words\t2\t8\t9\texact\tm\t../w2.bin\n", ":3: the file must be a path inside the records folder"},
             {table + "qsort_words\t2\t8\t9\texact\tm\tw2\\q.bin\n", ":3: a backslash that starts no escape (\\\\, \\t, \\n or \\r)"},
         }) {
        dir.write("records/records.tsv", text);
        auto run = run_program(CEILING_PATH, {"--records", records, "record", "qsort_words", good, "m"});
        EXPECT_EQ(run.status, 1) << why;
        EXPECT_EQ(run.err, r + records + "/records.tsv" + why + "\n");
        EXPECT_EQ(file_text(records + "/records.tsv"), text) << why;
    }
}

// Two rows may share one file: replacing one keeps the file the other names.
TEST(CeilingTool, RecordKeepsAFileAnotherRowNames) {
    scratch_dir dir;
    const std::string records = dir.path + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    // Both rows name shared.bin. Only the qsort_words row is about to be replaced.
    dir.write("records/records.tsv", "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n"
                                     "qsort_words\t3\t12\t13\tbest-known\tm\tshared.bin\n"
                                     "isort_words\t3\t12\t13\tbest-known\tm\tshared.bin\n");
    dir.write("records/shared.bin", words_bytes({1, 2, 3}));
    const std::string costly = dir.write("three", words_bytes({0, 2, 0x80000000u}));
    auto r = run_program(CEILING_PATH, {"--records", records, "record", "qsort_words", costly, "m"});
    EXPECT_EQ(r.out, "qsort_words n=3 cost=37 exact: qsort_words/n00003-c37.bin\n") << r.err;
    // The isort_words row still names shared.bin, so it must survive with its words intact.
    EXPECT_EQ(file_text(records + "/shared.bin"), words_bytes({1, 2, 3})) << "another row names it";
}

// An installed copy whose records cannot be read as it is copied leaves no
// folder of one's own behind (else it would be preferred from then on).
TEST(CeilingTool, RecordsCopiedWholeOrNotAtAll) {
    scratch_dir dir;
    // The tool's binary is copied into prefix/bin. The expected error shows it finds its records
    // at bin/../share/sortcost/records, relative to its own location.
    const std::string prefix = dir.path + "/prefix", installed = prefix + "/share/sortcost/records";
    ASSERT_TRUE(std::filesystem::create_directories(prefix + "/bin"));
    ASSERT_TRUE(std::filesystem::create_directories(installed));
    std::filesystem::copy_file(CEILING_PATH, prefix + "/bin/sortcost-ceiling");
    dir.write("prefix/share/sortcost/records/records.tsv", "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n"
                                                           "qsort_words\t2\t8\t12\texact\tm\tw2.bin\n");
    // Because w2.bin is a FIFO, copying the installed records into a folder of one's own fails
    // partway.
    ASSERT_EQ(mkfifo((installed + "/w2.bin").c_str(), 0600), 0);  // cannot be read as a file
    const std::string home = dir.path + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const std::string input = dir.write("three", words_bytes({0, 2, 0x80000000u}));
    // HOME is changed in the test process itself and is put back right after the run.
    // XDG_DATA_HOME is removed so that the folder of one's own falls under HOME/.local/share.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    auto r = run_program(prefix + "/bin/sortcost-ceiling", {"record", "qsort_words", input, "m"});
    setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sortcost-ceiling: " + prefix + "/bin/../share/sortcost/records/w2.bin: not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/sortcost/records"));
    // std::filesystem::is_empty throws if the path does not exist, so this check also requires the
    // sortcost folder to exist, empty.
    EXPECT_TRUE(std::filesystem::is_empty(home + "/.local/share/sortcost")) << "no half copy is left";
}

// A full disk (a file-size limit here) leaves every line of the records.
TEST(CeilingTool, RecordOnAFullDiskLosesNothing) {
    scratch_dir dir;
    std::string records = dir.path + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    std::string table = "program\telements\tbytes\tcost\tstatus\tmethod\tfile\n";
    // The 60 padding rows push the table past the 2048-byte file-size limit, so rewriting
    // records.tsv fails with "File too large".
    for (int n = 1; n <= 60; ++n)
        table += "qsort_bytes\t" + std::to_string(n) + "\t" + std::to_string(n) + "\t1\tbest-known\tpadding\tb.bin\n";
    dir.write("records/records.tsv", table);
    std::string input = dir.write("in", words_bytes({5, 4, 3, 2, 1}));
    auto r = run_program(CEILING_PATH, {"--records", records, "record", "qsort_words", input, "m"},
                         {.file_size_limit = 2048});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sortcost-ceiling: " + records + "/records.tsv: File too large\n");
    // The failed rewrite must leave the original table byte for byte.
    EXPECT_EQ(file_text(records + "/records.tsv"), table);
}

// Two records at once both land.
TEST(CeilingTool, ConcurrentRecordsBothLand) {
    scratch_dir dir;
    std::string records = dir.path + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    std::vector<std::string> inputs;
    // Eight inputs of 11 to 18 words each, in descending order. Each n differs, so every run adds
    // its own row.
    for (std::uint32_t n = 11; n <= 18; ++n) {
        std::vector<std::uint32_t> words;
        for (std::uint32_t i = 0; i < n; ++i) words.push_back(n - i);
        inputs.push_back(dir.write("in" + std::to_string(n), words_bytes(words)));
    }
    std::vector<std::thread> runs;
    for (const std::string& in : inputs)
        runs.emplace_back([&, in] { run_program(CEILING_PATH, {"--records", records, "record", "qsort_words", in, "m"}); });
    for (auto& t : runs) t.join();
    std::string table = file_text(records + "/records.tsv");
    // Every n must have its row. A lost update from one concurrent run would leave a row missing.
    for (std::uint32_t n = 11; n <= 18; ++n)
        EXPECT_NE(table.find("qsort_words\t" + std::to_string(n) + "\t"), std::string::npos) << n << "\n" << table;
}

}  // namespace
