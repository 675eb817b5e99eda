#pragma once
// A private home for a test: HOME and the XDG folders point into a temporary
// directory for as long as the object lives, so no test touches the user's files.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString Path() const { return FDir.path(); }
    QString Documents() const { return FDir.path() + QStringLiteral("/Documents"); }
    QString RuntimeDir() const { return FDir.path() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir FDir;
    std::map<QByteArray, std::optional<QByteArray>> FSaved;
};
