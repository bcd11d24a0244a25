// QTEST_MAIN for the tests that read the windows as assistive tools do: the
// program's accessible interfaces are installed before the test builds any
// window, as main() installs them.
#pragma once

#include <QtTest>

#include "ui/accessibility.h"

#define CCV_ACCESSIBLE_TEST_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() ui::InstallAccessibility();)
