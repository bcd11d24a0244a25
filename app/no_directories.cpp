// The program makes no directory, whoever in the process asks for one.
//
// Qt 6.4's QGuiApplication asks QStandardPaths for the runtime directory
// while it starts (whether a Flatpak's flatpak-info is there, in
// init_platform), and QStandardPaths makes the directory when XDG_RUNTIME_DIR
// is unset (/tmp/runtime-$USER) or names one that is missing. No setting
// keeps Qt from asking. This definition is the one that every library's call
// of mkdir reaches, before the C library's: it makes nothing, and says that
// what exists exists, so that a runtime directory that the session made is
// still found. Qt's words about the directory it could not make are held
// back with its other start-up messages (platform.cpp). A Qt that no longer
// asks at start would let this go.
#include <sys/stat.h>

#include <cerrno>

extern "C" int mkdir(const char* path, mode_t /*mode*/) noexcept {
    struct stat existing {};
    errno = ::lstat(path, &existing) == 0 ? EEXIST : EACCES;
    return -1;
}
