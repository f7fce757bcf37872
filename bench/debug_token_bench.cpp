// The debug server's token check from another machine: its time must not
// tell how much of the token a guess has right, nor how long the token is.
// Compare the rows of each family: they should take the same time.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "net/debug_access.h"
#include "resources/digest.h"

namespace {

// The access check of a request from another machine carrying password as
// its token, against a server whose token is token.
void CheckGuess(benchmark::State& state, const std::string& password, const std::string& token) {
    const std::string pair = ":" + password;
    const std::map<std::string, std::string> headers = {
        {"authorization", "Basic " + velmora::Base64Encode(pair.data(), pair.size())}};
    for (auto _ : state) benchmark::DoNotOptimize(velmora::CheckDebugAccess(headers, "192.0.2.7", token, false));
}

const std::string kToken(32, 'k');

}  // namespace

// A 32-byte guess that has 0, 16 or 31 of the token's first bytes right.
static void BM_GuessRightFor(benchmark::State& state) {
    std::string guess(32, 'x');
    guess.replace(0, static_cast<size_t>(state.range(0)), kToken, 0, static_cast<size_t>(state.range(0)));
    CheckGuess(state, guess, kToken);
}
BENCHMARK(BM_GuessRightFor)->Arg(0)->Arg(16)->Arg(31);

// The same 32-byte guess against tokens of 16, 32 and 48 bytes.
static void BM_TokenOfLength(benchmark::State& state) {
    CheckGuess(state, std::string(31, 'k') + "!", std::string(static_cast<size_t>(state.range(0)), 'k'));
}
BENCHMARK(BM_TokenOfLength)->Arg(16)->Arg(32)->Arg(48);
