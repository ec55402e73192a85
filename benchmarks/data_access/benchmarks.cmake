# The work runs on an event loop: the main with a QCoreApplication.
target_sources(${HALVEX_BENCH_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/benchmarks/support/qt_benchmark_main.cpp")
