// Start-up of the desktop program to the first painted frame of its main screen, offscreen: each
// iteration starts HalvexOvrella in a fresh home and runtime folder, which reports the time from
// its process start to that frame and ends (HALVEX_EXIT_AFTER_FIRST_FRAME). Target: under 500 ms
// in a release build. The first run in a home also creates its settings and database; later runs
// in the same home show a repeated start.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QProcessEnvironment environmentIn(const QString& home) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("HOME", home);
  environment.insert("XDG_DATA_HOME", home + "/data");
  environment.insert("XDG_CONFIG_HOME", home + "/config");
  environment.insert("XDG_CACHE_HOME", home + "/cache");
  environment.insert("XDG_RUNTIME_DIR", home);
  environment.insert("CORVAN_CLOUD_ENABLED", "false");
  environment.insert("HALVEX_EXIT_AFTER_FIRST_FRAME", "1");
  return environment;
}

// The program's own figure: milliseconds from its process start to the main screen's first frame.
double startUpMilliseconds(const QString& home) {
  QProcess program;
  program.setProcessEnvironment(environmentIn(home));
  program.start(HALVEX_DESKTOP_PROGRAM, {});
  if (!program.waitForFinished(60000) || program.exitCode() != 0) return -1;
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  const auto at = errors.indexOf("first frame after ");
  if (at < 0) return -1;
  return errors.mid(at + 18).section(' ', 0, 0).toDouble();
}

void measure(benchmark::State& state, bool repeated) {
  QTemporaryDir home;
  if (repeated) startUpMilliseconds(home.path());  // settings and database made once
  for (auto _ : state) {
    QTemporaryDir fresh;
    const double ms = startUpMilliseconds(repeated ? home.path() : fresh.path());
    if (ms < 0) {
      state.SkipWithError("the program did not report its first frame");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
}

void BM_FirstStartToMainScreenFrame(benchmark::State& state) { measure(state, false); }
void BM_RepeatedStartToMainScreenFrame(benchmark::State& state) { measure(state, true); }

BENCHMARK(BM_FirstStartToMainScreenFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RepeatedStartToMainScreenFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
