#pragma once
// A private data folder and the shared data of the run reset around each test.

#include "AlarmTypes.h"
#include "Functions.h"
#include "SharedState.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <ostream>

// Readable values in test failures; declared before the test framework's printers.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }
inline void PrintTo(const QByteArray &B, std::ostream *Os) { *Os << '"' << B.toStdString() << '"'; }

#include <gtest/gtest.h>

#include "FileContents.h"

#include <memory>

class CoreData : public ::testing::Test {
protected:
    void SetUp() override
    {
        Home = std::make_unique<TestHome>();
        peltaro::InitPaths();
        ResetShared();
    }
    void TearDown() override
    {
        ResetShared();
        Home.reset();
    }

    static void ResetShared() { ResetSharedState(); }

    static QString ConfiguresPath() { return peltaro::DataPath + QStringLiteral("Configures.xml"); }
    static QString SoundListPath() { return peltaro::DataPath + QStringLiteral("SoundList.xml"); }

    // Everything in the data folder, hidden files too: a save must leave no stray file.
    static QStringList DataFolderEntries()
    {
        return QDir(peltaro::DataPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<TestHome> Home;
};
