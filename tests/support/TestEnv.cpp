/*
 * Gives each test a private home: the constructor records each variable's value, or that it was
 * unset, then points HOME and the XDG folders into a fresh temporary directory; the destructor
 * puts every one back, or unsets it.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {
const char *const Variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
}

TestHome::TestHome()
{
    // Without a temporary directory there is no home to point into, so construction fails by
    // throwing.
    if (!FDir.isValid())
        throw std::runtime_error("no temporary directory");
    // Read before any qputenv below, so the values kept are the caller's own.
    for (const char *Name : Variables)
        FSaved[Name] = qEnvironmentVariableIsSet(Name) ? std::optional(qgetenv(Name)) : std::nullopt;

    const QString Root = FDir.path();
    QDir(Root).mkpath(QStringLiteral(".config"));
    QDir(Root).mkpath(QStringLiteral("Documents"));
    QDir(Root).mkpath(QStringLiteral("runtime"));
    // The runtime folder is opened to its owner only.
    QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", Root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Root + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (Root + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (Root + "/.cache").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (Root + "/.local/state").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", Documents().toLocal8Bit());
}

TestHome::~TestHome()
{
    // Unset variables are removed again rather than left holding the test's paths.
    for (const auto &[Name, Value] : FSaved) {
        if (Value)
            qputenv(Name.constData(), *Value);
        else
            qunsetenv(Name.constData());
    }
}
