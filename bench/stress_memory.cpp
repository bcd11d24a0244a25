// Memory of the two windows over many verdicts and help windows, driven
// through their real handlers, each verdict box drawn before it is answered
// as a user would see it. Prints, after each stage: the resident memory; the
// heap in use after malloc_trim, which is what the program still holds; and
// Qt's pixmap cache against its bound (10 MB unless the program sets one). Asserts nothing; the stress test and
// the tests of the boxes' icons are what fail. Build and run, headless or on
// a display (QT_QPA_PLATFORM=xcb, as the real program runs):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF
//   cmake --build build-bench --target stress_memory && build-bench/bench/stress_memory
// Qt declares the pixmap cache's use only for its own tests; the call is
// exported all the same.
#define Q_TEST_QPIXMAPCACHE
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmapCache>
#include <QPushButton>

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

// The bytes that malloc hands out and has not had back, after it has given
// back to the system what it can: the memory that is still referenced.
long HeapInUseKilobytes() {
    malloc_trim(0);
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

void Header() {
    std::printf("%-34s %10s %10s %17s %10s\n", "after", "VmRSS kB", "heap kB", "pixmap cache MB", "ms");
}

void Report(const char* when, std::chrono::steady_clock::duration took = {}) {
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    // Qt counts the cache's use in whole MB, rounded up, and its bound in kB.
    std::printf("%-34s %10ld %10ld %8d / %6d %10.1f\n", when, ResidentKilobytes(), HeapInUseKilobytes(),
                QPixmapCache::totalUsed(), QPixmapCache::cacheLimit() / 1024, ms);
    std::fflush(stdout);
}

template <typename Work>
void Timed(const char* when, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    Report(when, std::chrono::steady_clock::now() - start);
}

// Answers each message box with its OK button once the button has been
// drawn: the box, its icon and its button's icon have all been painted.
class AnswerWhenDrawn : public QObject {
public:
    AnswerWhenDrawn() { QCoreApplication::instance()->installEventFilter(this); }
    ~AnswerWhenDrawn() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) answered_ = false;
        if (event->type() != QEvent::Paint || answered_) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        auto* box = button ? qobject_cast<QMessageBox*>(button->window()) : nullptr;
        if (box && box->button(QMessageBox::Ok) == button) {
            answered_ = true;
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool answered_ = true;
};

void PressValidate(Validate& window, int presses) {
    // Valid and invalid (the information box) and non-numeric (the critical one), in turn.
    const QStringList entries{QStringLiteral("4539451203987356"), QStringLiteral("4539451203987357"),
                              QStringLiteral("4539 4512 0398 7356")};
    QPushButton* validar = driver::Button(window, "validar");
    QLineEdit* cajadetexto = driver::NumberBox(window);
    AnswerWhenDrawn answer;
    for (int i = 0; i < presses; ++i) {
        cajadetexto->setText(entries[i % entries.size()]);
        validar->click();
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    driver::DropOffscreenNotices();
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    Validate window;
    window.load();
    window.show();
    QCoreApplication::processEvents();
    Header();
    Report("start, windows shown");
    Timed("1000 verdicts", [&] { PressValidate(window, 1000); });
    Timed("10000 verdicts", [&] { PressValidate(window, 9000); });
    Timed("20000 verdicts", [&] { PressValidate(window, 10000); });
    Timed("2000 help windows", [&] { driver::OpenAndCloseHelp(window, 2000); });
    Timed("5000 help windows", [&] { driver::OpenAndCloseHelp(window, 3000); });
    return 0;
}
