#!/bin/sh
# Builds the language monitor's tests with the thread sanitizer (clang) in
# build-tsan/ and runs its concurrency tests there: two ports opened,
# printed on and closed at once, many times, with the monitor's status
# threads running, SNMP replies arriving on the client module's thread, and
# parallel ports installing their service. A data race or a use of a freed
# port record fails the run. Then the rendering library's stress test: eight
# threads printing jobs at once on separate PDEVs of one loaded library
# (KADU_STRESS_JOBS per thread).
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADU_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "${JOBS:-2}" --target langmon_tests kadu-statusmon stress_tests
KADU_SOURCE_DIR="$PWD" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ./build-tsan/tests/langmon/langmon_tests --gtest_filter='ConcurrencyTest.*:MonitorTest.*:StatusMonitorLinkTest.*:SnmpTest.*:SnmpCompletionTest.*:ParallelServiceTest.*' --gtest_repeat="${REPEAT:-3}"
KADU_SOURCE_DIR="$PWD" KADU_STRESS_JOBS="${KADU_STRESS_JOBS:-2}" \
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build-tsan/tests/stress/stress_tests
