// A hostile listing into the client's vector forms: NLST of 32 MiB of
// one-letter names, from the loopback server that bench/ftp_hostile_listing.sh
// starts (its port in TARN_BENCH_FTP_PORT). The script reads the peak memory;
// the counters say how many records were kept and whether the listing ended
// (0: stopped at the memory bound).
#include <tarntools/ftp/FTPClient.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void BM_HostileNameList(benchmark::State& state)
{
    const char* port = std::getenv("TARN_BENCH_FTP_PORT");
    if (port == nullptr) {
        state.SkipWithError("needs the server of bench/ftp_hostile_listing.sh");
        return;
    }
    for (auto _ : state) {
        nsFTP::CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 30, 65536);
        const nsFTP::CLogonInfo logon("127.0.0.1", static_cast<unsigned short>(std::atoi(port)), "anonymous",
                                      "bench@localhost", "");
        if (!client.Login(logon)) {
            state.SkipWithError("logon failed");
            return;
        }
        nsFTP::TFTPFileStatusShPtrVec records;
        const bool listed = client.NameList("", records, true);
        state.counters["records"] = static_cast<double>(records.size());
        state.counters["listed"] = listed ? 1 : 0;
        client.Logout();
    }
}

} // namespace

BENCHMARK(BM_HostileNameList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
