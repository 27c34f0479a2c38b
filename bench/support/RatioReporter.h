#pragma once
// The console report, then the ratios a benchmark's goals are stated in: the
// time of one run over another's (medians when repeated), by wall-clock time
// and by the process's CPU time, which is steadier on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TBenchRatio {
    std::string Label;       // what the ratio means, with its goal
    std::string Numerator;   // a run's name: "BM_Floor", or "BM_Parse/20/real_time" for runs with arguments
    std::string Denominator;
    // For a peer timed in a child process (manual time): this process's CPU
    // time says nothing of the child's, so only the real time is compared.
    bool RealTimeOnly = false;
};

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(std::vector<TBenchRatio> ARatios, std::function<void()> APreamble = {})
        : FRatios(std::move(ARatios)), FPreamble(std::move(APreamble))
    {
    }

    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& run : AReports) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const TTimes times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            FTimes[run.run_name.str()] = times;
            if (run.run_name.args.empty()) FTimes[run.run_name.function_name] = times;
        }
        ConsoleReporter::ReportRuns(AReports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (FPreamble) FPreamble();
        for (const TBenchRatio& ratio : FRatios) Print(ratio);
    }

private:
    struct TTimes {
        double Real = 0;
        double Cpu = 0;
    };

    void Print(const TBenchRatio& ARatio) const
    {
        const auto numerator = FTimes.find(ARatio.Numerator);
        const auto denominator = FTimes.find(ARatio.Denominator);
        if (numerator == FTimes.end() || denominator == FTimes.end() || denominator->second.Real <= 0 ||
            (denominator->second.Cpu <= 0 && !ARatio.RealTimeOnly)) {
            std::printf("%s: not measured\n", ARatio.Label.c_str());
            return;
        }
        if (ARatio.RealTimeOnly) {
            std::printf("%s = %.3f real time\n", ARatio.Label.c_str(), numerator->second.Real / denominator->second.Real);
            return;
        }
        std::printf("%s = %.3f real time, %.3f CPU time\n", ARatio.Label.c_str(),
                    numerator->second.Real / denominator->second.Real, numerator->second.Cpu / denominator->second.Cpu);
    }

    std::vector<TBenchRatio> FRatios;
    std::function<void()> FPreamble;
    std::map<std::string, TTimes> FTimes;
};

// Runs the registered benchmarks with the ratio report; main()'s last step.
inline int RunBenchmarksWithRatios(int& argc, char** argv, std::vector<TBenchRatio> ARatios,
                                   std::function<void()> APreamble = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter(std::move(ARatios), std::move(APreamble));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
