/*
 * Turns the precision and noise figures of a series into report text and into JSON. Nothing is
 * measured and no state is kept here: each function formats the structs it is given, through small
 * helpers that fix decimals and column widths. An absent optional value is worded or left out in
 * the text and becomes null in the JSON. Times arrive in microseconds; the text shows
 * milliseconds, while the JSON keeps microseconds.
 */
#include "app/runner/NoiseReport.h"

#include <cstdio>
#include <string>

#include "app/runner/RunRecord.h"

namespace Runner {

namespace {

// The number of decimals is passed through "%.*f", so one format serves every caller: Fixed(2.34,
// 1, " %") gives "2.3 %". snprintf cuts the text at 63 characters instead of overrunning the
// buffer.
std::string Fixed(double value, int decimals, const char* suffix = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, value, suffix);
  return text;
}

std::string Percent(double value) { return Fixed(value, 1, " %"); }

std::string SignedPercent(double value) {
  char text[32];
  // The plus flag shows the direction of a change even when it is upward: 3 gives "+3.0 %".
  std::snprintf(text, sizeof text, "%+.1f %%", value);
  return text;
}

void Line(std::ostream& out, const std::string& name, const std::string& value) {
  // Values line up after 16 columns of name: "boost" is followed by 11 spaces. A name of 16
  // characters or more gets one space, since the unsigned subtraction would otherwise wrap round
  // to a huge count.
  out << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << value << '\n';
}

// These words are the values of "stopped_on" in the JSON, so changing one changes what readers of
// the result have to match.
const char* StopName(TStop stop) {
  switch (stop) {
    case TStop::Runs:
      return "runs";
    case TStop::Precision:
      return "precision";
    case TStop::Time:
      return "time";
    case TStop::RunLimit:
      return "run_limit";
  }
  return "runs";
}

// Why the series ended, after its runs and time.
std::string Ending(const TPrecision& p) {
  // This has to come first: a series with a fixed number of runs has no goal and no time limit
  // (TSeriesControl::Result leaves both empty), and the lines below dereference them.
  if (p.Stop == TStop::Runs) return "the runs asked for (--runs)";
  const std::string goal = "the goal of ±" + Fixed(*p.GoalPercent, 1, " %");
  switch (p.Stop) {
    case TStop::Precision:
      return "stopped on precision: within " + goal;
    case TStop::Time:
      return "stopped on time (" + Fixed(*p.MaxSeconds, 0, " s") + "): " + goal +
             " was not reached";
    // Only the run limit is left here, as a fixed number of runs has already returned.
    default:
      return "stopped at " + std::to_string(kMaxRuns) + " runs: " + goal + " was not reached";
  }
}

// "1.20 before, 3.40 after"; the 1-minute averages.
std::string Loads(const TNoise& noise) {
  const auto one = [](const std::optional<TLoadAverage>& load) {
    return load ? Fixed(load->One, 2) : std::string(kUnknown);
  };
  return one(noise.LoadBefore) + " before, " + one(noise.LoadAfter) + " after (1 minute, " +
         std::to_string(noise.CpuCount) + " CPUs)";
}

std::string Others(const TNoise& noise, const char* over) {
  if (!noise.OthersPercent) return kUnknown;
  // The share is of all CPUs together, so it is also given as a number of CPUs: 25 % on 8 CPUs
  // reads "2.0 of 8 CPUs busy".
  return Percent(*noise.OthersPercent) + " of the CPU time" + over + " (" +
         Fixed(*noise.OthersPercent / 100 * static_cast<double>(noise.CpuCount), 1) + " of " +
         std::to_string(noise.CpuCount) + " CPUs busy)";
}

nlohmann::json LoadJson(const std::optional<TLoadAverage>& load) {
  if (!load) return nullptr;
  return {{"1m", load->One}, {"5m", load->Five}, {"15m", load->Fifteen}};
}

template <typename T>
nlohmann::json OrNull(const std::optional<T>& value) {
  // Both branches are spelled out as json because the conditional operator needs one common type.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json IntervalJson(double low, double high) { return {{"low", low}, {"high", high}}; }

}  // namespace

void PrintPrecision(std::ostream& out, const TPrecision& p) {
  out << '\n';
  // Result fills both values together, and only from kFewestForInterval runs on, which is why the
  // message blames the number of runs.
  if (!p.IntervalUs || !p.ReachedPercent) {
    out << "Precision: not known from fewer than " << kFewestForInterval << " runs\n";
  } else {
    // Dividing by 1000 takes microseconds to milliseconds: 12345.6 prints as 12.346.
    out << "Precision: ±" << Percent(*p.ReachedPercent) << ", the 95 % interval of the median time "
        << Fixed(p.IntervalUs->Low / 1000, 3) << " .. " << Fixed(p.IntervalUs->High / 1000, 3)
        << " ms\n";
  }
  out << "  " << p.Runs << " runs in " << Fixed(p.Seconds, 1) << " s, " << Ending(p) << '\n';
}

void PrintNoise(std::ostream& out, const TNoise& noise) {
  out << "\nNoise:\n";
  Line(out, "load average", Loads(noise));
  Line(out, "CPU governor", noise.Governor);
  Line(out, "boost", noise.Boost);
  Line(out, "other processes",
       Others(noise, "") +
           (noise.ServerPid > 0
                ? ", besides ours and the X server's (pid " + std::to_string(noise.ServerPid) + ")"
                : ", besides ours (the X server's process is not known)"));
  std::string variation = noise.VariationPercent ? Percent(*noise.VariationPercent) +
                                                       " run to run (coefficient of variation)"
                                                 : std::string(kUnknown);
  if (noise.TrendPercent) {
    variation += ", trend " + SignedPercent(*noise.TrendPercent) +
                 " (second half's median against the first's)";
  }
  Line(out, "variation", variation);
}

void PrintPreciseScore(std::ostream& out, const TPrecision& p, double score) {
  out << "Precise score: " << Fixed(score, 0);
  // The ends change places: the longest time gives the lowest score, so High is converted first to
  // print the interval in ascending order.
  if (p.IntervalUs) {
    out << " (95 % interval " << Fixed(PreciseScore(p.IntervalUs->High), 0) << " .. "
        << Fixed(PreciseScore(p.IntervalUs->Low), 0) << ')';
  }
  out << '\n';
}

nlohmann::json PrecisionJson(const TPrecision& p, double score) {
  // The two intervals start as null and are replaced below when known, so the object has the same
  // keys for every series.
  nlohmann::json json{{"goal_percent", OrNull(p.GoalPercent)},
                      {"max_time_s", OrNull(p.MaxSeconds)},
                      {"reached_percent", OrNull(p.ReachedPercent)},
                      {"reached", p.Reached()},
                      {"stopped_on", StopName(p.Stop)},
                      {"runs", p.Runs},
                      {"seconds", p.Seconds},
                      {"median_elapsed_us", p.MedianUs},
                      {"interval_us", nullptr},
                      {"precise_score", score},
                      {"precise_score_interval", nullptr}};
  if (p.IntervalUs) {
    json["interval_us"] = IntervalJson(p.IntervalUs->Low, p.IntervalUs->High);
    json["precise_score_interval"] =
        IntervalJson(PreciseScore(p.IntervalUs->High), PreciseScore(p.IntervalUs->Low));
  }
  return json;
}

nlohmann::json NoiseJson(const TNoise& noise) {
  // A ServerPid of 0 is how NoiseOf marks an unknown server, and an empty warning means there is
  // none; both become null so that a reader need not know these marks.
  return {
      {"load_average_before", LoadJson(noise.LoadBefore)},
      {"load_average_after", LoadJson(noise.LoadAfter)},
      {"governor", noise.Governor},
      {"boost", noise.Boost},
      {"cpu_count", noise.CpuCount},
      {"other_processes_cpu_percent", OrNull(noise.OthersPercent)},
      {"x_server_pid", noise.ServerPid > 0 ? nlohmann::json(noise.ServerPid) : nullptr},
      {"variation_percent", OrNull(noise.VariationPercent)},
      {"trend_percent", OrNull(noise.TrendPercent)},
      {"warning", noise.Warning.empty() ? nlohmann::json(nullptr) : nlohmann::json(noise.Warning)}};
}

void PrintSystemChecks(std::ostream& out, const TNoise& noise, double seconds) {
  // Only the later sample is shown, with all three averages, whereas PrintNoise sets the 1-minute
  // figures before and after a series side by side.
  const std::string load =
      noise.LoadAfter ? Fixed(noise.LoadAfter->One, 2) + ", " + Fixed(noise.LoadAfter->Five, 2) +
                            ", " + Fixed(noise.LoadAfter->Fifteen, 2) + " (1, 5 and 15 minutes, " +
                            std::to_string(noise.CpuCount) + " CPUs)"
                      : std::string(kUnknown);
  Line(out, "load average", load);
  Line(out, "CPU governor", noise.Governor);
  Line(out, "boost", noise.Boost);
  // The temporary string behind c_str() lives until the end of this statement, and Others copies
  // the characters before that.
  Line(out, "other processes", Others(noise, (" over " + Fixed(seconds, 0, " s")).c_str()));
}

}  // namespace Runner
