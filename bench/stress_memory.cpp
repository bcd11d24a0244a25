// Resident memory of the two windows before and after ten thousand verdicts
// and a thousand help windows, driven headless through their real handlers.
// Prints figures and asserts nothing; the stress test is what fails. Build
// and run (headless on its own):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF
//   cmake --build build-bench --target stress_memory && build-bench/bench/stress_memory
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>

#include "tests/support/window_driver.h"
#include "ui/validate.h"

using ui::Validate;

namespace {

// VmRSS from /proc/self/status, in kB; -1 where it cannot be read.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void Report(const char* when, std::chrono::steady_clock::duration took = {}) {
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    std::printf("%-36s VmRSS %7ld kB   %9.1f ms\n", when, ResidentKilobytes(), ms);
}

template <typename Work>
void Timed(const char* when, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    Report(when, std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    driver::DropOffscreenNotices();
    const QStringList entries{QStringLiteral("4539451203987356"), QStringLiteral("4539451203987357"),
                              QStringLiteral("4539 4512 0398 7356")};

    Validate window;
    window.load();
    window.show();
    QCoreApplication::processEvents();
    Report("windows shown");
    // The first box and the first help window fill Qt's caches; what
    // follows is measured from there.
    Timed("after 100 verdicts, 10 help windows", [&] {
        driver::PressValidate(window, 100, entries);
        driver::OpenAndCloseHelp(window, 10);
    });
    Timed("after 10000 more verdicts", [&] { driver::PressValidate(window, 10000, entries); });
    Timed("after 1000 more help windows", [&] { driver::OpenAndCloseHelp(window, 1000); });
    return 0;
}
