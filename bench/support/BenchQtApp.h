#pragma once
// The one QApplication of a benchmark program, made at its first use on the offscreen platform (benchmarks
// run without a display) and kept until the program ends.
#include <QApplication>

namespace sw::bench {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "sw-bench";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
  (void)offscreen;
  static QApplication app(argc, argv);
  return app;
}

}  // namespace sw::bench
